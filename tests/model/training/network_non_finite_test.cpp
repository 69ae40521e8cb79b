// Training a talvo::Network stopping at the first NaN or infinity: where it
// began, worked out by hand for each origin, and the weights given back;
// the first faulty row of a chunk named under every kernel build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "kernel_fixture.h"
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

namespace {

class NetworkNonFiniteKernels : public Kernels {};
INSTANTIATE_KERNEL_TESTS(NetworkNonFiniteKernels);

// 70 rows (two chunks) of inputs `quiet`, but for the rows in `loud`.
talvo::DataSet Rows(int32_t inputs, float quiet, float loud, const std::vector<int>& loudRows) {
  const auto width = static_cast<std::size_t>(inputs);
  talvo::DataSet data{inputs, 1, 70, std::vector<float>(70 * width, quiet),
                      std::vector<float>(70, 0.0f)};
  for (const int r : loudRows) {
    std::fill_n(data.inputs.begin() + static_cast<std::ptrdiff_t>(r * inputs), width, loud);
  }
  return data;
}

}  // namespace

TEST_P(NetworkNonFiniteKernels, TheFirstFaultyRowOfAChunkIsNamed) {
  struct ChunkCase {
    const char* name;
    std::vector<talvo::Layer> layers;
    std::vector<float> weights;
    talvo::DataSet data;
    talvo::NonFiniteOrigin expected;
  };
  const ChunkCase cases[] = {
      // y = 1e30 x: 1e30 at x = 1, infinite at x = 1e10 (rows 37 and 50 of
      // the first chunk): row 37's error.
      {"an output that overflows in the first chunk", kLinear, {1e30f, 0},
       Rows(1, 1, 1e10f, {37, 50}), {1, 37, 0, 0, -1, "error"}},
      // Hidden neuron 1's t is x0 + x1, the output 1e20 t, so its signal is
      // 1e20 * -1e20 t: -4e10 at inputs 1e-30, finite; at inputs 1e9 (row 66,
      // the second chunk) the error -2e29 is finite and the signal -2e49
      // overflows: its delta is -inf. Hidden neuron 0 passes nothing back.
      {"a hidden delta that overflows in the second chunk", kDeep,
       {0, 0, 0, 1, 1, 0, 0, 1e20f, 0}, Rows(2, 1e-30f, 1e9f, {66}), {1, 66, 0, 1, -1, "delta"}},
  };
  for (const ChunkCase& c : cases) {
    for (const TrainingAlgorithm algorithm :
         {TrainingAlgorithm::kBatch, TrainingAlgorithm::kRprop}) {
      SCOPED_TRACE(std::string(c.name) +
                   (algorithm == TrainingAlgorithm::kBatch ? ", batch" : ", rprop"));
      talvo::Network net(c.data.inputCount, c.layers);
      ASSERT_TRUE(net.ImportWeights(c.weights));
      talvo::TrainingOptions options;
      options.algorithm = algorithm;
      options.maxEpochs = 3;
      const talvo::TrainingResult result = talvo::Train(net, c.data, options);
      EXPECT_EQ(result.reason, talvo::StopReason::kNonFinite);
      ASSERT_TRUE(result.nonFinite.has_value());
      EXPECT_EQ(talvo::NonFiniteOriginText(*result.nonFinite),
                talvo::NonFiniteOriginText(c.expected));
      EXPECT_EQ(net.Weights(), c.weights);
    }
  }
}
