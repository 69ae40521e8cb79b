// UsableCores and CgroupCpuLimit: the affinity mask of the caller, the
// quota of cgroup file trees made here (v2 and v1, limits above the
// process's own cgroup, a container's view, files that say nothing or
// nonsense), and the default thread counts that follow from them.
#include "talvo/cores.h"

#include <sched.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "child_process.h"
#include "talvo/evaluate_rows.h"
#include "talvo/feed_forward_net.h"
#include "talvo/training.h"
#include "temp_dir.h"

namespace {

// The processors this thread may run on.
std::vector<int> AllowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  }
  return cpus;
}

bool AllowOnly(const std::vector<int>& cpus) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (const int cpu : cpus) CPU_SET(cpu, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0;
}

// UsableCores on a thread of its own allowed only `cpus`.
int32_t CoresWhenAllowed(const std::vector<int>& cpus) {
  int32_t cores = -1;
  std::thread probe([&] {
    if (AllowOnly(cpus)) cores = talvo::UsableCores();
  });
  probe.join();
  return cores;
}

// The threads of this process now.
int ThreadsOfThisProcess() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++count;
  }
  return count;
}

// A default-thread evaluation and epoch of work worth every core, in a
// child that may run on `cpus`: whether they started `added` threads.
bool ThreadsStartedWhenAllowed(const std::vector<int>& cpus, int added) {
  if (!AllowOnly(cpus)) return false;
  const int before = ThreadsOfThisProcess();
  const FeedForwardNet net(16, 4, 2, 32);
  const std::size_t rows = 20000;
  std::vector<float> inputs(rows * 16, 0.25f), outputs(rows * 4);
  talvo::EvaluateRows(net, inputs.data(), rows, outputs.data());
  FeedForwardNet trained = net;
  const talvo::DataSet data{16, 4, rows, inputs, std::vector<float>(rows * 4, 0.5f)};
  talvo::TrainingOptions options;
  options.maxEpochs = 1;
  talvo::Train(trained, data, options);
  return ThreadsOfThisProcess() - before == added;
}

// A file tree standing for a machine's /proc/self and cgroup mounts.
class CgroupTree {
public:
  void Write(const std::string& path, const std::string& text) {
    const std::filesystem::path file = dir.Path(path);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  std::optional<double> Limit() const { return talvo::CgroupCpuLimit(dir.Path("")); }

private:
  TempDir dir;
};

const char kV2Mount[] = "30 23 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw\n";
const char kV1Mounts[] =
    "25 24 0:22 / /sys/fs/cgroup/memory rw shared:9 - cgroup cgroup rw,memory\n"
    "26 24 0:23 / /sys/fs/cgroup/cpu,cpuacct rw shared:10 - cgroup cgroup rw,cpu,cpuacct\n";

struct LimitCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;
  std::optional<double> limit;  // quota / period of the tightest, by hand
};

