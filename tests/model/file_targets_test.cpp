// What a save does with each kind of thing it may find at its path: a
// regular file is replaced, a symbolic link's file is replaced and the
// link kept, a character device or a FIFO is written to, and a directory,
// a block device or a socket is refused; and what is on disk afterwards.
// Devices are made here with mknod (which needs root; the cases that do are
// skipped otherwise), never opened from /dev.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../machine_needs.h"
#include "model/files/file_io.h"
#include "talvo/files.h"
#include "temp_dir.h"

namespace {

using talvo::FileError;
using talvo::files::SaveStep;
using talvo::files::ScopedSaveFault;

const char kOldText[] = "the old file\n";
constexpr uid_t kNobody = 65534;

FeedForwardNet SomeNetwork() { return FeedForwardNet(3, 2, 2, 4); }

struct stat Lstat(const std::string& path) {
  struct stat info{};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path << ": " << std::strerror(errno);
  return info;
}

std::string LinkText(const std::string& path) {
  char text[4096];
  const ssize_t length = ::readlink(path.c_str(), text, sizeof text);
  return length < 0 ? std::string() : std::string(text, static_cast<size_t>(length));
}

void MakeNode(const std::string& path, mode_t type, dev_t device) {
  ASSERT_EQ(::mknod(path.c_str(), type | 0666, device), 0) << path << ": " << std::strerror(errno);
}

// A socket bound at `path`, left there when the descriptor is closed.
void MakeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);
  ::close(fd);
}

struct TargetCase {
  const char* title;
  Needs needs;
  // Makes what is at "out" (and whatever it needs beside it).
  std::function<void(const TempDir&)> make;
  // The errno of a refusal and the start of its message; 0 when saved.
  int error;
  const char* reason;
  // What must be on disk afterwards, given the saved text.
  std::function<void(const TempDir&, const std::string&)> check;
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.title; }

