#ifndef TALVO_MODEL_FILES_FILE_IO_H
#define TALVO_MODEL_FILES_FILE_IO_H

#include <functional>
#include <string>
#include <string_view>

// All-or-nothing replacement of files (text_source.h reads them). Paths go
// straight to the system calls, never through a shell.
namespace talvo::files {

// Writes `bytes` to a new temporary file in the directory of `path`, syncs
// it to disk and renames it over `path`, then syncs the directory. An
// existing regular file's permission bits carry over to the new one. On any
// failure the temporary file is removed, `path` is left as it was, and
// FileError (line 0, the system's reason) is thrown.
void ReplaceFile(const std::string& path, std::string_view bytes);

// The steps of ReplaceFile that can fail, in order.
enum class SaveStep { kCreate, kWrite, kSync, kClose, kRename };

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
