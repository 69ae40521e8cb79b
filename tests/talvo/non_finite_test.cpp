// talvo train on a value that becomes infinite: exit status 1, where it
// began, and OUT never written (an existing one left as it was).
//
// The case, worked out by hand: a network of 2 inputs and 1 output with no
// hidden layer and every weight 0, and two rows, (0, 0) -> 0.5 and
// (100, 0) -> 1. Its output is Logistic(0) = 0.5 for both. Row 0's error is
// 0, so its slopes are 0. Row 1's error is 0.5 and its delta
// 0.5 * (1 - 0.5) * 0.5 = 0.125, so the slope of weight 0 (input 100) is
// 12.5. With --rate 3e38:
//   incremental: after row 1, weight 0 changes by 3e38 * 12.5, beyond the
//     largest float: infinite in epoch 1, row 1;
//   batch: the summed slope 12.5 times float(3e38 / 2 rows) is beyond it
//     too, when the weights change at the end of epoch 1 (row -1).
// Weight 1 reads input 0 and the bias weight's slope is -0.125, both of
// whose changes stay finite, so weight 0 of neuron 0 of layer 0 is the
// first weight to become infinite.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "talvo/feed_forward_net.h"
#include "talvo/files.h"
#include "talvo/network_files.h"
#include "talvo/training.h"
#include "talvo_process.h"
#include "temp_dir.h"

namespace {

struct Case {
  const char* name;
  const char* algorithm;
  const char* origin;  // as the message gives it
};

// Names a case in test listings.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Where OUT points.
enum class Output { kNew, kExisting, kNet };

const char* OutputName(Output o) {
  static const char* const kNames[] = {"ToANewOut", "ToAnExistingOut", "ToNet"};
  return kNames[static_cast<int>(o)];
}

void PrintTo(Output o, std::ostream* os) { *os << OutputName(o); }

class NonFinite : public testing::TestWithParam<std::tuple<Case, Output>> {};

// A network of one neuron with zero weights as `net`, and two rows as
// `rows.data`, the second of which overflows a weight at rate 3e38.
void WriteZeroNetworkAndRows(TempDir& dir) {
  NewNetwork(dir / "net", 2, 1, 0, 0);
  talvo::Network zero = talvo::NetworkFromFile(dir / "net").net;
  ASSERT_TRUE(zero.ImportWeights(std::vector<float>(3, 0.0f)));
  talvo::SaveNetworkFile(zero, dir / "net");
  WriteFile(dir / "rows.data", "2 2 1\n0 0\n0.5\n100 0\n1\n");
}

TEST_P(NonFinite, ExitsWithStatusOneSayingWhereWithoutWritingOut) {
  const auto& [c, output] = GetParam();
  TempDir dir;
  WriteZeroNetworkAndRows(dir);
  WriteFile(dir / "out", "an earlier OUT\n");

  std::vector<std::string> args{"train", dir / "net", dir / "rows.data", "--algorithm",
                                c.algorithm, "--rate", "3e38", "--epochs", "5"};
  if (output == Output::kNew) args.insert(args.end(), {"-o", dir / "new"});
  if (output == Output::kExisting) args.insert(args.end(), {"-o", dir / "out"});
  const std::string net = ReadFile(dir / "net");
  const TalvoOutcome outcome = RunTalvo(args);

  EXPECT_EQ(outcome.status, 1) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_NE(outcome.err.find(std::string("talvo: ") +
                             talvo::StopReasonText(talvo::StopReason::kNonFinite)),
            std::string::npos)
      << outcome.err;
  EXPECT_NE(outcome.err.find(c.origin), std::string::npos) << outcome.err;
  EXPECT_EQ(ReadFile(dir / "net"), net);
  EXPECT_EQ(ReadFile(dir / "out"), "an earlier OUT\n");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"net", "out", "rows.data"}));
}

const Case kCases[] = {
    {"Incremental", "incremental", "the weight in epoch 1, row 1, layer 0, neuron 0, weight 0"},
    {"Batch", "batch",
     "the weight in epoch 1, row -1, layer 0, neuron 0, weight 0 (at the end of the epoch)"},
};

std::string CaseName(const testing::TestParamInfo<std::tuple<Case, Output>>& info) {
  return std::string(std::get<0>(info.param).name) + OutputName(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Cases, NonFinite,
                         testing::Combine(testing::ValuesIn(kCases),
                                          testing::Values(Output::kNew, Output::kExisting,
                                                          Output::kNet)),
                         CaseName);

// --quiet hides progress, not errors: the non-finite stop is still told.
TEST(NonFiniteQuiet, StillSaysWhy) {
  TempDir dir;
  WriteZeroNetworkAndRows(dir);
  const TalvoOutcome outcome = RunTalvo({"train", dir / "net", dir / "rows.data", "--algorithm",
                                         "incremental", "--rate", "3e38", "--quiet"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err.rfind("talvo: ", 0), 0u) << outcome.err;
}

}  // namespace
