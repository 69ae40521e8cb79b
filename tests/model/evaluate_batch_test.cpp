// FeedForwardNet::EvaluateBatch: every row what Evaluate gives it, on every
// kernel, split over threads or not.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "reference_net.h"
#include "talvo/feed_forward_net.h"

class BatchKernels : public Kernels {};

// Enough rows for several threads; rows of the wrong length in between.
TEST_P(BatchKernels, BatchRowsMatchTheReference) {
  std::mt19937 rng(3);
  ReferenceValues values(rng, 2.0f, 0.02);
  const talvo::NetworkShape s{30, 7, 2, 33};
  FeedForwardNet net(s.inputs, s.outputs, s.hidden, s.width);
  const std::vector<float> weights = values.Array(static_cast<size_t>(net.CountWeights()));
  ASSERT_TRUE(net.ImportWeights(weights));
  std::vector<std::vector<float>> rows;
  for (int r = 0; r < 300; ++r) {
    const size_t length = r % 50 == 7 ? r % 3 * 31 : 30;  // 0, 31 or 62 when wrong
    rows.push_back(values.Array(length));
  }
  const std::vector<std::vector<float>> out = net.EvaluateBatch(rows);
  ASSERT_EQ(out.size(), rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    if (rows[r].size() != 30) {
      EXPECT_TRUE(out[r].empty());
      continue;
    }
    ExpectSameBits(ReferenceEvaluate(s, weights, rows[r]), out[r]);
  }
}

// A batch of many rows of the default network, which every thread shares,
// with rows of the wrong length among them.
TEST_P(BatchKernels, BatchOfManySmallRowsMatchesEvaluate) {
  const FeedForwardNet net;
  std::mt19937 rng(5);
  ReferenceValues values(rng, 4.0f, 0.01);
  std::vector<std::vector<float>> rows;
  for (int r = 0; r < 20000; ++r) rows.push_back(values.Array(r % 997 == 3 ? 3 : 2));
  const std::vector<std::vector<float>> out = net.EvaluateBatch(rows);
  ASSERT_EQ(out.size(), rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    ExpectSameBits(net.Evaluate(rows[r]), out[r]);  // empty for the rows of 3
    if (::testing::Test::HasFailure()) break;
  }
}

INSTANTIATE_KERNEL_TESTS(BatchKernels);

TEST(EvaluateBatch, EmptyBatchGivesNoRows) {
  const FeedForwardNet net;
  EXPECT_TRUE(net.EvaluateBatch({}).empty());
}

// The largest input count is legal when the first layer is empty; sizing the
// batch's threads must not overflow on it (UBSan builds catch that).
TEST(EvaluateBatch, LargestInputCountWithZeroWidth) {
  FeedForwardNet net(std::numeric_limits<int32_t>::max(), 2, 1, 0);
  ASSERT_TRUE(net.ImportWeights({0.0f, 0.0f}));
  const std::vector<std::vector<float>> out = net.EvaluateBatch({{1.0f}, {}});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(out[0].empty());
  EXPECT_TRUE(out[1].empty());
}
