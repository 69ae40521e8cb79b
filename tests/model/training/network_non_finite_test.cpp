// Training a talvo::Network stopping at the first NaN or infinity: where it
// began, worked out by hand for each origin, and the weights given back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "talvo/network.h"
#include "talvo/training.h"

namespace {

using talvo::Activation;
using talvo::TrainingAlgorithm;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Case {
  const char* name;
  std::vector<talvo::Layer> layers;
  std::vector<float> weights;
  std::vector<float> inputs;  // one row
  std::vector<float> desired;
  TrainingAlgorithm algorithm;
  float rate;
  talvo::NonFiniteOrigin expected;
};

// One linear neuron, weights (w, bias): y = w x - bias, delta = d - y, the
// slopes delta x and -delta.
const std::vector<talvo::Layer> kLinear{{1, Activation::kLinear, 1.0f}};
// Two linear inputs into a ReLU layer of two, then one linear output.
const std::vector<talvo::Layer> kDeep{{2, Activation::kRelu, 1.0f}, {1, Activation::kLinear, 1.0f}};

const Case kCases[] = {
    // w = 1, x = 10, d = 0: y = 10, delta = -10, slope -100; the change
    // 1e37 * -100 overflows to -inf after the first row. The bias's change
    // is 1e37 * 10 = 1e38, finite.
    {"a linear network at a huge rate, incremental", kLinear, {1, 0}, {10}, {0},
     TrainingAlgorithm::kIncremental, 1e37f, {1, 0, 0, 0, 0, "weight"}},
    // The same slopes summed over the one row; the change at the end of
    // the epoch: row -1.
    {"the same, batch", kLinear, {1, 0}, {10}, {0}, TrainingAlgorithm::kBatch, 1e37f,
     {1, -1, 0, 0, 0, "weight"}},
    // y = 1e30 * 1e10 = inf: the output's error is not finite.
    {"an output that overflows", kLinear, {1e30f, 0}, {1e10f}, {0}, TrainingAlgorithm::kRprop,
     0.7f, {1, 0, 0, 0, -1, "error"}},
    // Hidden neuron 1 has t = 2 (weights 1, 1, bias 0; inputs 1, 1), the
    // output weight for it 1e30 and so y = 2e30: e = -2e30, delta = -2e30
    // finite; hidden 1's signal 1e30 * -2e30 overflows: its delta is -inf.
    // Hidden 0 (all weights 0, t = 0) passes nothing back.
    {"a hidden delta that overflows", kDeep, {0, 0, 0, 1, 1, 0, 0, 1e30f, 0}, {1, 1}, {0},
     TrainingAlgorithm::kIncremental, 0.1f, {1, 0, 0, 1, -1, "delta"}},
    {"a NaN weight given", kDeep, {0, 0, 0, 1, 1, 0, 0, kNaN, 0}, {1, 1}, {0},
     TrainingAlgorithm::kRprop, 0.7f, {0, -1, 1, 0, 1, "weight"}},
};

}  // namespace

TEST(NetworkNonFinite, NamesWhereItBeganAndGivesBackTheWeights) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto inputs = static_cast<int32_t>(c.inputs.size());
    talvo::Network net(inputs, c.layers);
    ASSERT_TRUE(net.ImportWeights(c.weights));
    talvo::TrainingOptions options;
    options.algorithm = c.algorithm;
    options.rate = c.rate;
    options.maxEpochs = 5;
    const talvo::DataSet data{inputs, static_cast<int32_t>(c.desired.size()), 1, c.inputs,
                              c.desired};
    const talvo::TrainingResult result = talvo::Train(net, data, options);
    EXPECT_EQ(result.reason, talvo::StopReason::kNonFinite);
    EXPECT_EQ(result.epochs, 0);
    ASSERT_TRUE(result.nonFinite.has_value());
    EXPECT_EQ(talvo::NonFiniteOriginText(*result.nonFinite),
              talvo::NonFiniteOriginText(c.expected));
    // No epoch completed: the weights given are the weights held.
    const std::vector<float>& held = net.Weights();
    ASSERT_EQ(held.size(), c.weights.size());
    for (std::size_t i = 0; i < held.size(); ++i) {
      EXPECT_TRUE(held[i] == c.weights[i] || (std::isnan(held[i]) && std::isnan(c.weights[i])));
    }
  }
}