const LimitCase kLimitCases[] = {
    {"v2, half a core",
     {{"proc/self/mountinfo", kV2Mount},
      {"proc/self/cgroup", "0::/app.slice/job\n"},
      {"sys/fs/cgroup/app.slice/job/cpu.max", "50000 100000\n"}},
     0.5},
    {"v2, no quota",
     {{"proc/self/mountinfo", kV2Mount},
      {"proc/self/cgroup", "0::/app.slice/job\n"},
      {"sys/fs/cgroup/app.slice/job/cpu.max", "max 100000\n"}},
     std::nullopt},
    {"v2, a parent's quota tighter than the cgroup's own",
     {{"proc/self/mountinfo", kV2Mount},
      {"proc/self/cgroup", "0::/app.slice/job\n"},
      {"sys/fs/cgroup/app.slice/cpu.max", "200000 100000\n"},
      {"sys/fs/cgroup/app.slice/job/cpu.max", "600000 100000\n"}},
     2.0},
    {"v2, the cgroup's own tighter than a parent's",
     {{"proc/self/mountinfo", kV2Mount},
      {"proc/self/cgroup", "0::/app.slice/job\n"},
      {"sys/fs/cgroup/app.slice/cpu.max", "800000 100000\n"},
      {"sys/fs/cgroup/app.slice/job/cpu.max", "300000 200000\n"}},
     1.5},
    {"v1, cpu and cpuacct mounted together",
     {{"proc/self/mountinfo", kV1Mounts},
      {"proc/self/cgroup", "5:memory:/job\n4:cpu,cpuacct:/job\n"},
      {"sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "150000\n"},
      {"sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}},
     1.5},
    {"v1, no quota (-1)",
     {{"proc/self/mountinfo", kV1Mounts},
      {"proc/self/cgroup", "4:cpu,cpuacct:/job\n"},
      {"sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "-1\n"},
      {"sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}},
     std::nullopt},
    {"v1, a memory quota file is not a CPU quota",
     {{"proc/self/mountinfo", kV1Mounts},
      {"proc/self/cgroup", "5:memory:/job\n"},
      {"sys/fs/cgroup/memory/job/cpu.cfs_quota_us", "100000\n"},
      {"sys/fs/cgroup/memory/job/cpu.cfs_period_us", "100000\n"}},
     std::nullopt},
    {"a container's mount of its own cgroup, the path below it",
     {{"proc/self/mountinfo",
       "40 30 0:26 /docker/c1 /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n"},
      {"proc/self/cgroup", "0::/docker/c1/worker\n"},
      {"sys/fs/cgroup/worker/cpu.max", "250000 100000\n"}},
     2.5},
    {"a container that sees its host's path, not below its mount",
     {{"proc/self/mountinfo",
       "40 30 0:26 /docker/c1 /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n"},
      {"proc/self/cgroup", "0::/system.slice/other\n"},
      {"sys/fs/cgroup/cpu.max", "100000 100000\n"}},
     1.0},
    {"a mount elsewhere than /sys/fs/cgroup",
     {{"proc/self/mountinfo", "30 23 0:26 / /run/cg rw - cgroup2 none rw\n"},
      {"proc/self/cgroup", "0::/a\n"},
      {"run/cg/a/cpu.max", "400000 100000\n"}},
     4.0},
    {"nonsense in the quota files",
     {{"proc/self/mountinfo", kV2Mount},
      {"proc/self/cgroup", "0::/a\n"},
      {"sys/fs/cgroup/a/cpu.max", "lots 100000\n"}},
     std::nullopt},
    {"a zero period",
     {{"proc/self/mountinfo", kV2Mount},
      {"proc/self/cgroup", "0::/a\n"},
      {"sys/fs/cgroup/a/cpu.max", "100000 0\n"}},
     std::nullopt},
    {"no cgroup mounted", {{"proc/self/cgroup", "0::/a\n"}}, std::nullopt},
    {"no files at all", {}, std::nullopt},
};

}  // namespace

TEST(CgroupCpuLimit, ReadsTheTightestQuotaOfTheProcesssCgroups) {
  for (const LimitCase& c : kLimitCases) {
    SCOPED_TRACE(c.name);
    CgroupTree tree;
    for (const auto& [path, text] : c.files) tree.Write(path, text);
    EXPECT_EQ(tree.Limit(), c.limit);
  }
}

TEST(UsableCores, CountsTheProcessorsTheCallerMayRunOn) {
  const std::vector<int> cpus = AllowedCpus();
  ASSERT_FALSE(cpus.empty());
  const int32_t all = talvo::UsableCores();
  EXPECT_GE(all, 1);
  EXPECT_LE(all, static_cast<int32_t>(cpus.size()));
  const std::optional<double> limit = talvo::CgroupCpuLimit("/");
  if (!limit) {
    EXPECT_EQ(all, static_cast<int32_t>(cpus.size()));
  }
  EXPECT_EQ(CoresWhenAllowed({cpus[0]}), 1);
  if (cpus.size() >= 2 && (!limit || *limit >= 2.0)) {
    EXPECT_EQ(CoresWhenAllowed({cpus[0], cpus[1]}), 2);
  }
}

// As under `taskset -c N`: a process allowed one processor evaluates and
// trains on its own thread alone; allowed two, the same work takes a
// thread of the pool (so the count above can see one).
TEST(UsableCores, ADefaultThreadCountStartsNoThreadOnOneProcessor) {
  const std::vector<int> cpus = AllowedCpus();
  ASSERT_FALSE(cpus.empty());
  EXPECT_EQ(InChild([&] { return ThreadsStartedWhenAllowed({cpus[0]}, 0); }), "passed");
  const std::optional<double> limit = talvo::CgroupCpuLimit("/");
  if (cpus.size() >= 2 && (!limit || *limit >= 2.0)) {
    EXPECT_EQ(InChild([&] { return ThreadsStartedWhenAllowed({cpus[0], cpus[1]}, 1); }),
              "passed");
  }
}