const TargetCase kTargetCases[] = {
    {"NoFileYet", Needs::kNothing, [](const TempDir&) {}, 0, "",
     [](const TempDir& d, const std::string& text) {
       EXPECT_TRUE(S_ISREG(Lstat(d.Path("out")).st_mode));
       EXPECT_EQ(d.Read("out"), text);
       EXPECT_EQ(d.Names(), std::vector<std::string>{"out"});
     }},
    {"CharacterDevice", Needs::kDevices,
     // The numbers of /dev/null: writes go nowhere and succeed.
     [](const TempDir& d) { MakeNode(d.Path("out"), S_IFCHR, makedev(1, 3)); }, 0, "",
     [](const TempDir& d, const std::string&) {
       const struct stat info = Lstat(d.Path("out"));
       EXPECT_TRUE(S_ISCHR(info.st_mode));
       EXPECT_EQ(info.st_rdev, makedev(1, 3));
       EXPECT_EQ(d.Names(), std::vector<std::string>{"out"});
     }},
    {"SymbolicLink", Needs::kNothing,
     [](const TempDir& d) {
       d.Write("real", kOldText);
       ASSERT_EQ(::chmod(d.Path("real").c_str(), 0640), 0);
       ASSERT_EQ(::symlink("real", d.Path("out").c_str()), 0);
     },
     0, "",
     [](const TempDir& d, const std::string& text) {
       EXPECT_EQ(LinkText(d.Path("out")), "real");
       EXPECT_EQ(d.Read("real"), text);
       EXPECT_EQ(Lstat(d.Path("real")).st_mode & 07777, 0640u);
       EXPECT_EQ(d.Names(), (std::vector<std::string>{"out", "real"}));
     }},
    {"ChainOfRelativeLinks", Needs::kNothing,
     // out -> sub/mid, and sub/mid -> real, read from sub.
     [](const TempDir& d) {
       ASSERT_EQ(::mkdir(d.Path("sub").c_str(), 0755), 0);
       d.Write("sub/real", kOldText);
       ASSERT_EQ(::symlink("real", d.Path("sub/mid").c_str()), 0);
       ASSERT_EQ(::symlink("sub/mid", d.Path("out").c_str()), 0);
     },
     0, "",
     [](const TempDir& d, const std::string& text) {
       EXPECT_EQ(LinkText(d.Path("out")), "sub/mid");
       EXPECT_EQ(LinkText(d.Path("sub/mid")), "real");
       EXPECT_EQ(d.Read("sub/real"), text);
       EXPECT_EQ(d.Names(), (std::vector<std::string>{"out", "sub"}));
     }},
    {"DanglingLink", Needs::kNothing,
     [](const TempDir& d) { ASSERT_EQ(::symlink("made", d.Path("out").c_str()), 0); }, 0, "",
     [](const TempDir& d, const std::string& text) {
       EXPECT_EQ(LinkText(d.Path("out")), "made");
       EXPECT_EQ(d.Read("made"), text);
     }},
    {"HardLink", Needs::kNothing,
     // Only the name saved to gets the new file; the other keeps the old.
     [](const TempDir& d) {
       d.Write("out", kOldText);
       ASSERT_EQ(::link(d.Path("out").c_str(), d.Path("other").c_str()), 0);
     },
     0, "",
     [](const TempDir& d, const std::string& text) {
       EXPECT_EQ(d.Read("out"), text);
       EXPECT_EQ(d.Read("other"), kOldText);
       EXPECT_EQ(Lstat(d.Path("other")).st_nlink, 1u);
     }},
    {"ReadOnlyFileAsRoot", Needs::kRoot,
     // Root may write any file, as cp does.
     [](const TempDir& d) {
       d.Write("out", kOldText);
       ASSERT_EQ(::chmod(d.Path("out").c_str(), 0444), 0);
     },
     0, "",
     [](const TempDir& d, const std::string& text) {
       EXPECT_EQ(d.Read("out"), text);
       EXPECT_EQ(Lstat(d.Path("out")).st_mode & 07777, 0444u);
     }},
    {"OtherUsersFileAsRoot", Needs::kRoot,
     [](const TempDir& d) {
       d.Write("out", kOldText);
       ASSERT_EQ(::chown(d.Path("out").c_str(), kNobody, kNobody), 0);
       ASSERT_EQ(::chmod(d.Path("out").c_str(), 0604), 0);
     },
     0, "",
     [](const TempDir& d, const std::string& text) {
       const struct stat info = Lstat(d.Path("out"));
       EXPECT_EQ(d.Read("out"), text);
       EXPECT_EQ(info.st_uid, kNobody);
       EXPECT_EQ(info.st_gid, kNobody);
       EXPECT_EQ(info.st_mode & 07777, 0604u);
     }},
    {"Directory", Needs::kNothing,
     [](const TempDir& d) {
       ASSERT_EQ(::mkdir(d.Path("out").c_str(), 0755), 0);
       d.Write("out/inside", kOldText);
     },
     EISDIR, "cannot replace it: Is a directory",
     [](const TempDir& d, const std::string&) {
       EXPECT_TRUE(S_ISDIR(Lstat(d.Path("out")).st_mode));
       EXPECT_EQ(d.Read("out/inside"), kOldText);
     }},
    {"BlockDevice", Needs::kRoot,
     // The numbers of /dev/loop0; the node is never opened.
     [](const TempDir& d) { MakeNode(d.Path("out"), S_IFBLK, makedev(7, 0)); }, ENOTSUP,
     "cannot replace it: it is a block device, not a file, a character device or a FIFO",
     [](const TempDir& d, const std::string&) {
       const struct stat info = Lstat(d.Path("out"));
       EXPECT_TRUE(S_ISBLK(info.st_mode));
       EXPECT_EQ(info.st_rdev, makedev(7, 0));
     }},
    {"Socket", Needs::kNothing, [](const TempDir& d) { MakeSocket(d.Path("out")); }, ENOTSUP,
     "cannot replace it: it is a socket, not a file, a character device or a FIFO",
     [](const TempDir& d, const std::string&) {
       EXPECT_TRUE(S_ISSOCK(Lstat(d.Path("out")).st_mode));
       EXPECT_EQ(d.Names(), std::vector<std::string>{"out"});
     }},
    {"LinkToItself", Needs::kNothing,
     [](const TempDir& d) { ASSERT_EQ(::symlink("out", d.Path("out").c_str()), 0); }, ELOOP,
     "cannot follow its symbolic links: Too many levels of symbolic links",
     [](const TempDir& d, const std::string&) {
       EXPECT_EQ(LinkText(d.Path("out")), "out");
       EXPECT_EQ(d.Names(), std::vector<std::string>{"out"});
     }},
};

class SaveTarget : public testing::TestWithParam<TargetCase> {};

TEST_P(SaveTarget, IsWrittenOrRefusedAndLeftAsItShouldBe) {
  const TargetCase& c = GetParam();
  TempDir dir;
  const std::string unmet = Unmet(c.needs, dir.Path(""));
  if (!unmet.empty()) GTEST_SKIP() << unmet;
  c.make(dir);
  // RequireSavable, which looks before any work, foresees the save's
  // refusal, word for word.
  try {
    talvo::RequireSavable(dir.Path("out"));
    EXPECT_EQ(c.error, 0) << "not foreseen";
  } catch (const FileError& e) {
    EXPECT_EQ(e.systemError(), c.error) << e.what();
    EXPECT_EQ(std::string(e.what()), dir.Path("out") + ": " + c.reason);
  }
  const FeedForwardNet net = SomeNetwork();
  try {
    talvo::SaveNetwork(net, dir.Path("out"));
    EXPECT_EQ(c.error, 0) << "saved";
  } catch (const FileError& e) {
    EXPECT_EQ(e.systemError(), c.error) << e.what();
    EXPECT_EQ(std::string(e.what()), dir.Path("out") + ": " + c.reason);
  }
  c.check(dir, talvo::NetworkText(net));
}

