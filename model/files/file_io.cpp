#include "model/files/file_io.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "talvo/files.h"

namespace talvo::files {

namespace {

std::function<int(SaveStep)>& SaveFault() {
  static std::function<int(SaveStep)> fault;
  return fault;
}

// The errno a test hook makes `step` fail with, or 0.
int InjectedFault(SaveStep step) {
  const std::function<int(SaveStep)>& fault = SaveFault();
  return fault ? fault(step) : 0;
}

std::string Reason(int error) { return std::generic_category().message(error); }

[[noreturn]] void Fail(const std::string& path, const char* what, int error) {
  throw FileError(path, 0, std::string(what) + ": " + Reason(error), error);
}

// A file descriptor closed when it goes out of scope.
class Descriptor {
public:
  explicit Descriptor(int fd) : fd(fd) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd; }
  // Closes now, returning close's result.
  int Close() {
    const int result = ::close(fd);
    fd = -1;
    return result;
  }

private:
  int fd;
};

uint64_t Mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15u;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
  return x ^ (x >> 31);
}

// A name that no other save, in this process or another, is likely to pick.
std::string UniqueSuffix() {
  static std::atomic<uint64_t> counter{0};
  const uint64_t ticks =
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  uint64_t x = Mix(ticks ^ Mix(static_cast<uint64_t>(::getpid()) ^ Mix(counter++)));
  std::string suffix;
  for (int i = 0; i < 12; ++i, x >>= 5) suffix += "0123456789abcdefghijklmnopqrstuv"[x & 31];
  return suffix;
}

// The directory part of `path` ("." for a bare name) and its last name.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The temporary name beside a file called `name`: ".NAME.SUFFIX.tmp".
std::string TempNameFor(const std::string& name) {
  constexpr size_t kNameKept = 100;
  return "." + name.substr(0, kNameKept) + "." + UniqueSuffix() + ".tmp";
}

// The file a save of `path` writes: `path` itself, or, when it is a
// symbolic link, the file at the end of its chain of links.
struct SaveTarget {
  std::string path;
  std::optional<struct stat> existing;  // none: there is no file yet
};

// Follows the symbolic links at `path`, as opening it would, to the file
// they name.
SaveTarget FollowLinks(const std::string& path) {
  constexpr int kMostLinks = 40;  // Linux's own limit
  SaveTarget target{path, std::nullopt};
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat info;
    if (::lstat(target.path.c_str(), &info) != 0) {
      if (errno == ENOENT) return target;
      Fail(path, "cannot create a temporary file beside it", errno);
    }
    if (!S_ISLNK(info.st_mode)) {
      target.existing = info;
      return target;
    }
    // Not st_size, which /proc's links do not give and which may change.
    std::string next(PATH_MAX, '\0');
    const ssize_t length = ::readlink(target.path.c_str(), next.data(), next.size());
    if (length < 0) Fail(path, "cannot read the symbolic link", errno);
    if (static_cast<size_t>(length) == next.size()) {
      Fail(path, "cannot read the symbolic link", ENAMETOOLONG);
    }
    next.resize(static_cast<size_t>(length));
    const std::string directory = SplitPath(target.path).first;
    target.path = next.empty() || next[0] == '/' ? next : directory + "/" + next;
  }
  Fail(path, "cannot follow its symbolic links", ELOOP);
}

// What a save of `path` finds there. What is not a regular file is taken
// as the kernel resolves the path, through links of /proc such as
// /dev/stdout's, whose text names no path; a regular file, or none, as the
// file at the end of the chain of links, which is to be replaced.
SaveTarget FindTarget(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return {path, info};
  return FollowLinks(path);
}

// Writes all of `bytes` to `fd`, retrying interrupted and partial writes.
void WriteAllTo(const std::string& path, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    int error = InjectedFault(SaveStep::kWrite);
    if (error == 0) {
      const ssize_t put = ::write(fd, bytes.data(), bytes.size());
      if (put > 0) {
        bytes.remove_prefix(static_cast<size_t>(put));
        continue;
      }
      error = put == 0 ? EIO : errno;
      if (error == EINTR) continue;
    }
    Fail(path, "cannot write", error);
  }
}

// Every signal that can be blocked is held back on the calling thread
// while alive, and delivered once it goes: no handler of the host, and no
// signal's default action, can end the process while a new file has a name
// that must yet be renamed or removed.
class SignalsHeld {
public:
  SignalsHeld() {
    sigset_t all;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &previous);
  }
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
  sigset_t previous;
};

