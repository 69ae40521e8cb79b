// talvo train: the options reach the model's Train as the user wrote them,
// the trained network goes to OUT (NET by default), and the summary says
// why training stopped and the final errors. The expected network is the
// model's own Train run here on the same file, data and options.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "talvo/feed_forward_net.h"
#include "talvo/files.h"
#include "talvo/network.h"
#include "talvo/network_files.h"
#include "talvo/training.h"
#include "talvo_process.h"
#include "temp_dir.h"
#include "test_data.h"

namespace {

std::string Shortest(double value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

struct Case {
  const char* name;
  std::vector<std::string> args;  // the options after NET DATA
  talvo::TrainingOptions options;  // what they ask for
  bool xor_;                       // XOR's rows, else 60 random ones
  talvo::StopReason reason;        // why training should stop
};

// Names a case in test listings.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

talvo::TrainingOptions With(void (*set)(talvo::TrainingOptions&)) {
  talvo::TrainingOptions options;
  set(options);
  return options;
}

const Case kCases[] = {
    {"Defaults", {"--epochs", "60"}, With([](auto& o) { o.maxEpochs = 60; }), false,
     talvo::StopReason::kMaxEpochs},
    {"Incremental",
     {"--algorithm", "incremental", "--rate", "0.3", "--momentum", "0.5", "--epochs", "40"},
     With([](auto& o) {
       o.algorithm = talvo::TrainingAlgorithm::kIncremental;
       o.rate = 0.3f;
       o.momentum = 0.5f;
       o.maxEpochs = 40;
     }),
     false, talvo::StopReason::kMaxEpochs},
    {"BatchShuffledOnTwoThreads",
     {"--algorithm", "batch", "--rate", "1.5", "--epochs", "30", "--shuffle", "--seed", "7",
      "--threads", "2"},
     With([](auto& o) {
       o.algorithm = talvo::TrainingAlgorithm::kBatch;
       o.rate = 1.5f;
       o.maxEpochs = 30;
       o.shuffle = true;
       o.seed = 7;
       o.threads = 2;
     }),
     false, talvo::StopReason::kMaxEpochs},
    {"TargetError", {"--target-error", "0.001"}, With([](auto& o) { o.targetError = 0.001; }), true,
     talvo::StopReason::kTargetError},
    {"EarlyStop",
     {"--validation", "0.25", "--patience", "3", "--epochs", "500"},
     With([](auto& o) {
       o.validationFraction = 0.25;
       o.patience = 3;
       o.maxEpochs = 500;
     }),
     false, talvo::StopReason::kEarlyStop},
    // A flag turned off again, and a number written with its '+'.
    {"ShuffleTurnedOff",
     {"--algorithm", "incremental", "--shuffle", "--shuffle=false", "--rate", "+0.3", "--epochs",
      "20"},
     With([](auto& o) {
       o.algorithm = talvo::TrainingAlgorithm::kIncremental;
       o.rate = 0.3f;
       o.maxEpochs = 20;
     }),
     false, talvo::StopReason::kMaxEpochs},
    {"NoEpochs", {"--epochs", "0"}, With([](auto& o) { o.maxEpochs = 0; }), false,
     talvo::StopReason::kMaxEpochs},
};

class TrainCases : public testing::TestWithParam<Case> {};

TEST_P(TrainCases, WritesWhatTheModelsTrainGivesAndSaysWhy) {
  const Case& c = GetParam();
  TempDir dir;
  NewNetwork(dir / "net", 2, 1, 1, 4);
  const std::string original = ReadFile(dir / "net");
  const talvo::DataSet data = c.xor_ ? XorData() : RandomData(2, 1, 60, 9);
  talvo::SaveData(data, dir / "rows.data", talvo::DataFormat::kFann);

  talvo::Network expected = talvo::NetworkFromFile(dir / "net").net;
  const talvo::TrainingResult result = talvo::Train(expected, data, c.options);
  ASSERT_EQ(result.reason, c.reason) << "the case does not test what it says";

  std::vector<std::string> args{"train", dir / "net", dir / "rows.data", "-o", dir / "out"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const TalvoOutcome outcome = RunTalvo(args);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(ReadFile(dir / "out"), talvo::NetworkFileText(expected));
  EXPECT_EQ(ReadFile(dir / "net"), original) << "-o must leave NET alone";

  std::string summary = std::string(talvo::StopReasonText(result.reason)) + " after " +
                        std::to_string(result.epochs) +
                        (result.epochs == 1 ? " epoch" : " epochs") + "\ntraining error " +
                        (std::isnan(result.trainingError) ? "nan" : Shortest(result.trainingError));
  if (!std::isnan(result.validationError)) {
    summary += ", validation error " + Shortest(result.validationError);
  }
  summary += "\n";
  ASSERT_GE(outcome.err.size(), summary.size()) << outcome.err;
  EXPECT_EQ(outcome.err.substr(outcome.err.size() - summary.size()), summary);
}

INSTANTIATE_TEST_SUITE_P(Options, TrainCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Without -o the trained network replaces NET, and nothing else is left in
// its directory.
TEST(Train, WritesOverNetWithoutMinusO) {
  TempDir dir;
  NewNetwork(dir / "net", 2, 1, 1, 3);
  talvo::SaveData(XorData(), dir / "xor.data", talvo::DataFormat::kFann);
  talvo::Network expected = talvo::NetworkFromFile(dir / "net").net;
  talvo::TrainingOptions options;
  options.maxEpochs = 25;
  talvo::Train(expected, XorData(), options);

  const TalvoOutcome outcome =
      RunTalvo({"train", dir / "net", dir / "xor.data", "--epochs", "25", "--quiet"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(ReadFile(dir / "net"), talvo::NetworkFileText(expected));
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"net", "xor.data"}));
}

// CSV data: the network says how the fields split (2 inputs, then 1 output).
TEST(Train, ReadsCsvDataByTheNetworksCounts) {
  TempDir dir;
  NewNetwork(dir / "net", 2, 1, 1, 3);
  WriteFile(dir / "xor.csv", "a,b,a xor b\n0,0,0\n0,1,1\n1,0,1\n1,1,0\n");
  talvo::Network expected = talvo::NetworkFromFile(dir / "net").net;
  talvo::TrainingOptions options;
  options.maxEpochs = 25;
  talvo::Train(expected, XorData(), options);

  const TalvoOutcome outcome = RunTalvo(
      {"train", dir / "net", dir / "xor.csv", "-o", dir / "out", "--epochs", "25", "--quiet"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(ReadFile(dir / "out"), talvo::NetworkFileText(expected));
}

// Networks of the layer form, scaled and not, train as the model's Train
// trains them, and keep their layers and scaling in OUT.
TEST(Train, TrainsLayerFormsKeepingTheirScaling) {
  TempDir dir;
  const talvo::DataSet data = RandomData(2, 1, 40, 3);
  talvo::SaveData(data, dir / "rows.data", talvo::DataFormat::kFann);
  ASSERT_EQ(RunTalvo({"new", "--layers", "2,6,4,1", "--hidden-activation", "tanh",
                      "--output-activation", "linear", "--seed", "5", "-o", dir / "plain.net"})
                .status,
            0);
  ASSERT_EQ(RunTalvo({"scale", dir / "plain.net", dir / "rows.data", "-o", dir / "scaled.net"})
                .status,
            0);
  for (const char* file : {"plain.net", "scaled.net"}) {
    talvo::Network expected = talvo::NetworkFromFile(dir / file).net;
    const talvo::Scaling scaling = expected.GetScaling();
    talvo::TrainingOptions options;
    options.maxEpochs = 30;
    talvo::Train(expected, data, options);
    const TalvoOutcome outcome = RunTalvo({"train", dir / file, dir / "rows.data", "-o",
                                           dir / "out", "--epochs", "30", "--quiet"});
    ASSERT_EQ(outcome.status, 0) << file << ": " << outcome.err;
    EXPECT_EQ(ReadFile(dir / "out"), talvo::NetworkFileText(expected)) << file;
    const talvo::Network trained = talvo::NetworkFromFile(dir / "out").net;
    EXPECT_EQ(trained.GetScaling(), scaling) << file;
    EXPECT_NE(trained.Weights(), talvo::NetworkFromFile(dir / file).net.Weights()) << file;
  }
}

struct RefusedData {
  const char* name;
  const char* text;        // the FANN data
  const char* validation;  // --validation
  const char* message;     // after "talvo: DATA: "
};

void PrintTo(const RefusedData& c, std::ostream* os) { *os << c.name; }

// Data that training refuses: the message names DATA as given, the status
// is 2, NET is as it was and no OUT is written. XOR's four rows times 0.2
// is 0.8, rounded down to no row held out.
const RefusedData kRefusedData[] = {
    {"NoRows", "0 2 1\n", "0", "the data has no rows to train on"},
    {"ShareHoldsOutNoRow", "4 2 1\n0 0\n0\n0 1\n1\n1 0\n1\n1 1\n0\n", "0.2",
     "the validation share 0.2 holds out no row: 4 rows times 0.2, rounded down, is 0"},
};

class TrainRefuses : public testing::TestWithParam<RefusedData> {};

TEST_P(TrainRefuses, DataItCannotTrainOnNamingTheFile) {
  const RefusedData& c = GetParam();
  TempDir dir;
  NewNetwork(dir / "net", 2, 1, 1, 3);
  const std::string network = ReadFile(dir / "net");
  WriteFile(dir / "rows.data", c.text);
  const TalvoOutcome outcome = RunTalvo({"train", dir / "net", dir / "rows.data", "-o",
                                         dir / "out", "--validation", c.validation});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err, "talvo: " + (dir / "rows.data") + ": " + c.message + "\n");
  EXPECT_EQ(ReadFile(dir / "net"), network);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"net", "rows.data"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, TrainRefuses, testing::ValuesIn(kRefusedData),
                         [](const testing::TestParamInfo<RefusedData>& info) {
                           return info.param.name;
                         });

}  // namespace
