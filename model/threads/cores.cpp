// UsableCores: the affinity mask, and the cgroup quota read from the files
// the kernel gives each process.
#include "talvo/cores.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace talvo {
namespace {

// A cgroup file system mounted in this process's view: the cgroup path its
// mount point shows (`source`, "/" for a whole hierarchy), where it is
// mounted, and for cgroup v1 its controllers.
struct CgroupMount {
  std::string source;
  std::string mountPoint;
  bool v2 = false;
  std::string options;  // v1: the super block options, "rw,cpu,cpuacct"
};

// The process's cgroup in one hierarchy: "0::/a/b" for v2, "4:cpu,cpuacct:/a/b" for v1.
struct CgroupEntry {
  std::string controllers;  // empty for v2
  std::string path;
};

std::vector<std::string> Fields(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, separator);) fields.push_back(field);
  return fields;
}

bool ListHas(const std::string& list, const std::string& name) {
  const std::vector<std::string> names = Fields(list, ',');
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A line of /proc/self/mountinfo: "ID PARENT MAJ:MIN ROOT POINT OPTIONS
// [TAGS...] - TYPE SOURCE SUPER-OPTIONS".
std::optional<CgroupMount> MountOf(const std::string& line) {
  const std::vector<std::string> f = Fields(line, ' ');
  const auto dash = std::find(f.begin(), f.end(), "-");
  if (f.size() < 5 || dash == f.end() || f.end() - dash < 4) return std::nullopt;
  const std::string& type = dash[1];
  if (type != "cgroup2" && type != "cgroup") return std::nullopt;
  return CgroupMount{f[3], f[4], type == "cgroup2", dash[3]};
}

std::vector<CgroupMount> Mounts(const std::string& root) {
  std::vector<CgroupMount> mounts;
  std::ifstream in(root + "/proc/self/mountinfo");
  for (std::string line; std::getline(in, line);) {
    if (std::optional<CgroupMount> mount = MountOf(line)) mounts.push_back(*mount);
  }
  return mounts;
}

std::vector<CgroupEntry> Entries(const std::string& root) {
  std::vector<CgroupEntry> entries;
  std::ifstream in(root + "/proc/self/cgroup");
  for (std::string line; std::getline(in, line);) {
    const std::string::size_type first = line.find(':');
    const std::string::size_type second =
        first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    entries.push_back({line.substr(first + 1, second - first - 1), line.substr(second + 1)});
  }
  return entries;
}

// The directory of cgroup `path` in `mount`, under `root`: the path below
// the mount's own cgroup; the mount point itself when the path is not
// below it (a container that sees its host's path).
std::string DirectoryOf(const std::string& root, const CgroupMount& mount, const std::string& path) {
  std::string below = path;
  if (mount.source != "/") {
    const bool inside = path.compare(0, mount.source.size(), mount.source) == 0 &&
                        (path.size() == mount.source.size() || path[mount.source.size()] == '/');
    below = inside ? path.substr(mount.source.size()) : "";
  }
  return root + mount.mountPoint + below;
}

// The first number of a file, or nothing ("max", missing, unreadable).
std::optional<double> Number(const std::string& file, int field = 0) {
  std::ifstream in(file);
  std::string word;
  for (int i = 0; i <= field; ++i) {
    if (!(in >> word)) return std::nullopt;
  }
  std::istringstream number(word);
  double value = 0.0;
  if (!(number >> value) || !number.eof()) return std::nullopt;
  return value;
}

std::optional<double> Quotient(std::optional<double> quota, std::optional<double> period) {
  if (!quota || !period || *quota <= 0.0 || *period <= 0.0) return std::nullopt;
  return *quota / *period;
}

// The quota of one cgroup directory: cpu.max is "QUOTA PERIOD" or "max PERIOD".
std::optional<double> QuotaIn(const std::string& directory, bool v2) {
  if (v2) return Quotient(Number(directory + "/cpu.max"), Number(directory + "/cpu.max", 1));
  return Quotient(Number(directory + "/cpu.cfs_quota_us"),
                  Number(directory + "/cpu.cfs_period_us"));
}

// The tightest quota from `directory` up to the mount point.
std::optional<double> TightestUpTo(std::string directory, const std::string& top, bool v2) {
  std::optional<double> tightest;
  for (;;) {
    const std::optional<double> quota = QuotaIn(directory, v2);
    if (quota && (!tightest || *quota < *tightest)) tightest = quota;
    if (directory.size() <= top.size()) return tightest;
    directory.erase(directory.rfind('/'));
  }
}

const CgroupMount* MountFor(const std::vector<CgroupMount>& mounts, const CgroupEntry& entry) {
  for (const CgroupMount& mount : mounts) {
    if (entry.controllers.empty() ? mount.v2 : !mount.v2 && ListHas(mount.options, "cpu") &&
                                                   ListHas(entry.controllers, "cpu")) {
      return &mount;
    }
  }
  return nullptr;
}

int32_t AffinityCores() {
  for (int size = 1024; size <= (1 << 20); size *= 2) {
    cpu_set_t* set = CPU_ALLOC(size);
    if (set == nullptr) return 1;
    const std::size_t bytes = CPU_ALLOC_SIZE(size);
    const int got = sched_getaffinity(0, bytes, set);
    const int count = got == 0 ? CPU_COUNT_S(bytes, set) : 0;
    CPU_FREE(set);
    if (got == 0) return std::max(1, count);
    if (errno != EINVAL) return 1;
  }
  return 1;
}

}  // namespace

std::optional<double> CgroupCpuLimit(const std::string& root) {
  const std::vector<CgroupMount> mounts = Mounts(root);
  std::optional<double> tightest;
  for (const CgroupEntry& entry : Entries(root)) {
    const CgroupMount* mount = MountFor(mounts, entry);
    if (mount == nullptr || entry.path.empty() || entry.path[0] != '/') continue;
    const std::string top = root + mount->mountPoint;
    std::string directory = DirectoryOf(root, *mount, entry.path);
    while (directory.size() > top.size() && directory.back() == '/') directory.pop_back();
    const std::optional<double> quota = TightestUpTo(directory, top, mount->v2);
    if (quota && (!tightest || *quota < *tightest)) tightest = quota;
  }
  return tightest;
}

namespace {

// The cgroup's limit, read once. call_once rather than a static local: a
// fork while another thread is reading it leaves a static local's guard
// taken for ever in the child, while glibc's pthread_once, under
// call_once, lets the child read it again.
std::once_flag cgroupLimitRead;
std::optional<double> cgroupLimit;

}  // namespace

int32_t UsableCores() {
  std::call_once(cgroupLimitRead, [] { cgroupLimit = CgroupCpuLimit("/"); });
  const std::optional<double>& limit = cgroupLimit;
  const int32_t cores = AffinityCores();
  if (!limit) return cores;
  const double capped = std::min<double>(cores, std::ceil(*limit));
  return std::max(1, static_cast<int32_t>(capped));
}

}  // namespace talvo
