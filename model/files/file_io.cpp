#include "model/files/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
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

// A path whose file is removed when it goes out of scope, unless cleared.
struct RemovedOnExit {
  RemovedOnExit() = default;
  RemovedOnExit(const RemovedOnExit&) = delete;
  RemovedOnExit& operator=(const RemovedOnExit&) = delete;
  ~RemovedOnExit() {
    if (!path.empty()) ::unlink(path.c_str());
  }
  std::string path;
};

// A temporary file beside a target, removed again unless renamed over it,
// also when making it fails part-way.
class TempFile {
public:
  explicit TempFile(const std::string& target);
  void Write(std::string_view bytes);
  // Syncs and closes the file, then renames it over the target.
  void Commit();

private:
  int Create();
  void KeepPermissions();

  const std::string& target;
  RemovedOnExit temp;
  Descriptor fd;
};

// The temporary name: the target's directory, then ".NAME.SUFFIX.tmp".
std::string TempPathBeside(const std::string& target) {
  constexpr size_t kNameKept = 100;
  const size_t slash = target.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  return target.substr(0, nameStart) + "." + target.substr(nameStart, kNameKept) + "." +
         UniqueSuffix() + ".tmp";
}

TempFile::TempFile(const std::string& target) : target(target), fd(Create()) { KeepPermissions(); }

int TempFile::Create() {
  constexpr int kAttempts = 100;
  int error = EEXIST;
  for (int i = 0; i < kAttempts && error == EEXIST; ++i) {
    const std::string path = TempPathBeside(target);
    error = InjectedFault(SaveStep::kCreate);
    if (error != 0) break;
    // Mode 0666 less the umask, as any new file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      temp.path = path;
      return fd;
    }
    error = errno;
  }
  Fail(target, "cannot create a temporary file beside it", error);
}

void TempFile::KeepPermissions() {
  struct stat old;
  if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
  if (::fchmod(fd.get(), old.st_mode & 07777) != 0) {
    Fail(target, "cannot give the new file the old one's permissions", errno);
  }
}

void TempFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    int error = InjectedFault(SaveStep::kWrite);
    if (error == 0) {
      const ssize_t put = ::write(fd.get(), bytes.data(), bytes.size());
      if (put > 0) {
        bytes.remove_prefix(static_cast<size_t>(put));
        continue;
      }
      error = put == 0 ? EIO : errno;
      if (error == EINTR) continue;
    }
    Fail(target, "cannot write", error);
  }
}

void TempFile::Commit() {
  int error = InjectedFault(SaveStep::kSync);
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  if (error != 0) Fail(target, "cannot sync", error);
  error = InjectedFault(SaveStep::kClose);
  // A failed close may mean that delayed writes were lost.
  if (fd.Close() != 0 && error == 0) error = errno;
  if (error != 0) Fail(target, "cannot write", error);
  error = InjectedFault(SaveStep::kRename);
  if (error == 0 && ::rename(temp.path.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) Fail(target, "cannot replace it", error);
  temp.path.clear();
}

// Makes the rename itself durable. The new file is already in place, so a
// failure here changes nothing the caller could act on and is not reported.
void SyncDirectoryOf(const std::string& target) {
  const size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  Descriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

}  // namespace

void ReplaceFile(const std::string& path, std::string_view bytes) {
  TempFile temp(path);
  temp.Write(bytes);
  temp.Commit();
  SyncDirectoryOf(path);
}

ScopedSaveFault::ScopedSaveFault(std::function<int(SaveStep)> fault)
    : previous(std::exchange(SaveFault(), std::move(fault))) {}

ScopedSaveFault::~ScopedSaveFault() { SaveFault() = std::move(previous); }

}  // namespace talvo::files
