// Usage errors: exit status 2, a message on standard error that begins
// "talvo: " and names what is wrong, nothing on standard output, and no
// file touched. Also the help, which is not an error.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "talvo/activation.h"
#include "talvo_process.h"
#include "temp_dir.h"

namespace {

struct Case {
  const char* name;
  std::vector<std::string> args;  // NET and DATA stand for a good network and data file
  const char* mentions;           // a word the message must hold
};

// Names a case in test listings.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"NoSubcommand", {}, "subcommand"},
    {"UnknownSubcommand", {"fit", "NET", "DATA"}, "fit"},
    {"UnknownOption", {"train", "NET", "DATA", "--learning-rate", "0.5"}, "--learning-rate"},
    {"MissingArgument", {"train", "NET"}, "DATA"},
    {"MissingOptionValue", {"train", "NET", "DATA", "--epochs"}, "--epochs"},
    {"ExtraArgument", {"info", "NET", "DATA"}, "rows.data"},
    {"ConvertWithoutOut", {"convert", "NET"}, "OUT"},
    {"MissingRequiredOption", {"new", "--inputs", "2", "--outputs", "1", "--hidden-layers", "1"},
     "--width"},
    {"RateNotANumber", {"train", "NET", "DATA", "--rate", "fast"}, "--rate"},
    {"EpochsNotWhole", {"train", "NET", "DATA", "--epochs", "1.5"}, "--epochs"},
    {"EpochsNegative", {"train", "NET", "DATA", "--epochs", "-3"}, "--epochs"},
    {"SeedNegative", {"train", "NET", "DATA", "--seed", "-1"}, "--seed"},
    {"ThreadsNegative", {"train", "NET", "DATA", "--threads", "-2"}, "--threads"},
    {"PatienceNotANumber", {"train", "NET", "DATA", "--patience", "ten"}, "--patience"},
    {"TargetErrorNegative", {"train", "NET", "DATA", "--target-error", "-0.1"}, "--target-error"},
    {"ValidationOne", {"train", "NET", "DATA", "--validation", "1"}, "--validation"},
    {"UnknownAlgorithm", {"train", "NET", "DATA", "--algorithm", "adam"}, "adam"},
    {"AlgorithmByNumber", {"train", "NET", "DATA", "--algorithm", "2"}, "--algorithm"},
    {"InputsNegative",
     {"new", "--inputs", "-1", "--outputs", "1", "--hidden-layers", "1", "--width", "2"},
     "--inputs"},
    // The sizes read as the training options' whole numbers do, up to
    // INT32_MAX.
    {"WidthTooLarge",
     {"new", "--inputs", "1", "--outputs", "1", "--hidden-layers", "1", "--width", "3000000000"},
     "--width: must be a whole number from 0 to 2147483647, not 3000000000"},
    {"InputsNotWhole",
     {"new", "--inputs", "2.5", "--outputs", "1", "--hidden-layers", "1", "--width", "2"},
     "--inputs: '2.5' is not a whole number"},
    // 65536 x 65537 weights in the first layer alone, past INT32_MAX: the
    // model's refusal, in the user's words.
    {"NetworkTooLarge",
     {"new", "--inputs", "65536", "--outputs", "1", "--hidden-layers", "1", "--width", "65536"},
     "talvo: a network of these layers has more than 2147483647 weights, the most it may have"},
    // The layer form: --layers and its options, never mixed with the four
    // sizes; the activations offered are the table's, for hidden layers and
    // for the output layer each.
    {"LayersWithASize", {"new", "--layers", "2,3,1", "--width", "3"},
     "--width is one of the four sizes, which --layers replaces"},
    {"SeedWithoutLayers",
     {"new", "--inputs", "2", "--outputs", "1", "--hidden-layers", "1", "--width", "2", "--seed",
      "3"},
     "--seed needs --layers"},
    {"ActivationWithoutLayers",
     {"new", "--inputs", "2", "--outputs", "1", "--hidden-layers", "1", "--width", "2",
      "--output-activation", "tanh"},
     "--output-activation needs --layers"},
    {"NeitherForm", {"new"}, "--inputs is required (or --layers"},
    {"UnknownActivation", {"new", "--layers", "2,3,1", "--hidden-activation", "sigmoid"},
     "--hidden-activation: 'sigmoid' is not an activation of hidden layers: logistic, tanh, "
     "linear, relu or leaky-relu"},
    {"SoftmaxHidden", {"new", "--layers", "2,3,1", "--hidden-activation", "softmax"},
     "'softmax' is not an activation of hidden layers"},
    {"ReluOutput", {"new", "--layers", "2,3,1", "--output-activation", "relu"},
     "--output-activation: 'relu' is not an activation of the output layer: logistic, tanh, "
     "linear or softmax"},
    // An activation files may hold but new does not offer.
    {"StepwiseNotOffered", {"new", "--layers", "2,3,1", "--hidden-activation", "stepwise"},
     "'stepwise' is not an activation of hidden layers"},
    {"ActivationInOtherCase", {"new", "--layers", "2,3,1", "--hidden-activation", "Tanh"},
     "'Tanh' is not an activation"},
    {"LayersAlone", {"new", "--layers", "2"}, "--layers: '2' has no layer"},
    {"LayersZeroWidth", {"new", "--layers", "2,3,0,1"}, "--layers: layer 1 has no neurons"},
    {"LayersNotWhole", {"new", "--layers", "2,x,1"}, "--layers: 'x' is not a whole number"},
    {"LayersEmptyItem", {"new", "--layers", "2,,1"}, "--layers: '' is not a whole number"},
    {"LayersTrailingComma", {"new", "--layers", "2,3,"}, "--layers: '' is not a whole number"},
    {"LayersNegative", {"new", "--layers", "2,-3,1"}, "--layers"},
    {"LayersWidthTooLarge", {"new", "--layers", "1,3000000000"},
     "--layers: must be a whole number from 0 to 2147483647, not 3000000000"},
    {"LayersSeedNegative", {"new", "--layers", "2,3,1", "--seed", "-1"}, "--seed"},
    {"LayersSeedBeyondUint64", {"new", "--layers", "2,3,1", "--seed", "18446744073709551616"},
     "--seed: must be a whole number from 0 to 18446744073709551615"},
    // 65536 x 65537 weights in the first layer: the model's refusal.
    {"LayersTooLarge", {"new", "--layers", "65536,65536,1"}, "2147483647"},
    {"ScaleWithoutData", {"scale", "NET"}, "DATA"},
    // A finite float text whose value is beyond every float: the model
    // refuses a rate that is not finite.
    {"RateOverflows", {"train", "NET", "DATA", "--rate", "1e39"}, "rate"},
    // The model's option table says what is wrong, in the same words as
    // Python and the lab; a whole number beyond its type is refused, not
    // clamped to INT64_MAX.
    {"TargetErrorNan", {"train", "NET", "DATA", "--target-error", "nan"},
     "--target-error: 'nan' is not a number"},
    {"EpochsBeyondInt64", {"train", "NET", "DATA", "--epochs", "10000000000000000000000"},
     "--epochs: must be a whole number from 0 to 9223372036854775807, not "
     "10000000000000000000000"},
    {"RateNegative", {"train", "NET", "DATA", "--rate", "-0.5"},
     "--rate: must be a finite number, at least 0, not -0.5"},
    {"SeedBeyondUint64", {"train", "NET", "DATA", "--seed", "18446744073709551616"},
     "--seed: must be a whole number from 0 to 18446744073709551615"},
    {"ShuffleNeitherTrueNorFalse", {"train", "NET", "DATA", "--shuffle=maybe"},
     "--shuffle: 'maybe' is neither true nor false"},
    // DATA has one row: floor(1 x 0.5) holds out none.
    {"ValidationHoldsOutNoRow", {"train", "NET", "DATA", "--validation", "0.5"},
     "rows.data: the validation share 0.5 holds out no row: 1 row times 0.5, rounded down, is 0"},
};

