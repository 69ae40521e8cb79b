#ifndef TALVO_TESTS_MACHINE_NEEDS_H
#define TALVO_TESTS_MACHINE_NEEDS_H

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <string>

// What a test needs of the machine it runs on: root; root and a file
// system that lets device nodes made with mknod be opened (one not mounted
// nodev); or root and a system whose programs another user may run (a
// root directory others may search: a chroot made in a private directory
// has none, and no program of another user's even loads there).
enum class Needs { kNothing, kRoot, kDevices, kAnotherUser };

// Why a test that needs `needs` cannot run with its files in `directory`;
// empty when it can.
inline std::string Unmet(Needs needs, const std::string& directory) {
  if (needs == Needs::kNothing) return "";
  if (::geteuid() != 0) return "needs root";
  struct statvfs fs {};
  const bool devicesOpen = ::statvfs(directory.c_str(), &fs) == 0 && !(fs.f_flag & ST_NODEV);
  if (needs == Needs::kDevices && !devicesOpen) return "needs a file system that is not nodev";
  struct stat root {};
  const bool othersSearchRoot = ::stat("/", &root) == 0 && (root.st_mode & S_IXOTH);
  if (needs == Needs::kAnotherUser && !othersSearchRoot) {
    return "needs a root directory that other users may search, to run a program as another user";
  }
  return "";
}

#endif
