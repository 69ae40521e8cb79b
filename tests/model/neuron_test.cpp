#include "talvo/neuron.h"
#include "talvo/neuron_layer.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "scripted_draws.h"

namespace {

struct WeightCase {
  int32_t first;
  int32_t second;
  float expected;
};

// Expected weights by hand: (first - second) / 32767 in double, then float.
const WeightCase kWeightCases[] = {
    {32767, 0, 1.0f},
    {0, 32767, -1.0f},
    {5, 5, 0.0f},
    {0, 0, 0.0f},
    // The first draw is the minuend: -10/32767 = -3.0518509...e-4.
    {10, 20, -0.00030518509f},
    {20, 10, 0.00030518509f},
    // 16384/32767 = 0.5 + 1/65534 = 0.50001525902...; the nearest float is
    // 0.5 + 2^-16 = 0x1.0002p-1 (off by 4.7e-10, an ulp there is 6e-8).
    {16384, 0, 0x1.0002p-1f},
};

}  // namespace

TEST(Neuron, WeightIsFirstDrawMinusSecondOver32767) {
  for (const WeightCase& c : kWeightCases) {
    SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
    ScriptedDraws draws({c.first, c.second});
    Neuron neuron(0);
    ASSERT_EQ(neuron.weights.size(), 1u);
    EXPECT_EQ(neuron.weights[0], c.expected);
    EXPECT_EQ(draws.count(), 2u);
  }
}

TEST(Neuron, ZeroInputsGivesOnlyTheBiasWeight) {
  ScriptedDraws draws({300, 100});
  Neuron neuron(0);
  EXPECT_EQ(neuron.weightCount, 1);
  ASSERT_EQ(neuron.weights.size(), 1u);
  EXPECT_EQ(neuron.weights[0], static_cast<float>(200.0 / 32767));
}

TEST(Neuron, DrawsTwicePerWeightInputWeightsFirstBiasLast) {
  // Pairs (k + 1, 0) make weight k equal (k + 1) / 32767, so each weight
  // shows which pair of draws it took.
  std::vector<int32_t> script;
  for (int32_t k = 0; k < 4; ++k) {
    script.push_back(k + 1);
    script.push_back(0);
  }
  ScriptedDraws draws(script);
  Neuron neuron(3);
  EXPECT_EQ(neuron.weightCount, 4);
  ASSERT_EQ(neuron.weights.size(), 4u);
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(neuron.weights[k], static_cast<float>((k + 1) / 32767.0));
  }
  EXPECT_EQ(draws.count(), 8u);
}

TEST(NeuronLayer, DrawsNeuronByNeuron) {
  // Layer (3, 2): 3 neurons of 3 weights, 18 draws. Pair (100n + j, 0)
  // makes weight j of neuron n equal (100n + j) / 32767, so the weights show
  // that neuron 0 took the first 6 draws, neuron 1 the next 6, and so on.
  std::vector<int32_t> script;
  for (int32_t n = 0; n < 3; ++n) {
    for (int32_t j = 0; j < 3; ++j) {
      script.push_back(n * 100 + j);
      script.push_back(0);
    }
  }
  ScriptedDraws draws(script);
  NeuronLayer layer(3, 2);
  EXPECT_EQ(draws.count(), 18u);
  EXPECT_EQ(layer.neuronCount, 3);
  EXPECT_EQ(layer.inputsPerNeuron, 2);
  ASSERT_EQ(layer.neurons.size(), 3u);
  for (int32_t n = 0; n < 3; ++n) {
    ASSERT_EQ(layer.neurons[n].weightCount, 3);
    for (int32_t j = 0; j < 3; ++j) {
      EXPECT_EQ(layer.neurons[n].weights[j],
                static_cast<float>((n * 100 + j) / 32767.0));
    }
  }
}

TEST(NeuronLayer, ZeroNeuronsDrawsNothing) {
  ScriptedDraws draws({1});
  NeuronLayer layer(0, 5);
  EXPECT_TRUE(layer.neurons.empty());
  EXPECT_EQ(layer.neuronCount, 0);
  EXPECT_EQ(layer.inputsPerNeuron, 5);
  EXPECT_EQ(draws.count(), 0u);
}

TEST(NeuronLayer, EmptyLayerTakesAnyInputCount) {
  // No neuron is made, so inputsPerNeuron + 1 never has to fit.
  ScriptedDraws draws({1});
  NeuronLayer layer(0, std::numeric_limits<int32_t>::max());
  EXPECT_TRUE(layer.neurons.empty());
  EXPECT_EQ(layer.inputsPerNeuron, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(draws.count(), 0u);
}

TEST(NeuronLayer, CopyIsDeep) {
  NeuronLayer original(2, 2);
  NeuronLayer copy = original;
  copy.neurons[1].weights[0] = 42.0f;
  EXPECT_NE(original.neurons[1].weights[0], 42.0f);
  NeuronLayer assigned(1, 1);
  assigned = original;
  assigned.neurons[0].weights[2] = -42.0f;
  EXPECT_NE(original.neurons[0].weights[2], -42.0f);
  EXPECT_EQ(assigned.neurons.size(), 2u);
}

namespace {

struct RejectedCounts {
  int32_t neurons;
  int32_t inputs;
  const char* named;
};

// `named`: part of the message, in the user's words, not the fields'.
const RejectedCounts kRejectedLayers[] = {
    {-1, 2, "number of neurons must not be negative"},
    {std::numeric_limits<int32_t>::min(), 0, "number of neurons must not be negative"},
    {3, -1, "number of inputs must not be negative"},
    // With no neurons the bad input count is still rejected.
    {0, -7, "number of inputs must not be negative"},
    {1, std::numeric_limits<int32_t>::max(), "2147483647 inputs have more weights"},
};

}  // namespace

TEST(NeuronLayer, RejectsBadCountsWithoutDrawing) {
  for (const RejectedCounts& c : kRejectedLayers) {
    SCOPED_TRACE(testing::Message() << c.neurons << ", " << c.inputs);
    ScriptedDraws draws({1});
    try {
      NeuronLayer layer(c.neurons, c.inputs);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
    }
    EXPECT_EQ(draws.count(), 0u);
  }
}

TEST(Neuron, RejectsBadInputCountsWithoutDrawing) {
  for (int32_t inputs : {-1, -100, std::numeric_limits<int32_t>::min(),
                         std::numeric_limits<int32_t>::max()}) {
    SCOPED_TRACE(inputs);
    ScriptedDraws draws({1});
    EXPECT_THROW(Neuron{inputs}, std::invalid_argument);
    EXPECT_EQ(draws.count(), 0u);
  }
}
