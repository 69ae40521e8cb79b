#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "model/files/file_io.h"
#include "talvo/files.h"
#include "temp_dir.h"

namespace {

using talvo::FileError;
using talvo::files::SaveStep;
using talvo::files::ScopedSaveFault;

const char kOldText[] = "the old file\n";

FeedForwardNet SomeNetwork() { return FeedForwardNet(3, 2, 2, 4); }

// Runs `act`, expecting a FileError for `path`, line 0, whose message
// holds `reason`, with the errno `systemError` (0: a fault in the contents).
template <class Act>
void ExpectFileError(const Act& act, const std::string& path, const std::string& reason,
                     int systemError) {
  try {
    act();
    ADD_FAILURE() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(e.file(), path);
    EXPECT_EQ(e.line(), 0);
    EXPECT_NE(e.message().find(reason), std::string::npos) << e.what();
    EXPECT_EQ(e.systemError(), systemError) << e.what();
  }
}

struct StepFault {
  const char* title;
  SaveStep step;
  int error;
  const char* reason;
  // Whether the save makes a named temporary file, as where the file
  // system has no O_TMPFILE, rather than an unnamed one.
  bool named;
};

std::ostream& operator<<(std::ostream& out, const StepFault& f) { return out << f.title; }

class SaveInterrupted : public testing::TestWithParam<StepFault> {};

const StepFault kStepFaults[] = {
    {"CreateUnnamed", SaveStep::kCreateUnnamed, EACCES, "cannot create a temporary file beside it",
     false},
    {"Write", SaveStep::kWrite, ENOSPC, "cannot write", false},
    {"Sync", SaveStep::kSync, EIO, "cannot sync", false},
    {"Link", SaveStep::kLink, EMLINK, "cannot link the new file beside it", false},
    {"Close", SaveStep::kClose, EDQUOT, "cannot write", false},
    {"Rename", SaveStep::kRename, EXDEV, "cannot replace it", false},
    {"CreateNamed", SaveStep::kCreate, EACCES, "cannot create a temporary file beside it", true},
    {"WriteNamed", SaveStep::kWrite, ENOSPC, "cannot write", true},
    {"SyncNamed", SaveStep::kSync, EIO, "cannot sync", true},
    {"CloseNamed", SaveStep::kClose, EDQUOT, "cannot write", true},
    {"RenameNamed", SaveStep::kRename, EXDEV, "cannot replace it", true},
};

// The answer of the test hook that makes a save fall back to a named
// temporary file, as the kernel's answer to O_TMPFILE on a file system
// without it.
int NoUnnamedFiles(SaveStep step) { return step == SaveStep::kCreateUnnamed ? EOPNOTSUPP : 0; }

// Restores the file size limit and SIGXFSZ's disposition on leaving.
class ScopedFileSizeLimit {
public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous);
    previousHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous;
    limit.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  ~ScopedFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, previousHandler);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
  rlimit previous;
  void (*previousHandler)(int);
};

}  // namespace

TEST(FileSave, SavedNetworkIsItsTextAndLoadsBack) {
  TempDir dir;
  const FeedForwardNet net = SomeNetwork();
  talvo::SaveNetwork(net, dir.Path("a.net"));
  EXPECT_EQ(dir.Read("a.net"), talvo::NetworkText(net));
  EXPECT_EQ(talvo::LoadNetwork(dir.Path("a.net")).ExportWeights(), net.ExportWeights());
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.net"});
}

TEST(FileSave, SavedDataLoadsBackInTheFormatOfItsName) {
  TempDir dir;
  talvo::DataSet data;
  data.inputCount = 2;
  data.outputCount = 1;
  data.rowCount = 2;
  data.inputs = {0.5f, -1.0f, 2.0f, 3.0f};
  data.outputs = {1.0f, 0.0f};
  for (const char* name : {"t.csv", "t.data"}) {
    SCOPED_TRACE(name);
    const talvo::DataFormat format = talvo::DataFormatOf(name);
    talvo::SaveData(data, dir.Path(name), format);
    EXPECT_EQ(dir.Read(name), talvo::DataText(data, format));
    const talvo::DataSet back = talvo::LoadData(dir.Path(name), 2, 1);
    EXPECT_EQ(back.inputs, data.inputs);
    EXPECT_EQ(back.outputs, data.outputs);
  }
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"t.csv", "t.data"}));
}