INSTANTIATE_TEST_SUITE_P(FileSave, SaveTarget, testing::ValuesIn(kTargetCases),
                         [](const testing::TestParamInfo<TargetCase>& info) {
                           return std::string(info.param.title);
                         });

// A FIFO gets the text, read at its other end, and stays a FIFO.
TEST(FileSave, FifoIsWrittenToAndStaysAFifo) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.Path("out").c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] {
    const int fd = ::open(dir.Path("out").c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[4096];
    for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
      received.append(buffer, static_cast<size_t>(got));
    }
    if (fd >= 0) ::close(fd);
  });
  const FeedForwardNet net = SomeNetwork();
  talvo::SaveNetwork(net, dir.Path("out"));
  reader.join();
  EXPECT_EQ(received, talvo::NetworkText(net));
  EXPECT_TRUE(S_ISFIFO(Lstat(dir.Path("out")).st_mode));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out"});
}

// The new file is made in the directory of the link's file, where the
// rename can reach, not in that of the link.
TEST(FileSave, LinkedFileIsReplacedFromItsOwnDirectory) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.Path("sub").c_str(), 0755), 0);
  dir.Write("sub/real", kOldText);
  ASSERT_EQ(::symlink("sub/real", dir.Path("out").c_str()), 0);
  std::vector<std::string> besideLink, besideFile;
  ScopedSaveFault hook([&](SaveStep step) {
    if (step == SaveStep::kWrite) {
      besideLink = dir.Names();
      for (const auto& entry : std::filesystem::directory_iterator(dir.Path("sub"))) {
        besideFile.push_back(entry.path().filename().string());
      }
    }
    // A named temporary file, so that it can be seen.
    return step == SaveStep::kCreateUnnamed ? EOPNOTSUPP : 0;
  });
  const FeedForwardNet net = SomeNetwork();
  talvo::SaveNetwork(net, dir.Path("out"));
  EXPECT_EQ(besideLink, (std::vector<std::string>{"out", "sub"}));
  ASSERT_EQ(besideFile.size(), 2u);
  EXPECT_EQ(LinkText(dir.Path("out")), "sub/real");
  EXPECT_EQ(dir.Read("sub/real"), talvo::NetworkText(net));
}

TEST(FileSave, RequireSavableRefusesADirectoryThatCannotBeWrittenInto) {
  TempDir dir;
  const std::string path = dir.Path("none/a.net");
  try {
    talvo::RequireSavable(path);
    ADD_FAILURE() << "not refused";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), path + ": cannot write into the directory " +
                                         dir.Path("none") + ": " + std::strerror(ENOENT));
    EXPECT_EQ(e.systemError(), ENOENT);
  }
}

TEST(FileSave, SameFileIsRefusedBeforeAnythingIsWritten) {
  TempDir dir;
  dir.Write("rows.data", kOldText);
  ASSERT_EQ(::symlink("rows.data", dir.Path("link").c_str()), 0);
  ASSERT_EQ(::link(dir.Path("rows.data").c_str(), dir.Path("hard").c_str()), 0);
  for (const char* output : {"rows.data", "link", "hard"}) {
    SCOPED_TRACE(output);
    try {
      talvo::RequireDifferentFiles(dir.Path(output), dir.Path("rows.data"));
      ADD_FAILURE() << "not refused";
    } catch (const FileError& e) {
      EXPECT_EQ(std::string(e.what()), dir.Path(output) + ": will not write over the input " +
                                           dir.Path("rows.data") + " (the same file)");
    }
  }
  dir.Write("copy.data", kOldText);
  EXPECT_NO_THROW(talvo::RequireDifferentFiles(dir.Path("copy.data"), dir.Path("rows.data")));
  // Writing into a FIFO destroys nothing read from it.
  ASSERT_EQ(::mkfifo(dir.Path("pipe").c_str(), 0600), 0);
  EXPECT_NO_THROW(talvo::RequireDifferentFiles(dir.Path("pipe"), dir.Path("pipe")));
  EXPECT_NO_THROW(talvo::RequireDifferentFiles(dir.Path("absent"), dir.Path("rows.data")));
  EXPECT_EQ(dir.Read("rows.data"), kOldText);
}

}  // namespace
