// Where `talvo train`, `convert` and `new` write: "-" is standard output,
// as is /dev/stdout, and a path ending in "/-" a file called "-"; an output that is an
// input's file is refused before anything is read; a character device is
// written to, a link's file replaced and the link kept, a directory
// refused before any training; and, as an unprivileged user (setpriv), a
// file that user may not write is refused. Each case gives the exit
// status, the whole of standard error, and what is on disk afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../machine_needs.h"
#include "temp_dir.h"
#include "talvo/files.h"
#include "talvo_child.h"
#include "talvo/network_files.h"
#include "talvo_process.h"
#include "test_data.h"

namespace {

// A directory holding xor.net (2-1, one hidden layer of 3) and xor.data,
// and the bytes both had at the start.
struct Workspace {
  TempDir dir;
  std::string net, data;
  Workspace() {
    NewNetwork(dir / "xor.net", 2, 1, 1, 3);
    talvo::SaveData(XorData(), dir / "xor.data", talvo::DataFormat::kFann);
    net = ReadFile(dir / "xor.net");
    data = ReadFile(dir / "xor.data");
  }
  std::string operator/(const std::string& name) const { return dir / name; }
  void ExpectInputsAsTheyWere() const {
    EXPECT_EQ(ReadFile(dir / "xor.net"), net);
    EXPECT_EQ(ReadFile(dir / "xor.data"), data);
  }
};

std::vector<std::string> TrainArgs(const Workspace& w, const std::string& out) {
  return {"train", w / "xor.net", w / "xor.data", "--epochs", "20", "--quiet", "-o", out};
}

std::string Refusal(const Workspace& w, const std::string& out, const std::string& in) {
  return "talvo: " + w / out + ": will not write over the input " + w / in + " (the same file)\n";
}

struct stat Lstat(const std::string& path) {
  struct stat info{};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

struct OutputCase {
  const char* title;
  Needs needs;
  std::function<void(const Workspace&)> make;  // what else is there at the start
  std::function<std::vector<std::string>(const Workspace&)> args;
  int status;
  std::function<std::string(const Workspace&)> err;  // all of standard error
  // What must be on disk and on standard output afterwards.
  std::function<void(const Workspace&, const TalvoOutcome&)> check;
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.title; }

const auto kNothing = [](const Workspace&) {};
const auto kNoError = [](const Workspace&) { return std::string(); };

const OutputCase kCases[] = {
    {"TrainOverItsData", Needs::kNothing, kNothing,
     [](const Workspace& w) { return TrainArgs(w, w / "xor.data"); }, 2,
     [](const Workspace& w) { return Refusal(w, "xor.data", "xor.data"); },
     [](const Workspace& w, const TalvoOutcome& o) {
       w.ExpectInputsAsTheyWere();
       EXPECT_EQ(o.out, "");
       EXPECT_EQ(w.dir.Names(), (std::vector<std::string>{"xor.data", "xor.net"}));
     }},
    {"TrainOverALinkToItsData", Needs::kNothing,
     [](const Workspace& w) { ASSERT_EQ(::symlink("xor.data", (w / "link").c_str()), 0); },
     [](const Workspace& w) { return TrainArgs(w, w / "link"); }, 2,
     [](const Workspace& w) { return Refusal(w, "link", "xor.data"); },
     [](const Workspace& w, const TalvoOutcome&) {
       w.ExpectInputsAsTheyWere();
       EXPECT_TRUE(S_ISLNK(Lstat(w / "link").st_mode));
     }},
    {"TrainANetThatIsItsData", Needs::kNothing, kNothing,
     // OUT is NET, which is DATA's file.
     [](const Workspace& w) {
       return std::vector<std::string>{"train", w / "xor.data", w / "xor.data", "--quiet"};
     },
     2, [](const Workspace& w) { return Refusal(w, "xor.data", "xor.data"); },
     [](const Workspace& w, const TalvoOutcome&) { w.ExpectInputsAsTheyWere(); }},
    {"ConvertOverItsInput", Needs::kNothing, kNothing,
     [](const Workspace& w) {
       return std::vector<std::string>{"convert", w / "xor.net", w / "xor.net"};
     },
     2, [](const Workspace& w) { return Refusal(w, "xor.net", "xor.net"); },
     [](const Workspace& w, const TalvoOutcome&) { w.ExpectInputsAsTheyWere(); }},
    {"ConvertOverAHardLinkOfItsInput", Needs::kNothing,
     [](const Workspace& w) {
       ASSERT_EQ(::link((w / "xor.net").c_str(), (w / "same").c_str()), 0);
     },
     [](const Workspace& w) {
       return std::vector<std::string>{"convert", w / "xor.net", w / "same"};
     },
     2, [](const Workspace& w) { return Refusal(w, "same", "xor.net"); },
     [](const Workspace& w, const TalvoOutcome&) {
       w.ExpectInputsAsTheyWere();
       EXPECT_EQ(Lstat(w / "xor.net").st_nlink, 2u);
     }},
    {"TrainToStandardOutput", Needs::kNothing, kNothing,
     [](const Workspace& w) { return TrainArgs(w, "-"); }, 0, kNoError,
     [](const Workspace& w, const TalvoOutcome& o) {
       ASSERT_EQ(RunTalvo(TrainArgs(w, w / "file.net")).status, 0);
       EXPECT_EQ(o.out, ReadFile(w / "file.net"));
       w.ExpectInputsAsTheyWere();
       EXPECT_EQ(w.dir.Names(), (std::vector<std::string>{"file.net", "xor.data", "xor.net"}));
     }},
    {"TrainToDevStdout", Needs::kNothing, kNothing,
     // The program's own standard output, a pipe to this test: a link of
     // /proc whose text ("pipe:[N]") names no file.
     [](const Workspace& w) { return TrainArgs(w, "/dev/stdout"); }, 0, kNoError,
     [](const Workspace& w, const TalvoOutcome& o) {
       ASSERT_EQ(RunTalvo(TrainArgs(w, w / "file.net")).status, 0);
       EXPECT_EQ(o.out, ReadFile(w / "file.net"));
     }},
    {"TrainToAFileCalledDash", Needs::kNothing, kNothing,
     [](const Workspace& w) { return TrainArgs(w, w / "-"); }, 0, kNoError,
     [](const Workspace& w, const TalvoOutcome& o) {
       EXPECT_EQ(o.out, "");
       EXPECT_EQ(talvo::NetworkFromFile(w / "-").net.InputCount(), 2);
     }},
    {"ConvertToStandardOutput", Needs::kNothing, kNothing,
     [](const Workspace& w) { return std::vector<std::string>{"convert", w / "xor.net", "-"}; },
     0, kNoError,
     [](const Workspace& w, const TalvoOutcome& o) {
       ASSERT_EQ(RunTalvo({"convert", w / "xor.net", w / "fann.net"}).status, 0);
       EXPECT_EQ(o.out, ReadFile(w / "fann.net"));
       EXPECT_EQ(o.out.rfind("FANN_FLO_2.1\n", 0), 0u);
     }},
    {"TrainToACharacterDevice", Needs::kDevices,
     // The numbers of /dev/null, made here.
     [](const Workspace& w) {
       ASSERT_EQ(::mknod((w / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
     },
     [](const Workspace& w) { return TrainArgs(w, w / "null"); }, 0, kNoError,
     [](const Workspace& w, const TalvoOutcome&) {
       const struct stat info = Lstat(w / "null");
       EXPECT_TRUE(S_ISCHR(info.st_mode));
       EXPECT_EQ(info.st_rdev, makedev(1, 3));
       EXPECT_EQ(w.dir.Names(), (std::vector<std::string>{"null", "xor.data", "xor.net"}));
     }},
    {"TrainThroughALink", Needs::kNothing,
     [](const Workspace& w) { ASSERT_EQ(::symlink("real.net", (w / "out.net").c_str()), 0); },
     [](const Workspace& w) { return TrainArgs(w, w / "out.net"); }, 0, kNoError,
     [](const Workspace& w, const TalvoOutcome&) {
       EXPECT_TRUE(S_ISLNK(Lstat(w / "out.net").st_mode));
       EXPECT_EQ(talvo::NetworkFromFile(w / "real.net").net.InputCount(), 2);
     }},
    {"TrainToADirectoryBeforeTraining", Needs::kNothing,
     [](const Workspace& w) { ASSERT_EQ(::mkdir((w / "out").c_str(), 0755), 0); },
     // Without --quiet: no progress shows, as no epoch runs.
     [](const Workspace& w) {
       return std::vector<std::string>{"train", w / "xor.net", w / "xor.data", "-o", w / "out"};
     },
     2,
     [](const Workspace& w) {
       return "talvo: " + w / "out" + ": cannot replace it: Is a directory\n";
     },
     [](const Workspace& w, const TalvoOutcome&) {
       w.ExpectInputsAsTheyWere();
       EXPECT_TRUE(S_ISDIR(Lstat(w / "out").st_mode));
     }},
};

class OutputPaths : public testing::TestWithParam<OutputCase> {};

TEST_P(OutputPaths, GiveTheirStatusMessageAndFiles) {
  const OutputCase& c = GetParam();
  Workspace w;
  const std::string unmet = Unmet(c.needs, w.dir.path());
  if (!unmet.empty()) GTEST_SKIP() << unmet;
  c.make(w);
  const TalvoOutcome outcome = RunTalvo(c.args(w));
  EXPECT_EQ(outcome.status, c.status) << outcome.err;
  EXPECT_EQ(outcome.err, c.err(w));
  c.check(w, outcome);
}

INSTANTIATE_TEST_SUITE_P(Talvo, OutputPaths, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<OutputCase>& info) {
                           return std::string(info.param.title);
                         });

// ---- As an unprivileged user ------------------------------------------

constexpr uid_t kNobody = 65534;

struct UserCase {
  const char* title;
  uid_t owner;
  mode_t mode;
  bool refused;
};

void PrintTo(const UserCase& c, std::ostream* os) { *os << c.title; }

const UserCase kUserCases[] = {
    {"OwnReadOnlyFile", kNobody, 0444, true},
    // The directory is the user's to write into, the file is not.
    {"RootsFile", 0, 0644, true},
    {"OwnWritableFile", kNobody, 0640, false},
};

class OutputAsNobody : public testing::TestWithParam<UserCase> {};

// A copy of the talvo program (which links no library of the build) in
// `dir`, made reachable by every user: the build may lie under a directory
// private to root.
std::string ReachableCopyOfTalvo(const TempDir& dir) {
  const std::string copy = dir / "talvo";
  std::filesystem::copy_file(TalvoPath(), copy);
  EXPECT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  EXPECT_EQ(::chmod(copy.c_str(), 0755), 0);
  return copy;
}

// talvo train as user and group 65534 with no other groups, in a
// directory that user may write into, to an OUT of the case's owner and
// mode: refused with "cannot write" and left as it was, or replaced,
// keeping its owner and mode.
TEST_P(OutputAsNobody, WritesOnlyWhatTheUserMayWrite) {
  const UserCase& c = GetParam();
  Workspace w;
  const std::string unmet = Unmet(Needs::kAnotherUser, w.dir.path());
  if (!unmet.empty()) GTEST_SKIP() << unmet;
  TempDir logs;
  ASSERT_EQ(::chmod(w.dir.path().c_str(), 0777), 0);
  WriteFile(w / "out.net", "the old file\n");
  ASSERT_EQ(::chown((w / "out.net").c_str(), c.owner, c.owner), 0);
  ASSERT_EQ(::chmod((w / "out.net").c_str(), c.mode), 0);
  TalvoChild child(TrainArgs(w, w / "out.net"), logs / "out", logs / "err",
                   {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                    ReachableCopyOfTalvo(logs)});
  const TalvoChild::End end = child.Wait();
  const struct stat info = Lstat(w / "out.net");
  EXPECT_FALSE(end.signaled);
  EXPECT_EQ(info.st_uid, c.owner);
  EXPECT_EQ(info.st_gid, c.owner);
  EXPECT_EQ(info.st_mode & 07777, c.mode);
  if (c.refused) {
    EXPECT_EQ(end.code, 2);
    EXPECT_EQ(ReadFile(logs / "err"),
              "talvo: " + w / "out.net" + ": cannot write: Permission denied\n");
    EXPECT_EQ(ReadFile(w / "out.net"), "the old file\n");
  } else {
    EXPECT_EQ(end.code, 0) << ReadFile(logs / "err");
    EXPECT_EQ(talvo::NetworkFromFile(w / "out.net").net.InputCount(), 2);
  }
  EXPECT_EQ(w.dir.Names(), (std::vector<std::string>{"out.net", "xor.data", "xor.net"}));
}

INSTANTIATE_TEST_SUITE_P(Talvo, OutputAsNobody, testing::ValuesIn(kUserCases),
                         [](const testing::TestParamInfo<UserCase>& info) {
                           return std::string(info.param.title);
                         });

}  // namespace
