#ifndef TALVO_TESTS_TALVO_SCRATCH_FILES_H
#define TALVO_TESTS_TALVO_SCRATCH_FILES_H

#include <set>
#include <string>

// A fresh directory of a name of mkdtemp's making under TMPDIR (or /tmp),
// removed with all it holds at the end of the test.
class ScratchDir {
public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` in the directory.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // The names of the entries in the directory.
  std::set<std::string> Names() const;

private:
  std::string path_;
};

// The whole file; throws std::runtime_error when it cannot be read.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);
bool FileExists(const std::string& path);

#endif
