// Every layer's outputs for a row: by hand for small networks (ReLU and
// linear layers, whose arithmetic is exact on these numbers, and a
// logistic layer to the bound of the project's exponential), input
// scaling applied and output scaling not; and the last layer the bits of
// Evaluate for random networks of every activation.
#include "app/lab/core/layer_outputs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "lab_core_support.h"
#include "talvo/activation.h"

namespace {

using talvo::Activation;
using talvo::Layer;

// Two inputs, a ReLU layer of two, a linear output. Hidden 0: weights
// (1, 0), bias 0; hidden 1: (0, 0), bias 1; output: (0.5, 3), bias 0.25.
talvo::Network SmallNetwork() {
  return NetHolding(2, {{2, Activation::kRelu, 1.0f}, {1, Activation::kLinear, 1.0f}},
                    {1, 0, 0, 0, 0, 1, 0.5f, 3, 0.25f});
}

TEST(LayerOutputs, ReluAndLinearLayersByHand) {
  // Inputs (2, 5): hidden sums 2 and -1, so 2 and 0; output
  // 0.5 * 2 + 3 * 0 - 0.25 = 0.75. Every step is exact in float.
  const float inputs[] = {2, 5};
  const auto layers = talvo::lab::LayerOutputs(SmallNetwork(), inputs);
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[0], (std::vector<float>{2.0f, 0.0f}));
  EXPECT_EQ(layers[1], std::vector<float>{0.75f});
}

TEST(LayerOutputs, InputScalingAppliesAndOutputScalingDoesNot) {
  // Input 0 scaled by 2 and offset by 1: 2 * 2 + 1 = 5, so hidden 0 gives
  // 5 and the output 0.5 * 5 - 0.25 = 2.25 in the network's units; the
  // output scaling (scale 4, offset 1) makes Evaluate's (2.25 - 1) / 4.
  talvo::Network net = SmallNetwork();
  talvo::Scaling s;
  s.inputScale = {2, 1};
  s.inputOffset = {1, 0};
  s.outputScale = {4};
  s.outputOffset = {1};
  net.SetScaling(s);
  const float inputs[] = {2, 5};
  const auto layers = talvo::lab::LayerOutputs(net, inputs);
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[0], (std::vector<float>{5.0f, 0.0f}));
  EXPECT_EQ(layers[1], std::vector<float>{2.25f});
  EXPECT_EQ(net.Evaluate({2, 5}), std::vector<float>{0.3125f});
}

TEST(LayerOutputs, LogisticLayerWithinTheExponentialsBound) {
  // The four-size form: hidden sums 2 (weights (1, 0), bias 0) and -1
  // (bias 1); the output's weights and bias 0 give exactly 1/2. The
  // logistic of 2 and of -1 in double, to a few float ulps.
  const talvo::Network net = NetHolding(2, 1, 1, 2, {1, 0, 0, 0, 0, 1, 0, 0, 0});
  const float inputs[] = {2, 5};
  const auto layers = talvo::lab::LayerOutputs(net, inputs);
  ASSERT_EQ(layers.size(), 2u);
  ASSERT_EQ(layers[0].size(), 2u);
  const double ulp = std::numeric_limits<float>::epsilon();
  const double high = 1.0 / (1.0 + std::exp(-2.0));
  const double low = 1.0 / (1.0 + std::exp(1.0));
  EXPECT_NEAR(layers[0][0], high, 4 * ulp * high);
  EXPECT_NEAR(layers[0][1], low, 4 * ulp * low);
  EXPECT_EQ(layers[1], std::vector<float>{0.5f});
}

TEST(LayerOutputs, TheLastLayerIsEvaluatesBits) {
  const Activation hidden[] = {Activation::kLogistic,  Activation::kTanh,
                               Activation::kRelu,      Activation::kLeakyRelu,
                               Activation::kLinear,    Activation::kStepwise,
                               Activation::kStepwiseSymmetric};
  const Activation output[] = {Activation::kLogistic, Activation::kTanh, Activation::kLinear,
                               Activation::kSoftmax, Activation::kLinearPiece};
  std::mt19937 rng(12);
  std::uniform_int_distribution<int32_t> size(1, 20);
  std::uniform_real_distribution<float> value(-3.0f, 3.0f);
  for (int trial = 0; trial < 40; ++trial) {
    std::vector<Layer> layers;
    for (int l = 0; l < trial % 4; ++l) {
      layers.push_back({size(rng), hidden[static_cast<std::size_t>(trial + l) % 7], 1.0f});
    }
    layers.push_back({size(rng), output[static_cast<std::size_t>(trial) % 5], 0.75f});
    talvo::Network net(size(rng), layers, static_cast<uint64_t>(trial));
    std::vector<float> w = net.Weights();
    for (float& x : w) x = value(rng);
    net.ImportWeights(w);
    std::vector<float> inputs(static_cast<std::size_t>(net.InputCount()));
    for (float& x : inputs) x = value(rng);
    const auto outputs = talvo::lab::LayerOutputs(net, inputs.data());
    ASSERT_EQ(outputs.size(), layers.size());
    for (std::size_t l = 0; l < layers.size(); ++l) {
      EXPECT_EQ(outputs[l].size(), static_cast<std::size_t>(layers[l].width));
    }
    // Each layer's outputs are what that layer alone, with its weights,
    // makes of the layer before's.
    for (std::size_t l = 1; l < layers.size(); ++l) {
      const auto at = static_cast<std::ptrdiff_t>(net.WeightStart(static_cast<int32_t>(l)));
      const auto end = l + 1 < layers.size()
                           ? static_cast<std::ptrdiff_t>(net.WeightStart(static_cast<int32_t>(l + 1)))
                           : static_cast<std::ptrdiff_t>(w.size());
      const talvo::Network alone = NetHolding(layers[l - 1].width, {layers[l]},
                                              std::vector<float>(w.begin() + at, w.begin() + end));
      const std::vector<float> next = alone.Evaluate(outputs[l - 1]);
      ASSERT_EQ(next.size(), outputs[l].size());
      EXPECT_EQ(std::memcmp(next.data(), outputs[l].data(), next.size() * sizeof(float)), 0)
          << "trial " << trial << ", layer " << l;
    }
    const std::vector<float> expected = net.Evaluate(inputs);
    ASSERT_EQ(outputs.back().size(), expected.size());
    EXPECT_EQ(std::memcmp(outputs.back().data(), expected.data(), expected.size() * sizeof(float)),
              0)
        << "trial " << trial;
  }
}

}  // namespace
