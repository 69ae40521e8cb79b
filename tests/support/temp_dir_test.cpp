// The temporary directory the tests share: fresh and private, under TMPDIR,
// its names sorted, and gone with all it holds (subdirectories too) when
// the object goes.
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

TEST(TempDir, IsAFreshPrivateDirectoryRemovedWithItsContents) {
  std::string root;
  {
    const TempDir dir;
    root = dir.path();
    struct stat info{};
    ASSERT_EQ(::stat(root.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "mkdtemp's mode";
    EXPECT_TRUE(dir.Names().empty());
    dir.Write("b", "two");
    // Six bytes holding NUL, CR and LF check that files are written and read back in binary mode.
    WriteFile(dir / "a", std::string("one\0\r\n", 6));
    std::filesystem::create_directory(dir.Path("c"));
    // A file in a subdirectory shows that Names lists only the top-level entries and that removal
    // is recursive.
    dir.Write("c/d", "deep");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(dir.Read("a"), std::string("one\0\r\n", 6)) << "bytes unchanged";
    EXPECT_EQ(ReadFile(dir.Path("c/d")), "deep");
    EXPECT_TRUE(FileExists(dir / "b"));
    EXPECT_FALSE(FileExists(dir / "e"));
    // The temporary makes and removes its own directory within this statement, while root still
    // exists, so the two paths must differ.
    EXPECT_NE(TempDir().path(), root) << "each one new";
  }
  EXPECT_FALSE(std::filesystem::exists(root));
}

TEST(TempDir, IsUnderTmpdir) {
  const TempDir outer;
  const char* saved = ::getenv("TMPDIR");
  const std::string before = saved != nullptr ? saved : "";
  ::setenv("TMPDIR", outer.path().c_str(), 1);
  const std::string inner = TempDir().path();
  // TMPDIR is restored before any assertion, so later tests see the old value or none.
  saved != nullptr ? ::setenv("TMPDIR", before.c_str(), 1) : ::unsetenv("TMPDIR");
  EXPECT_EQ(std::filesystem::path(inner).parent_path(), outer.path());
}

TEST(TempDir, ReadingWhatIsNotThereThrowsNamingIt) {
  const TempDir dir;
  try {
    dir.Read("missing");
    FAIL() << "read a file that is not there";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(dir / "missing"), std::string::npos) << e.what();
  }
  // The write fails because the subdirectory is missing, and the flush check reports it.
  EXPECT_THROW(dir.Write("no/such/dir", "x"), std::runtime_error);
}

}  // namespace
