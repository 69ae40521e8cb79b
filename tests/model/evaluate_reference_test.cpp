// Evaluate against the long-hand reference over many random shapes,
// weights and inputs, compared bit for bit.
#include <gtest/gtest.h>

#include <random>

#include "model/feed_forward_net.h"
#include "reference_net.h"

TEST(EvaluateReference, MatchesLongHandOverRandomShapes) {
  // A fixed seed, so a failing shape and its values come back on every run.
  std::mt19937 rng(20261216);
  // Sizes start at 0, so shapes with no inputs, no outputs or empty hidden layers are drawn too.
  std::uniform_int_distribution<int32_t> size(0, 13);
  std::uniform_int_distribution<int32_t> hidden(0, 4);
  std::uniform_real_distribution<float> value(-3.0f, 3.0f);
  for (int trial = 0; trial < 400; ++trial) {
    const ReferenceShape s{size(rng), size(rng), hidden(rng), size(rng)};
    SCOPED_TRACE(testing::Message() << "shape " << s.inputs << ", " << s.outputs
                                    << ", " << s.hidden << ", " << s.width);
    FeedForwardNet net(s.inputs, s.outputs, s.hidden, s.width);
    // The count comes from the net itself, so the array fits its layout, and ImportWeights has to
    // accept it whole.
    std::vector<float> weights(static_cast<size_t>(net.CountWeights()));
    for (float& w : weights) w = value(rng);
    ASSERT_TRUE(net.ImportWeights(weights));
    std::vector<float> in(static_cast<size_t>(s.inputs));
    // Inputs span -12 .. 12, four times the range of the weights.
    for (float& x : in) x = value(rng) * 4.0f;
    ExpectSameBits(ReferenceEvaluate(s, weights, in), net.Evaluate(in));
  }
}
