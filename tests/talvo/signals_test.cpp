// Signals sent to the real program: Ctrl-C during `talvo train` finishes
// the epoch under way, writes OUT and exits with status 130; a second
// Ctrl-C, or SIGTERM, ends it at once with OUT as it was; and SIGKILL,
// SIGINT or SIGTERM while `talvo new` writes a large file leaves no file. No timing is
// asserted: the program is signalled once its progress shows it training
// (or its file open), and what is on disk afterwards is checked.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "talvo/files.h"
#include "talvo_child.h"
#include "talvo_process.h"
#include "test_data.h"

namespace {

constexpr std::chrono::seconds kGenerous{120};

// Whether the file holds `text`, read afresh.
bool FileHolds(const std::string& path, const std::string& text) {
  return FileExists(path) && ReadFile(path).find(text) != std::string::npos;
}

bool Catches(pid_t pid, int signal) { return (CaughtSignalsOf(pid) >> (signal - 1)) & 1; }

// The N of "interrupted after N epochs" in `err`, or -1.
int64_t InterruptedEpochs(const std::string& err) {
  const std::string word = "interrupted after ";
  const std::string::size_type at = err.find(word);
  if (at == std::string::npos) return -1;
  return std::stoll(err.substr(at + word.size()));
}

// XOR and a small network, trained incrementally with no epoch limit to
// speak of: each epoch takes microseconds.
struct XorRun {
  TempDir work;
  TempDir logs;
  XorRun() {
    NewNetwork(work / "xor.net", 2, 1, 1, 3);
    talvo::SaveData(XorData(), work / "xor.data", talvo::DataFormat::kFann);
  }
  std::vector<std::string> Args(const std::vector<std::string>& more) const {
    std::vector<std::string> args{"train",         work / "xor.net", work / "xor.data",
                                  "--algorithm",   "incremental",    "--epochs",
                                  "1000000000000", "-o",             work / "out.net"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
};

TEST(Signals, FirstInterruptWritesTheEpochsTrainedAndExits130) {
  for (const bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "--quiet" : "with progress");
    XorRun run;
    TalvoChild child(run.Args(quiet ? std::vector<std::string>{"--quiet"}
                                    : std::vector<std::string>{}),
                     run.logs / "out", run.logs / "err");
    // Training is under way once the program catches SIGINT and, with
    // progress, its first line shows; quiet, once it has had a fifth of a
    // second of processor time (reading XOR takes microseconds).
    const bool training = child.WaitUntil(
        [&] {
          return Catches(child.pid(), SIGINT) &&
                 (quiet ? CpuSecondsOf(child.pid()) >= 0.2
                        : FileHolds(run.logs / "err", "epoch 1/"));
        },
        kGenerous);
    ASSERT_TRUE(training) << ReadFile(run.logs / "err");
    child.Signal(SIGINT);
    const TalvoChild::End end = child.Wait();
    const std::string err = ReadFile(run.logs / "err");
    EXPECT_FALSE(end.signaled) << "ended by signal " << end.code;
    EXPECT_EQ(end.code, 130) << err;
    const int64_t epochs = InterruptedEpochs(err);
    ASSERT_GE(epochs, 1) << err;
    const std::string said =
        "interrupted after " + std::to_string(epochs) + (epochs == 1 ? " epoch\n" : " epochs\n");
    if (quiet) {
      EXPECT_EQ(err, said);
    } else {
      EXPECT_NE(err.find(said + "training error "), std::string::npos) << err;
    }
    EXPECT_EQ(ReadFile(run.logs / "out"), "");
    // OUT holds exactly those epochs: what the same training limited to
    // them writes.
    const TalvoOutcome again = RunTalvo({"train", run.work / "xor.net", run.work / "xor.data",
                                         "--algorithm", "incremental", "--epochs",
                                         std::to_string(epochs), "-o", run.work / "again.net",
                                         "--quiet"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(ReadFile(run.work / "out.net") == ReadFile(run.work / "again.net"));
    EXPECT_EQ(run.work.Names(),
              (std::vector<std::string>{"again.net", "out.net", "xor.data", "xor.net"}));
  }
}

struct EndingCase {
  const char* title;
  bool interruptedFirst;  // a first SIGINT, noted, before the last signal
  int last;
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.title; }

const EndingCase kEndings[] = {
    {"SecondInterrupt", true, SIGINT},
    {"Terminate", false, SIGTERM},
    {"InterruptThenTerminate", true, SIGTERM},
};

class SignalsEnding : public testing::TestWithParam<EndingCase> {};

// Rows enough for an epoch of a second or two through a network of 2
// hidden layers of 64, in the optimised build and in the far slower one
// under AddressSanitizer.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kEpochRows = 20000;
#else
constexpr int kEpochRows = 300000;
#endif

// Epochs long enough (kEpochRows rows through a network of 2 hidden layers of
// 64, a second or two) that the signals, milliseconds apart, all come
// within one, once the first epoch has shown on the progress. The first SIGINT is seen noted when the
// program no longer catches SIGINT (its handler gives way to the default
// action as it runs); signals sent closer together would merge into one.
// NET is OUT and must stay as it was.
TEST_P(SignalsEnding, EndsAtOnceWithOutAsItWas) {
  const EndingCase& c = GetParam();
  TempDir work, logs;
  NewNetwork(work / "big.net", 2, 1, 2, 64);
  talvo::SaveData(RandomData(2, 1, kEpochRows, 5), work / "rows.data", talvo::DataFormat::kFann);
  const std::string before = ReadFile(work / "big.net");
  TalvoChild child({"train", work / "big.net", work / "rows.data", "--algorithm", "incremental",
                    "--epochs", "1000000"},
                   logs / "out", logs / "err");
  ASSERT_TRUE(child.WaitUntil(
      [&] { return FileHolds(logs / "err", "epoch 1/") && Catches(child.pid(), SIGINT); },
      kGenerous))
      << ReadFile(logs / "err");
  if (c.interruptedFirst) {
    child.Signal(SIGINT);
    ASSERT_TRUE(child.WaitUntil([&] { return !Catches(child.pid(), SIGINT); }, kGenerous));
  }
  child.Signal(c.last);
  const TalvoChild::End end = child.Wait();
  EXPECT_TRUE(end.signaled);
  EXPECT_EQ(end.code, c.last);
  EXPECT_TRUE(ReadFile(work / "big.net") == before) << "NET changed";
  EXPECT_EQ(work.Names(), (std::vector<std::string>{"big.net", "rows.data"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalsEnding, testing::ValuesIn(kEndings),
                         [](const testing::TestParamInfo<EndingCase>& info) {
                           return std::string(info.param.title);
                         });

// Whether process `pid` holds open a file in `directory`.
bool HoldsFileIn(pid_t pid, const std::string& directory) {
  for (const std::string& path : OpenFilesOf(pid)) {
    if (path.rfind(directory + "/", 0) == 0) return true;
  }
  return false;
}

class SignalsDuringNew : public testing::TestWithParam<int> {};

// A network of some 5 million weights, some 50 MB of text: ended by the
// signal while its file is open, the program leaves nothing in the
// directory, not even a name for the file while it was being written.
TEST_P(SignalsDuringNew, LeaveNoFile) {
  const int signal = GetParam();
  constexpr int kAttempts = 5;
  int endedWhileWriting = 0;
  for (int attempt = 0; attempt < kAttempts && endedWhileWriting == 0; ++attempt) {
    TempDir work, logs;
    TalvoChild child({"new", "--inputs", "1000", "--outputs", "1000", "--hidden-layers", "4",
                      "--width", "1000", "-o", work / "big.net"},
                     logs / "out", logs / "err");
    std::vector<std::string> namesWhileOpen;
    const bool open = child.WaitUntil(
        [&] {
          if (!HoldsFileIn(child.pid(), work.path())) return false;
          namesWhileOpen = work.Names();
          return true;
        },
        kGenerous);
    child.Signal(signal);
    const TalvoChild::End end = child.Wait();
    if (!open || !end.signaled) continue;  // it finished first: try again
    ++endedWhileWriting;
    EXPECT_EQ(end.code, signal);
    EXPECT_EQ(namesWhileOpen, std::vector<std::string>{});
    EXPECT_EQ(work.Names(), std::vector<std::string>{});
  }
  EXPECT_EQ(endedWhileWriting, 1) << "never caught writing in " << kAttempts << " attempts";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalsDuringNew, testing::Values(SIGKILL, SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

}  // namespace