TEST(FileSave, BareFileNameSavesInTheCurrentDirectory) {
  TempDir dir;
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(dir.Path("").c_str()), 0);
  talvo::SaveNetwork(SomeNetwork(), "plain.net");
  const bool loaded = talvo::LoadNetwork("plain.net").CountWeights() > 0;
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"plain.net"});
}

TEST(FileSave, ReplacedFileKeepsItsPermissions) {
  TempDir dir;
  dir.Write("a.net", kOldText);
  ASSERT_EQ(chmod(dir.Path("a.net").c_str(), 0640), 0);
  talvo::SaveNetwork(SomeNetwork(), dir.Path("a.net"));
  struct stat info;
  ASSERT_EQ(stat(dir.Path("a.net").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A save that fails at any step before the rename leaves the old file as it
// was and no temporary file beside it.
TEST_P(SaveInterrupted, LeavesOldFileAndNoTemporary) {
  const StepFault& fault = GetParam();
  TempDir dir;
  dir.Write("a.net", kOldText);
  std::vector<SaveStep> steps;
  ScopedSaveFault hook([&](SaveStep step) {
    steps.push_back(step);
    if (fault.named && NoUnnamedFiles(step) != 0) return NoUnnamedFiles(step);
    return step == fault.step ? fault.error : 0;
  });
  ExpectFileError([&] { talvo::SaveNetwork(SomeNetwork(), dir.Path("a.net")); }, dir.Path("a.net"),
                  std::string(fault.reason) + ": " + std::strerror(fault.error), fault.error);
  EXPECT_EQ(steps.back(), fault.step);
  EXPECT_EQ(dir.Read("a.net"), kOldText);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.net"});
}

INSTANTIATE_TEST_SUITE_P(FileSave, SaveInterrupted, testing::ValuesIn(kStepFaults),
                         [](const testing::TestParamInfo<StepFault>& info) {
                           return std::string(info.param.title);
                         });

// Whether the calling thread holds SIGINT back.
bool InterruptsHeld() {
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, SIGINT) == 1;
}

// The steps a save takes, each once however many writes it makes, with an
// unnamed temporary file and with a named one, and whether signals are
// held back at each (from the moment a name for the new file exists until
// it is renamed over the old); and, while the file is written, whether a
// name for it is to be seen in the directory.
TEST(FileSave, StepsOfUnnamedAndNamedTemporaryFiles) {
  struct Mode {
    bool named;
    std::vector<SaveStep> steps;
    std::vector<bool> held;
  };
  const Mode modes[] = {
      {false,
       {SaveStep::kCreateUnnamed, SaveStep::kWrite, SaveStep::kSync, SaveStep::kLink,
        SaveStep::kClose, SaveStep::kRename},
       {false, false, false, true, true, true}},
      {true,
       {SaveStep::kCreateUnnamed, SaveStep::kCreate, SaveStep::kWrite, SaveStep::kSync,
        SaveStep::kClose, SaveStep::kRename},
       {false, true, true, true, true, true}},
  };
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.named ? "named" : "unnamed");
    TempDir dir;
    dir.Write("a.net", kOldText);
    std::vector<SaveStep> steps;
    std::vector<bool> held;
    std::vector<std::string> namesWhileWriting;
    ScopedSaveFault hook([&](SaveStep step) {
      if (steps.empty() || steps.back() != step) {
        steps.push_back(step);
        held.push_back(InterruptsHeld());
      }
      if (step == SaveStep::kWrite) namesWhileWriting = dir.Names();
      return mode.named ? NoUnnamedFiles(step) : 0;
    });
    const FeedForwardNet net = SomeNetwork();
    talvo::SaveNetwork(net, dir.Path("a.net"));
    EXPECT_EQ(steps, mode.steps);
    EXPECT_EQ(held, mode.held);
    EXPECT_FALSE(InterruptsHeld()) << "the mask was not restored";
    EXPECT_EQ(dir.Read("a.net"), talvo::NetworkText(net));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.net"});
    ASSERT_EQ(namesWhileWriting.size(), mode.named ? 2u : 1u);
    if (mode.named) {
      // ".a.net." then 12 characters of its own, then ".tmp".
      const std::string temp = namesWhileWriting[0];
      EXPECT_EQ(temp.rfind(".a.net.", 0), 0u) << temp;
      EXPECT_EQ(temp.size(), std::string(".a.net.").size() + 12 + std::string(".tmp").size());
    }
  }
}

