// Every layer's outputs for a row: by hand for a small network, and the
// last layer the bits of Evaluate for random ones.
#include "app/lab/core/layer_outputs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

TEST(LayerOutputs, HiddenAndOutputLayersByHand) {
  // Two inputs, one hidden layer of two, one output. Hidden 0: weights
  // (1, 0), bias 0: sum x0 = 2; hidden 1: (0, 0), bias 1: sum -1. Output:
  // weights (0, 0), bias 0: sum 0, output 1/2 exactly.
  FeedForwardNet net(2, 1, 1, 2);
  ASSERT_TRUE(net.ImportWeights({1, 0, 0, 0, 0, 1, 0, 0, 0}));
  const float inputs[] = {2, 5};
  const auto layers = talvo::lab::LayerOutputs(net, inputs);
  ASSERT_EQ(layers.size(), 2u);
  ASSERT_EQ(layers[0].size(), 2u);
  EXPECT_EQ(layers[0][0], static_cast<float>(1.0 / (1.0 + std::exp(-2.0))));
  EXPECT_EQ(layers[0][1], static_cast<float>(1.0 / (1.0 + std::exp(1.0))));
  EXPECT_EQ(layers[1], std::vector<float>{0.5f});
}

TEST(LayerOutputs, TheLastLayerIsEvaluatesBits) {
  std::mt19937 rng(12);
  std::uniform_int_distribution<int32_t> size(1, 20);
  std::uniform_real_distribution<float> value(-3.0f, 3.0f);
  for (int trial = 0; trial < 40; ++trial) {
    FeedForwardNet net(size(rng), size(rng), trial % 4, size(rng));
    std::vector<float> w = net.ExportWeights();
    for (float& x : w) x = value(rng);
    net.ImportWeights(w);
    std::vector<float> inputs(static_cast<std::size_t>(net.inputCount));
    for (float& x : inputs) x = value(rng);
    const auto layers = talvo::lab::LayerOutputs(net, inputs.data());
    ASSERT_EQ(layers.size(), net.layers.size());
    const std::vector<float> expected = net.Evaluate(inputs);
    ASSERT_EQ(layers.back().size(), expected.size());
    EXPECT_EQ(std::memcmp(layers.back().data(), expected.data(), expected.size() * sizeof(float)),
              0)
        << "trial " << trial;
  }
}

}  // namespace