// A name in a directory whose file is removed when it goes out of scope,
// unless cleared.
struct RemovedOnExit {
  explicit RemovedOnExit(int directory) : directory(directory) {}
  RemovedOnExit(const RemovedOnExit&) = delete;
  RemovedOnExit& operator=(const RemovedOnExit&) = delete;
  ~RemovedOnExit() {
    if (!name.empty()) ::unlinkat(directory, name.c_str(), 0);
  }
  int directory;
  std::string name;
};

// The new contents of a regular file, made beside it and renamed over it
// once complete. The file is unnamed (O_TMPFILE) until it is complete, so
// that nothing is left whatever ends the process; where the file system
// cannot make unnamed files, it is a named temporary one, removed again on
// any failure, with signals held back for as long as it has its name so
// that none can end the process with it there (only SIGKILL can).
class NewFile {
public:
  NewFile(const std::string& path, const SaveTarget& target);
  void Write(std::string_view bytes) { WriteAllTo(path, fd.get(), bytes); }
  // Syncs the file, names it, closes it and renames it over the target,
  // then syncs the directory.
  void Commit();

private:
  static int OpenDirectory(const std::string& path, const std::string& directory);
  // The file, unnamed where the file system can make one.
  int Create(mode_t mode);
  int CreateUnnamed(mode_t mode);
  int CreateNamed(mode_t mode);
  void TakeOwnerAndMode(const struct stat& old);
  void LinkUnnamed();
  bool TryLink(const std::string& name);

  const std::string& path;
  std::string name;  // the target's name in its directory
  Descriptor directory;
  std::optional<SignalsHeld> namedHeld;  // while a named temporary file is there
  RemovedOnExit temp;  // the file's name once it has one, until renamed
  bool unnamed = false;
  Descriptor fd;
};

int NewFile::OpenDirectory(const std::string& path, const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Fail(path, "cannot create a temporary file beside it", errno);
  return fd;
}

NewFile::NewFile(const std::string& path, const SaveTarget& target)
    : path(path),
      name(SplitPath(target.path).second),
      directory(OpenDirectory(path, SplitPath(target.path).first)),
      temp(directory.get()),
      // A new file gets the mode of any new file, 0666 less the umask; a
      // replaced one is private until it has the old file's owner and mode.
      fd(Create(target.existing ? 0600 : 0666)) {
  if (target.existing) TakeOwnerAndMode(*target.existing);
}

int NewFile::Create(mode_t mode) {
  const int made = CreateUnnamed(mode);
  unnamed = made >= 0;
  if (unnamed) return made;
  namedHeld.emplace();
  return CreateNamed(mode);
}

// The unnamed file, or -1 when the file system cannot make one.
int NewFile::CreateUnnamed(mode_t mode) {
  int error = InjectedFault(SaveStep::kCreateUnnamed);
  if (error == 0) {
    const int made = ::openat(directory.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (made >= 0) return made;
    error = errno;
  }
  // Kernels and file systems without O_TMPFILE answer so.
  if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL) return -1;
  Fail(path, "cannot create a temporary file beside it", error);
}

int NewFile::CreateNamed(mode_t mode) {
  constexpr int kAttempts = 100;
  int error = EEXIST;
  for (int i = 0; i < kAttempts && error == EEXIST; ++i) {
    const std::string candidate = TempNameFor(name);
    error = InjectedFault(SaveStep::kCreate);
    if (error != 0) break;
    const int made = ::openat(directory.get(), candidate.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (made >= 0) {
      temp.name = candidate;
      return made;
    }
    error = errno;
  }
  Fail(path, "cannot create a temporary file beside it", error);
}

// The old file's owner and group where this process may give them (only
// root may give a file away; an owner may give it any group it is in),
// then its permission bits, which a change of owner may have cleared.
void NewFile::TakeOwnerAndMode(const struct stat& old) {
  if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
    if (errno != EPERM) Fail(path, "cannot give the new file the old one's owner", errno);
    if (::fchown(fd.get(), static_cast<uid_t>(-1), old.st_gid) != 0 && errno != EPERM) {
      Fail(path, "cannot give the new file the old one's group", errno);
    }
  }
  if (::fchmod(fd.get(), old.st_mode & 07777) != 0) {
    Fail(path, "cannot give the new file the old one's permissions", errno);
  }
}

