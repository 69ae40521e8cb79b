#ifndef TALVO_MODEL_FILES_FILE_IO_H
#define TALVO_MODEL_FILES_FILE_IO_H

#include <functional>
#include <string>
#include <string_view>

// All-or-nothing replacement of files (text_source.h reads them). Paths go
// straight to the system calls, never through a shell.
namespace talvo::files {

// Writes `bytes` to the file at `path`, all or nothing where the file is
// a regular one. A symbolic link is followed to the file at the end of its
// chain, which is written and the links kept. A regular file, or one yet
// to be made, is replaced: the bytes go to a new file in the same
// directory, unnamed until complete (a named temporary file where the file
// system cannot make unnamed ones), synced to disk and renamed over the
// old one, then the directory is synced. The new file gets the old one's
// permission bits and, where this process may give them, its owner and
// group; a new file the mode of any new file. A character device or a FIFO
// is written to directly. A directory, a block device, a socket and a file
// this process may not write are refused. On any failure nothing is left
// behind, `path` is as it was, and FileError (line 0, the system's reason)
// is thrown.
void ReplaceFile(const std::string& path, std::string_view bytes);

// Whether `a` and `b`, links followed, name one existing regular file.
bool SameRegularFile(const std::string& a, const std::string& b);

// The steps of ReplaceFile that can fail, in the order they run. A
// replacement makes its file with kCreateUnnamed or, when that fails with
// EOPNOTSUPP, EISDIR or EINVAL (as on a file system without O_TMPFILE),
// with kCreate; only an unnamed file is linked (kLink).
enum class SaveStep { kCreateUnnamed, kCreate, kWrite, kSync, kLink, kClose, kRename };

// Test hook: while alive, ReplaceFile asks `fault` before each step and,
// when it returns an errno value other than 0, fails that step with it as
// if the system call had. Overrides nest; destroying one restores the one
// before. Not for concurrent saves; the programs never use it.
class ScopedSaveFault {
public:
  explicit ScopedSaveFault(std::function<int(SaveStep)> fault);
  ~ScopedSaveFault();
  ScopedSaveFault(const ScopedSaveFault&) = delete;
  ScopedSaveFault& operator=(const ScopedSaveFault&) = delete;

private:
  std::function<int(SaveStep)> previous;
};

}  // namespace talvo::files

#endif