// A failed save gives the mask back as it was too.
TEST(FileSave, FailedNamedSaveRestoresTheSignalMask) {
  TempDir dir;
  ScopedSaveFault hook([](SaveStep step) {
    return step == SaveStep::kWrite ? ENOSPC : NoUnnamedFiles(step);
  });
  EXPECT_THROW(talvo::SaveNetwork(SomeNetwork(), dir.Path("a.net")), FileError);
  EXPECT_FALSE(InterruptsHeld());
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
}

TEST(FileSave, RealWriteFailureLeavesOldFile) {
  // The system refuses to grow any file past 1000 bytes: the network's
  // text, some 20 KB, cannot be written, as on a full disk.
  TempDir dir;
  dir.Write("a.net", kOldText);
  {
    ScopedFileSizeLimit limit(1000);
    ExpectFileError([&] { talvo::SaveNetwork(FeedForwardNet(40, 40, 1, 40), dir.Path("a.net")); },
                    dir.Path("a.net"), std::string("cannot write: ") + std::strerror(EFBIG), EFBIG);
  }
  EXPECT_EQ(dir.Read("a.net"), kOldText);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.net"});
}

TEST(FileSave, TargetThatIsADirectoryStaysAsItWas) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.Path("a.net").c_str(), 0755), 0);
  dir.Write("a.net/inside", kOldText);
  ExpectFileError([&] { talvo::SaveNetwork(SomeNetwork(), dir.Path("a.net")); }, dir.Path("a.net"),
                  std::string("cannot replace it: ") + std::strerror(EISDIR), EISDIR);
  EXPECT_EQ(dir.Read("a.net/inside"), kOldText);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.net"});
}

TEST(FileSave, MissingDirectoryIsFileError) {
  TempDir dir;
  ExpectFileError(
      [&] { talvo::SaveNetwork(SomeNetwork(), dir.Path("no/a.net")); }, dir.Path("no/a.net"),
      std::string("cannot create a temporary file beside it: ") + std::strerror(ENOENT), ENOENT);
}

TEST(FileSave, UnsavableContentsWriteNothing) {
  TempDir dir;
  dir.Write("a.net", kOldText);
  dir.Write("a.csv", kOldText);
  FeedForwardNet net = SomeNetwork();
  net.layers[2].neurons[1].weights[0] = std::numeric_limits<float>::quiet_NaN();
  ExpectFileError([&] { talvo::SaveNetwork(net, dir.Path("a.net")); }, dir.Path("a.net"),
                  "cannot save the network: weight 0 of neuron 1 of layer 2 is not finite", 0);
  talvo::DataSet data;
  data.inputCount = 1;
  data.rowCount = 1;
  data.inputs = {std::numeric_limits<float>::infinity()};
  ExpectFileError([&] { talvo::SaveData(data, dir.Path("a.csv"), talvo::DataFormat::kCsv); },
                  dir.Path("a.csv"), "cannot save the data: input 1 of row 1 is not finite", 0);
  EXPECT_EQ(dir.Read("a.net"), kOldText);
  EXPECT_EQ(dir.Read("a.csv"), kOldText);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.csv", "a.net"}));
}

TEST(FileLoad, UnreadableFilesAreFileErrorsWithTheReason) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.Path("d.net").c_str(), 0755), 0);
  ExpectFileError([&] { talvo::LoadNetwork(dir.Path("none.net")); }, dir.Path("none.net"),
                  std::string("cannot open: ") + std::strerror(ENOENT), ENOENT);
  ExpectFileError([&] { talvo::LoadNetwork(dir.Path("d.net")); }, dir.Path("d.net"),
                  std::string("cannot read: ") + std::strerror(EISDIR), EISDIR);
  ExpectFileError([&] { talvo::LoadData(dir.Path("none.csv"), 1, 1); }, dir.Path("none.csv"),
                  std::string("cannot open: ") + std::strerror(ENOENT), ENOENT);
}

TEST(FileLoad, ErrorsInAFileNameItsPath) {
  TempDir dir;
  dir.Write("bad.csv", "1,2\n3\n");
  try {
    talvo::LoadData(dir.Path("bad.csv"), 1, 1);
    ADD_FAILURE() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()),
              dir.Path("bad.csv") + ":2: expected 2 fields (1 input and 1 output), found 1");
    EXPECT_EQ(e.systemError(), 0);
  }
}
