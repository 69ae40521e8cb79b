// XOR learnt by every algorithm from the weights the generator gives a
// fresh process: each test runs in a process of its own (ctest runs each
// discovered test alone), so its network holds the process's first draws.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "talvo/training.h"

namespace {

struct XorCase {
  const char* name;
  talvo::TrainingAlgorithm algorithm;
  int64_t epochs;  // a generous limit: a few times what the algorithm needs
};

class Xor : public testing::TestWithParam<XorCase> {};

}  // namespace

TEST_P(Xor, IsLearntToTheTargetError) {
  FeedForwardNet net(2, 1, 1, 3);
  const talvo::DataSet xorRows{2, 1, 4, {0, 0, 0, 1, 1, 0, 1, 1}, {0, 1, 1, 0}};
  talvo::TrainingOptions options;
  options.algorithm = GetParam().algorithm;
  options.maxEpochs = GetParam().epochs;
  options.targetError = 0.001;
  const talvo::TrainingResult result = talvo::Train(net, xorRows, options);
  EXPECT_EQ(result.reason, talvo::StopReason::kTargetError) << "after " << result.epochs;
  EXPECT_LE(result.trainingError, 0.001);
  for (size_t r = 0; r < 4; ++r) {
    const std::vector<float> out =
        net.Evaluate({xorRows.inputs[2 * r], xorRows.inputs[2 * r + 1]});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_LT(std::fabs(out[0] - xorRows.outputs[r]), 0.1f) << "row " << r;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryAlgorithm, Xor,
    testing::Values(XorCase{"incremental", talvo::TrainingAlgorithm::kIncremental, 20000},
                    XorCase{"batch", talvo::TrainingAlgorithm::kBatch, 50000},
                    XorCase{"rprop", talvo::TrainingAlgorithm::kRprop, 1000}),
    [](const testing::TestParamInfo<XorCase>& info) { return std::string(info.param.name); });
