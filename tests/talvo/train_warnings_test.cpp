// talvo train warns, before training, of desired outputs that the network's
// outputs (logistics, 0 to 1, with no scaling) can never reach, naming the file and the line
// of the first; --quiet keeps it quiet, and the warning changes nothing the
// training does. The lines are counted by hand in the texts below.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "talvo/feed_forward_net.h"
#include "talvo/files.h"
#include "talvo/network_files.h"
#include "talvo/training.h"
#include "talvo_process.h"
#include "test_data.h"

namespace {

const char kTail[] =
    ", outside 0 to 1, where the network's outputs lie: training cannot bring the error to 0";

// FANN's own xor.data: its outputs are -1 and 1, and the first -1 is on
// line 3.
const char kSymmetricXor[] = "4 2 1\n-1 -1\n-1\n-1 1\n1\n1 -1\n1\n1 1\n-1\n";

struct WarningCase {
  const char* name;
  const char* file;
  const char* text;
  std::string warning;  // after "talvo: " and the data file's path; "" for none
};

const WarningCase kCases[] = {
    {"FANN's symmetric xor", "xor.data", kSymmetricXor,
     ":3: warning: output 1 of row 1 is -1" + std::string(kTail)},
    {"CSV with a header, the third row above 1", "xor.csv", "a,b,a xor b\n0,0,0\n0,1,1\n1,0,1.5\n",
     ":4: warning: output 1 of row 3 is 1.5" + std::string(kTail)},
    {"outputs of 0 and 1 only", "xor.csv", "0,0,0\n0,1,1\n1,0,1\n1,1,0\n", ""},
};

class TrainWarnings : public testing::TestWithParam<WarningCase> {};

void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

TEST_P(TrainWarnings, SaysSoOnTheFirstLineOfStandardError) {
  const WarningCase& c = GetParam();
  TempDir dir;
  NewNetwork(dir / "net", 2, 1, 1, 3);
  WriteFile(dir / c.file, c.text);
  const TalvoOutcome outcome =
      RunTalvo({"train", dir / "net", dir / c.file, "-o", dir / "out", "--epochs", "5"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::vector<std::string> lines = Lines(outcome.err);
  ASSERT_FALSE(lines.empty());
  if (c.warning.empty()) {
    EXPECT_EQ(outcome.err.find("warning"), std::string::npos) << outcome.err;
  } else {
    EXPECT_EQ(lines.front(), "talvo: " + (dir / c.file) + c.warning);
  }
  EXPECT_NE(lines.back().find("training error"), std::string::npos) << outcome.err;
}

INSTANTIATE_TEST_SUITE_P(Data, TrainWarnings, testing::ValuesIn(kCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// --quiet: nothing on standard error, and the same network as without it,
// the model's own Train on the same rows.
TEST(TrainWarning, QuietSaysNothingAndTrainsTheSame) {
  TempDir dir;
  NewNetwork(dir / "net", 2, 1, 1, 3);
  WriteFile(dir / "xor.data", kSymmetricXor);
  talvo::Network expected = talvo::NetworkFromFile(dir / "net").net;
  talvo::TrainingOptions options;
  options.maxEpochs = 20;
  talvo::Train(expected, talvo::LoadData(dir / "xor.data", 2, 1), options);

  const TalvoOutcome quiet = RunTalvo(
      {"train", dir / "net", dir / "xor.data", "-o", dir / "quiet", "--epochs", "20", "--quiet"});
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
  const TalvoOutcome told =
      RunTalvo({"train", dir / "net", dir / "xor.data", "-o", dir / "told", "--epochs", "20"});
  ASSERT_EQ(told.status, 0) << told.err;
  EXPECT_NE(told.err.find("warning"), std::string::npos) << told.err;
  EXPECT_EQ(ReadFile(dir / "quiet"), talvo::NetworkFileText(expected));
  EXPECT_EQ(ReadFile(dir / "told"), talvo::NetworkFileText(expected));
}

// The warning follows the output layer: a logistic one of the layer form
// warns as today's networks do; tanh reaches -1 and 1, a linear output any
// value, and a scaled output its data's own range, so none of those warns.
TEST(TrainWarning, FollowsTheOutputLayersRange) {
  TempDir dir;
  WriteFile(dir / "xor.data", kSymmetricXor);
  const struct {
    std::vector<std::string> args;  // of talvo new
    bool scaled;                    // scaled by the data first
    bool warns;
  } cases[] = {
      {{"--layers", "2,3,1", "--hidden-activation", "tanh"}, false, true},
      {{"--layers", "2,3,1", "--output-activation", "tanh"}, false, false},
      {{"--layers", "2,3,1", "--output-activation", "linear"}, false, false},
      {{"--layers", "2,3,1"}, true, false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"new", "-o", dir / "net"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_EQ(RunTalvo(args).status, 0);
    if (c.scaled) {
      ASSERT_EQ(RunTalvo({"scale", dir / "net", dir / "xor.data"}).status, 0);
    }
    const TalvoOutcome outcome =
        RunTalvo({"train", dir / "net", dir / "xor.data", "-o", dir / "out", "--epochs", "5"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string warning = "talvo: " + (dir / "xor.data") +
                                ":3: warning: output 1 of row 1 is -1" + std::string(kTail);
    if (c.warns) {
      EXPECT_EQ(Lines(outcome.err).front(), warning) << args.back();
    } else {
      EXPECT_EQ(outcome.err.find("warning"), std::string::npos) << args.back() << outcome.err;
    }
  }
}

// Data on standard input: the warning names it, and no line, since it
// cannot be read again to find one.
TEST(TrainWarning, NamesStandardInput) {
  TempDir dir;
  NewNetwork(dir / "net", 2, 1, 1, 3);
  TalvoRun run;
  run.args = {"train", dir / "net", "-", "-o", dir / "out", "--epochs", "5"};
  run.input = kSymmetricXor;
  const TalvoOutcome outcome = RunTalvo(run);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(Lines(outcome.err).front(),
            "talvo: standard input: warning: output 1 of row 1 is -1" + std::string(kTail));
}

// A request refused before training gets its error alone, no warning
// before it.
TEST(TrainWarning, NoneBeforeAnError) {
  TempDir dir;
  NewNetwork(dir / "net", 2, 1, 1, 3);
  WriteFile(dir / "xor.data", kSymmetricXor);
  const std::string out = dir / "missing/out";
  const TalvoOutcome outcome = RunTalvo({"train", dir / "net", dir / "xor.data", "-o", out});
  EXPECT_EQ(outcome.status, 2);
  ASSERT_EQ(Lines(outcome.err).size(), 1u) << outcome.err;
  EXPECT_EQ(outcome.err.find("warning"), std::string::npos) << outcome.err;
  EXPECT_FALSE(FileExists(out));
}

}  // namespace