// Links the unnamed file into the directory under `name`; false when the
// name is taken.
bool NewFile::TryLink(const std::string& candidate) {
  int error = InjectedFault(SaveStep::kLink);
  if (error == 0) {
    // AT_EMPTY_PATH needs a privilege; /proc's link to the descriptor
    // does not.
    if (::linkat(fd.get(), "", directory.get(), candidate.c_str(), AT_EMPTY_PATH) == 0) {
      return true;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
    if (::linkat(AT_FDCWD, self.c_str(), directory.get(), candidate.c_str(),
                 AT_SYMLINK_FOLLOW) == 0) {
      return true;
    }
    error = errno;
  }
  if (error == EEXIST) return false;
  Fail(path, "cannot link the new file beside it", error);
}

void NewFile::LinkUnnamed() {
  constexpr int kAttempts = 100;
  for (int i = 0; i < kAttempts; ++i) {
    const std::string candidate = TempNameFor(name);
    if (TryLink(candidate)) {
      temp.name = candidate;
      return;
    }
  }
  Fail(path, "cannot link the new file beside it", EEXIST);
}

void NewFile::Commit() {
  int error = InjectedFault(SaveStep::kSync);
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  if (error != 0) Fail(path, "cannot sync", error);
  {
    // From here the complete file has a name until it is renamed over the
    // target or removed again, with no signal in between.
    SignalsHeld held;
    if (unnamed) LinkUnnamed();
    error = InjectedFault(SaveStep::kClose);
    // A failed close may mean that delayed writes were lost.
    if (fd.Close() != 0 && error == 0) error = errno;
    if (error != 0) Fail(path, "cannot write", error);
    error = InjectedFault(SaveStep::kRename);
    if (error == 0 &&
        ::renameat(directory.get(), temp.name.c_str(), directory.get(), name.c_str()) != 0) {
      error = errno;
    }
    if (error != 0) Fail(path, "cannot replace it", error);
    temp.name.clear();
  }
  // Makes the rename itself durable. The new file is already in place, so
  // a failure here changes nothing the caller could act on.
  ::fsync(directory.get());
}

// Writes straight into a character device or a FIFO, which a rename would
// replace by a regular file.
void WriteInPlace(const std::string& path, const SaveTarget& target, std::string_view bytes) {
  Descriptor fd(::open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) Fail(path, "cannot open", errno);
  WriteAllTo(path, fd.get(), bytes);
  if (fd.Close() != 0) Fail(path, "cannot write", errno);
}

// Refuses what a save may not replace, and a file this process may not
// write (root may write any).
void RequireReplaceable(const std::string& path, const SaveTarget& target) {
  const mode_t type = target.existing->st_mode & S_IFMT;
  if (type == S_IFDIR) Fail(path, "cannot replace it", EISDIR);
  if (type == S_IFBLK || type == S_IFSOCK) {
    throw FileError(path, 0,
                    std::string("cannot replace it: it is a ") +
                        (type == S_IFBLK ? "block device" : "socket") +
                        ", not a file, a character device or a FIFO",
                    ENOTSUP);
  }
  if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) {
    Fail(path, "cannot write", errno);
  }
}

bool WrittenInPlace(const SaveTarget& target) {
  if (!target.existing) return false;
  return S_ISCHR(target.existing->st_mode) || S_ISFIFO(target.existing->st_mode);
}

}  // namespace

void ReplaceFile(const std::string& path, std::string_view bytes) {
  const SaveTarget target = FindTarget(path);
  if (target.existing) RequireReplaceable(path, target);
  if (WrittenInPlace(target)) {
    WriteInPlace(path, target, bytes);
    return;
  }
  NewFile file(path, target);
  file.Write(bytes);
  file.Commit();
}

bool SameRegularFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         S_ISREG(first.st_mode) && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

ScopedSaveFault::ScopedSaveFault(std::function<int(SaveStep)> fault)
    : previous(std::exchange(SaveFault(), std::move(fault))) {}

ScopedSaveFault::~ScopedSaveFault() { SaveFault() = std::move(previous); }

}  // namespace talvo::files

namespace talvo {

void RequireSavable(const std::string& path) {
  const files::SaveTarget target = files::FindTarget(path);
  if (target.existing) files::RequireReplaceable(path, target);
  if (files::WrittenInPlace(target)) return;
  const std::string directory = files::SplitPath(target.path).first;
  if (::access(directory.c_str(), W_OK | X_OK) != 0) {
    files::Fail(path, ("cannot write into the directory " + directory).c_str(), errno);
  }
}

void RequireDifferentFiles(const std::string& output, const std::string& input) {
  if (files::SameRegularFile(output, input)) {
    throw FileError(output, 0, "will not write over the input " + input + " (the same file)");
  }
}

}  // namespace talvo