class UsageErrors : public testing::TestWithParam<Case> {};

TEST_P(UsageErrors, ExitWithStatusTwoAndSayWhatIsWrong) {
  TempDir dir;
  NewNetwork(dir / "net", 2, 1, 1, 2);
  WriteFile(dir / "rows.data", "1 2 1\n0 1\n1\n");
  const std::string network = ReadFile(dir / "net");
  std::vector<std::string> args;
  for (const std::string& a : GetParam().args) {
    args.push_back(a == "NET" ? dir / "net" : a == "DATA" ? dir / "rows.data" : a);
  }
  const TalvoOutcome outcome = RunTalvo(args);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err.rfind("talvo: ", 0), 0u) << outcome.err;
  EXPECT_NE(outcome.err.find(GetParam().mentions), std::string::npos) << outcome.err;
  EXPECT_EQ(ReadFile(dir / "net"), network);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"net", "rows.data"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, UsageErrors, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// The help goes to standard output with status 0: the top level lists every
// subcommand and the exit statuses, each subcommand's its options.
TEST(Help, ListsTheSubcommandsTheirOptionsAndTheExitStatuses) {
  const TalvoOutcome top = RunTalvo({"--help"});
  EXPECT_EQ(top.status, 0);
  EXPECT_EQ(top.err, "");
  for (const char* word :
       {"new", "train", "run", "test", "info", "convert", "scale", "Exit status:",
        "TALVO_KERNEL"}) {
    EXPECT_NE(top.out.find(word), std::string::npos) << word;
  }
  const std::vector<std::pair<std::string, std::vector<std::string>>> options{
      {"new",
       {"--inputs", "--outputs", "--hidden-layers", "--width", "--output", "--layers",
        "--hidden-activation", "--output-activation", "--seed"}},
      {"train",
       {"NET", "DATA", "--output", "--algorithm", "--rate", "--momentum", "--epochs",
        "--target-error", "--validation", "--patience", "--shuffle", "--seed", "--threads",
        "--quiet"}},
      {"run", {"NET", "INPUTS"}},
      {"test", {"NET", "DATA"}},
      {"info", {"NET"}},
      {"convert", {"IN", "OUT", "FANN_FLO_2.1", "FANN_SIGMOID", "0.5"}},
      {"scale", {"NET", "DATA", "--output"}}};
  for (const auto& [subcommand, names] : options) {
    const TalvoOutcome help = RunTalvo({subcommand, "--help"});
    EXPECT_EQ(help.status, 0) << subcommand;
    for (const std::string& name : names) {
      EXPECT_NE(help.out.find(name), std::string::npos) << subcommand << " " << name;
    }
  }
}

// new's help lists every activation it offers, by the table's name and
// with the table's line of help, and no other.
TEST(Help, NewListsTheOfferedActivationsFromTheTable) {
  const TalvoOutcome help = RunTalvo({"new", "--help"});
  ASSERT_EQ(help.status, 0) << help.err;
  for (const talvo::ActivationInfo& info : talvo::Activations()) {
    const bool offered = info.offeredHidden || info.offeredOutput;
    EXPECT_EQ(help.out.find(info.help) != std::string::npos, offered) << info.name;
    if (offered) {
      EXPECT_NE(help.out.find(std::string("  ") + info.name + " "), std::string::npos) << info.name;
    }
  }
  EXPECT_NE(help.out.find(std::string(talvo::OfferedActivationsText(false))), std::string::npos);
  EXPECT_NE(help.out.find(std::string(talvo::OfferedActivationsText(true))), std::string::npos);
}

}  // namespace
