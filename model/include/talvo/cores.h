#ifndef TALVO_CORES_H
#define TALVO_CORES_H

#include <cstdint>
#include <optional>
#include <string>

namespace talvo {

// The number of cores this process may use, at least 1: the processors its
// affinity mask allows (sched_getaffinity), capped by the CPU quota of its
// cgroup or of any cgroup above it (cgroup v2's cpu.max, v1's
// cpu.cfs_quota_us over cpu.cfs_period_us), a quota of part of a core
// counting as one. The affinity is read at every call; the quota once a
// process. Every "0 threads: choose" of the library chooses from this.
int32_t UsableCores();

// The tightest CPU quota of the cgroups of this process, in cores (0.5 for
// half a core's time), as the files under `root` give them: root's
// /proc/self/cgroup and /proc/self/mountinfo, the cgroup file systems at
// the mount points mountinfo names (taken under `root`). Nothing when no
// cgroup sets a quota or the files cannot be read. `root` is "/" for this
// machine; another directory stands for a file tree made for a test.
std::optional<double> CgroupCpuLimit(const std::string& root);

}  // namespace talvo

#endif
