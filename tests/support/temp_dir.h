#ifndef TALVO_TESTS_SUPPORT_TEMP_DIR_H
#define TALVO_TESTS_SUPPORT_TEMP_DIR_H

#include <string>
#include <vector>

// A fresh directory of mkdtemp's making under the system's temporary
// directory (TMPDIR, else /tmp), removed with everything in it when the
// object goes. Throws std::runtime_error when it cannot be made.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return root_; }
  // The path of `name` in the directory.
  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  std::string operator/(const std::string& name) const { return Path(name); }

  // The names in the directory, sorted.
  std::vector<std::string> Names() const;

  // `bytes` as the whole of the file `name`, and back.
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;

private:
  std::string root_;
};

// The whole file at `path`; throws std::runtime_error when it cannot be read.
std::string ReadFile(const std::string& path);
// Writes `text` as the whole file; throws std::runtime_error when it cannot.
void WriteFile(const std::string& path, const std::string& text);
bool FileExists(const std::string& path);

#endif
