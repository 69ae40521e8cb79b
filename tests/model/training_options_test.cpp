// The table of training options: reading each kind of value from text and
// from a double, the messages for what is refused, the defaults and the
// help it gives, and the refusal of a validation share that holds out no
// row where training meets the data.
#include "talvo/training_options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "talvo/number_text.h"
#include "talvo/training.h"

namespace {

using talvo::OptionCheck;
using talvo::TrainingOptions;

const talvo::OptionInfo& Named(const char* name) {
  const talvo::OptionInfo* option = talvo::TrainingOptionNamed(name);
  if (option == nullptr) throw std::logic_error(std::string("no option ") + name);
  return *option;
}

struct TextCase {
  const char* name;
  const char* option;
  const char* text;
  OptionCheck::Status status;
  const char* message;  // "" when taken
  const char* stored;   // OptionValueText afterwards (unchanged when refused)
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// The ranges' bounds: INT64_MAX, UINT64_MAX and INT32_MAX, the types of
// the epoch limit, the seed and the thread count. Reals are rounded once
// to the field's type: "0.1" as a float prints back as "0.1" (to_chars'
// shortest float), 1e-50 is below the smallest float subnormal (1.4e-45)
// and becomes 0, 1e39 is above the largest float (3.4e38).
const TextCase kTextCases[] = {
    {"RatePlain", "rate", "0.1", OptionCheck::kOk, "", "0.1"},
    {"RatePlus", "rate", "+0.25", OptionCheck::kOk, "", "0.25"},
    {"RateZero", "rate", "0", OptionCheck::kOk, "", "0"},
    {"RateTiny", "rate", "1e-50", OptionCheck::kOk, "", "0"},
    {"RateNegative", "rate", "-0.5", OptionCheck::kBelowRange,
     "must be a finite number, at least 0, not -0.5", "0.7"},
    {"RateBeyondFloat", "rate", "1e39", OptionCheck::kAboveRange,
     "must be a finite number, at least 0, not 1e39", "0.7"},
    {"RateInfinite", "rate", "inf", OptionCheck::kAboveRange,
     "must be a finite number, at least 0, not inf", "0.7"},
    {"RateWord", "rate", "fast", OptionCheck::kNotAValue, "'fast' is not a number", "0.7"},
    {"RateTwoSigns", "rate", "+-1", OptionCheck::kNotAValue, "'+-1' is not a number", "0.7"},
    {"RateTrailing", "rate", "0.5x", OptionCheck::kNotAValue, "'0.5x' is not a number", "0.7"},
    {"RateEmpty", "rate", "", OptionCheck::kNotAValue, "'' is not a number", "0.7"},
    {"MomentumNegative", "momentum", "-0.9", OptionCheck::kOk, "", "-0.9"},
    {"MomentumNan", "momentum", "nan", OptionCheck::kNotAValue, "'nan' is not a number", "0"},
    {"TargetNan", "target-error", "nan", OptionCheck::kNotAValue, "'nan' is not a number", "0"},
    {"TargetInfinite", "target-error", "inf", OptionCheck::kOk, "", "inf"},
    {"TargetNegative", "target-error", "-0.1", OptionCheck::kBelowRange,
     "must be a number, at least 0, not -0.1", "0"},
    {"ShareBelowOne", "validation", "0.999", OptionCheck::kOk, "", "0.999"},
    {"ShareOne", "validation", "1", OptionCheck::kAboveRange,
     "must be a number, at least 0 and below 1, not 1", "0"},
    {"EpochsLargest", "epochs", "9223372036854775807", OptionCheck::kOk, "",
     "9223372036854775807"},
    {"EpochsBeyondInt64", "epochs", "9223372036854775808", OptionCheck::kAboveRange,
     "must be a whole number from 0 to 9223372036854775807, not 9223372036854775808", "1000"},
    {"EpochsHuge", "epochs", "10000000000000000000000", OptionCheck::kAboveRange,
     "must be a whole number from 0 to 9223372036854775807, not 10000000000000000000000", "1000"},
    {"EpochsNegative", "epochs", "-3", OptionCheck::kBelowRange,
     "must be a whole number from 0 to 9223372036854775807, not -3", "1000"},
    {"EpochsMinusZero", "epochs", "-0", OptionCheck::kOk, "", "0"},
    {"EpochsFraction", "epochs", "1.5", OptionCheck::kNotAValue, "'1.5' is not a whole number",
     "1000"},
    {"EpochsExponent", "epochs", "1e3", OptionCheck::kNotAValue, "'1e3' is not a whole number",
     "1000"},
    {"SeedLargest", "seed", "18446744073709551615", OptionCheck::kOk, "", "18446744073709551615"},
    {"SeedBeyond", "seed", "18446744073709551616", OptionCheck::kAboveRange,
     "must be a whole number from 0 to 18446744073709551615, not 18446744073709551616", "0"},
    {"SeedNegative", "seed", "-1", OptionCheck::kBelowRange,
     "must be a whole number from 0 to 18446744073709551615, not -1", "0"},
    {"ThreadsBeyondInt32", "threads", "2147483648", OptionCheck::kAboveRange,
     "must be a whole number from 0 to 2147483647, not 2147483648", "0"},
    {"AlgorithmByName", "algorithm", "batch", OptionCheck::kOk, "", "batch"},
    {"AlgorithmByNumber", "algorithm", "1", OptionCheck::kNotAValue,
     "'1' is not incremental, batch or rprop", "rprop"},
    {"AlgorithmCase", "algorithm", "Batch", OptionCheck::kNotAValue,
     "'Batch' is not incremental, batch or rprop", "rprop"},
    {"FlagOn", "shuffle", "on", OptionCheck::kOk, "", "on"},
    {"FlagOther", "shuffle", "yes", OptionCheck::kNotAValue, "'yes' is not on or off", "off"},
};

class OptionText : public testing::TestWithParam<TextCase> {};

TEST_P(OptionText, IsTakenOrRefusedWithItsMessage) {
  const TextCase& c = GetParam();
  const talvo::OptionInfo& option = Named(c.option);
  TrainingOptions options;
  const OptionCheck check = talvo::SetOption(options, option, c.text);
  EXPECT_EQ(check.status, c.status);
  EXPECT_EQ(check.message, c.message);
  EXPECT_EQ(talvo::OptionValueText(options, option), c.stored);
  EXPECT_EQ(talvo::CheckOption(options, option).ok(), true) << "the stored value is in range";
}

INSTANTIATE_TEST_SUITE_P(Cases, OptionText, testing::ValuesIn(kTextCases),
                         [](const testing::TestParamInfo<TextCase>& info) {
                           return info.param.name;
                         });

// A program's own counts read as the whole-number options do, up to the
// largest it gives.
TEST(WholeNumber, ReadsUpToTheLargestGiven) {
  uint64_t value = 99;
  EXPECT_TRUE(talvo::ReadWholeNumber("+7", 7, value).ok());
  EXPECT_EQ(value, 7u);
  const OptionCheck above = talvo::ReadWholeNumber("8", 7, value);
  EXPECT_EQ(above.status, OptionCheck::kAboveRange);
  EXPECT_EQ(above.message, "must be a whole number from 0 to 7, not 8");
  EXPECT_EQ(talvo::ReadWholeNumber("-1", 7, value).status, OptionCheck::kBelowRange);
  EXPECT_EQ(talvo::ReadWholeNumber(" 1", 7, value).message, "' 1' is not a whole number");
  EXPECT_EQ(value, 7u) << "a refusal leaves the value";
}

// A double is rounded once to the field's type, as a C++ cast rounds it,
// then checked; 1e300 overflows a float but is finite as a double.
TEST(OptionNumber, IsRoundedToTheFieldsTypeThenChecked) {
  TrainingOptions options;
  const double third = 1.0 / 3.0;
  EXPECT_TRUE(talvo::SetOption(options, Named("rate"), third).ok());
  EXPECT_EQ(options.rate, static_cast<float>(third));
  EXPECT_TRUE(talvo::SetOption(options, Named("target-error"), third).ok());
  EXPECT_EQ(options.targetError, third);

  const OptionCheck huge = talvo::SetOption(options, Named("rate"), 1e300);
  EXPECT_EQ(huge.status, OptionCheck::kAboveRange);
  EXPECT_EQ(huge.message, "must be a finite number, at least 0, not 1e+300");
  const OptionCheck nan =
      talvo::SetOption(options, Named("validation"), std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(nan.message, "'nan' is not a number");
  EXPECT_EQ(options.rate, static_cast<float>(third)) << "a refusal changes nothing";
  EXPECT_FALSE(talvo::SetOption(options, Named("epochs"), 3.0).ok())
      << "a whole option's value comes as text";
}

// Every value a default TrainingOptions holds, as the table writes it,
// reads back as that value: the defaults help shows are the model's.
TEST(OptionTable, DefaultsReadBackAndNamesAreUnique) {
  std::set<std::string> names;
  const TrainingOptions defaults;
  for (const talvo::OptionInfo& option : talvo::TrainingOptionTable()) {
    EXPECT_TRUE(names.insert(option.name).second) << option.name;
    EXPECT_EQ(talvo::TrainingOptionNamed(option.name), &option);
    EXPECT_NE(std::string(option.help), "") << option.name;
    TrainingOptions read;
    read.algorithm = talvo::TrainingAlgorithm::kBatch;
    read.rate = read.momentum = 0.25f;
    read.maxEpochs = read.patience = 3;
    read.seed = 9;
    EXPECT_TRUE(talvo::SetOption(read, option, talvo::DefaultText(option)).ok()) << option.name;
    EXPECT_EQ(talvo::OptionValueText(read, option), talvo::OptionValueText(defaults, option));
  }
  EXPECT_EQ(talvo::DefaultText(Named("rate")), "0.7");
  EXPECT_EQ(talvo::HelpText(Named("rate")), Named("rate").help);
  EXPECT_EQ(talvo::HelpText(Named("algorithm")),
            "The training algorithm:\n"
            "incremental: weights change after every row (rate, momentum);\n"
            "batch: after every epoch, by the summed slopes (rate);\n"
            "rprop: iRPROP-, after every epoch, by steps of their own.");
  EXPECT_EQ(talvo::DefaultText(Named("algorithm")), "rprop");
  EXPECT_EQ(talvo::TrainingOptionNamed("target_error"), nullptr);
}

TEST(AlgorithmNames, ReadBackEveryAlgorithmAndNothingElse) {
  int count = 0;
  for (const talvo::AlgorithmInfo& a : talvo::TrainingAlgorithms()) {
    EXPECT_EQ(talvo::AlgorithmNamed(a.name), a.algorithm);
    EXPECT_STREQ(talvo::AlgorithmName(a.algorithm), a.name);
    ++count;
  }
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(talvo::AlgorithmNamed("rprop ").has_value());
  EXPECT_FALSE(talvo::AlgorithmNamed("").has_value());
}

// What Train refuses about options is what the table refuses, named.
TEST(OptionTable, TrainRefusesWhatTheTableRefusesNamingTheOption) {
  TrainingOptions options;
  options.targetError = std::numeric_limits<double>::quiet_NaN();
  try {
    talvo::RequireValidTrainingOptions(options);
    ADD_FAILURE() << "a NaN target error was taken";
  } catch (const std::invalid_argument& refusal) {
    EXPECT_STREQ(refusal.what(), "target-error: 'nan' is not a number");
  }
}

// A data set of `rows` rows of one input and one output, all 0.5.
talvo::DataSet Rows(std::size_t rows) {
  return talvo::DataSet{1, 1, rows, std::vector<float>(rows, 0.5f),
                        std::vector<float>(rows, 0.5f)};
}

struct SplitCase {
  std::size_t rows;
  double share;
  const char* refusal;  // nullptr when training runs
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.rows << " x " << c.share; }

// The rows held out are floor(rows x share): 4 x 0.2 = 0.8 holds out none,
// 5 x 0.2 = 1 holds out one; no rows at all leave none to train on.
const SplitCase kSplitCases[] = {
    {4, 0.2, "the validation share 0.2 holds out no row: 4 rows times 0.2, rounded down, is 0"},
    {1, 0.5, "the validation share 0.5 holds out no row: 1 row times 0.5, rounded down, is 0"},
    {5, 0.2, nullptr},
    {4, 0.0, nullptr},
    {0, 0.0, "the data has no rows to train on"},
};

class ValidationSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(ValidationSplit, HoldsOutARowOrIsRefusedNamingTheRows) {
  const SplitCase& c = GetParam();
  FeedForwardNet net(1, 1, 0, 0);
  const std::vector<float> before = net.ExportWeights();
  TrainingOptions options;
  options.maxEpochs = 1;
  options.validationFraction = c.share;
  const talvo::DataSet data = Rows(c.rows);
  if (c.refusal == nullptr) {
    EXPECT_EQ(talvo::Train(net, data, options).epochs, 1);
    return;
  }
  try {
    talvo::Train(net, data, options);
    ADD_FAILURE() << "training ran";
  } catch (const std::invalid_argument& refusal) {
    EXPECT_STREQ(refusal.what(), c.refusal);
  }
  EXPECT_EQ(net.ExportWeights(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, ValidationSplit, testing::ValuesIn(kSplitCases));

// The number text: the shortest that reads back, every NaN "nan".
TEST(NumberText, IsTheShortestThatReadsBack) {
  EXPECT_EQ(talvo::ShortestText(0.7f), "0.7");
  EXPECT_EQ(talvo::ShortestText(0.7), "0.7");
  EXPECT_EQ(talvo::ShortestText(static_cast<double>(0.7f)), "0.699999988079071");
  EXPECT_EQ(talvo::ShortestText(-0.0f), "-0");
  EXPECT_EQ(talvo::ShortestText(std::numeric_limits<float>::denorm_min()), "1e-45");
  EXPECT_EQ(talvo::ShortestText(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(talvo::ShortestText(-std::numeric_limits<float>::quiet_NaN()), "nan");
  EXPECT_EQ(talvo::ShortestText(std::numeric_limits<double>::lowest()), "-1.7976931348623157e+308");
}

}  // namespace
