/*
 * Tests FeedForwardNet's construction, reshaping and weight transfer. For each listed shape, the
 * constructor must build the expected layer table, hold the expected number of weights and make
 * two draws per weight, counted through ScriptedDraws. Export and import must round-trip behaviour
 * bit for bit, a short import must change nothing, and copies must not share weights. Bad shapes,
 * whether negative or with a weight count past INT32_MAX, must throw std::invalid_argument before
 * any draw, and SetShape must then leave the network as it was.
 */
#include "talvo/feed_forward_net.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

#include "reference_net.h"
#include "scripted_draws.h"

namespace {

// INT32_MAX, the largest count a shape field can hold; the rejected and zero-width cases below are
// built on it.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// One shape with its expected layer table, layer by layer: each hidden layer in turn, then the
// output layer. With no hidden layer the output layer is the only entry.
struct ShapeCase {
  talvo::NetworkShape shape;
  std::vector<int32_t> neuronsPerLayer;
  std::vector<int32_t> inputsPerLayer;
  int32_t weightCount;  // by hand from the layer table
};

class Shapes : public testing::TestWithParam<ShapeCase> {};

// Counts by hand: a layer of m neurons reading k inputs holds m * (k + 1).
const ShapeCase kShapes[] = {
    // Default: 3*(2+1) + 3*(3+1) + 2*(3+1) = 9 + 12 + 8 = 29.
    {{2, 2, 2, 3}, {3, 3, 2}, {2, 3, 3}, 29},
    // 1*2 + 1*2 = 4.
    {{1, 1, 1, 1}, {1, 1}, {1, 1}, 4},
    // 2*3 + 2*3 + 2*3 + 1*3 = 21.
    {{2, 1, 3, 2}, {2, 2, 2, 1}, {2, 2, 2, 2}, 21},
    // Empty hidden layer; the output neuron has only its bias: 0 + 1*1 = 1.
    {{2, 1, 1, 0}, {0, 1}, {2, 0}, 1},
    // No hidden layer: 2 neurons reading 3 inputs, 2*4 = 8.
    {{3, 2, 0, 5}, {2}, {3}, 8},
    {{0, 0, 0, 0}, {0}, {0}, 0},
    {{0, 1, 0, 7}, {1}, {0}, 1},
    // 4*(5+1) + 2*4*(4+1) + 3*(4+1) = 24 + 40 + 15 = 79.
    {{5, 3, 3, 4}, {4, 4, 4, 3}, {5, 4, 4, 4}, 79},
};

}  // namespace

// ScriptedDraws only feeds and counts draws here, so the check is two draws per weight whatever
// the values. Every neuron of a layer must hold its layer's input count plus one bias weight.
TEST_P(Shapes, LayersCountsAndDraws) {
  const ShapeCase& c = GetParam();
  ScriptedDraws draws({300, 100});
  const FeedForwardNet net(c.shape.inputs, c.shape.outputs, c.shape.hidden,
                           c.shape.width);
  EXPECT_EQ(draws.count(), 2u * c.weightCount);
  EXPECT_TRUE(net.Shape() == c.shape) << "the four sizes as given";
  ASSERT_EQ(net.layers.size(), c.neuronsPerLayer.size());
  for (size_t i = 0; i < net.layers.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "layer " << i);
    const NeuronLayer& layer = net.layers[i];
    EXPECT_EQ(layer.neuronCount, c.neuronsPerLayer[i]);
    EXPECT_EQ(layer.inputsPerNeuron, c.inputsPerLayer[i]);
    ASSERT_EQ(layer.neurons.size(), static_cast<size_t>(layer.neuronCount));
    for (const Neuron& n : layer.neurons) {
      EXPECT_EQ(n.weightCount, c.inputsPerLayer[i] + 1);
    }
  }
  EXPECT_EQ(net.CountWeights(), c.weightCount);
  EXPECT_EQ(net.ExportWeights().size(), static_cast<size_t>(c.weightCount));
  // Evaluate on a row of exactly `inputs` values must give one value per output, even for the
  // empty and bias-only shapes.
  EXPECT_EQ(net.Evaluate(std::vector<float>(c.shape.inputs, 0.5f)).size(),
            static_cast<size_t>(c.shape.outputs));
}

INSTANTIATE_TEST_SUITE_P(
    FeedForwardNet, Shapes, testing::ValuesIn(kShapes),
    [](const testing::TestParamInfo<ShapeCase>& info) {
      const talvo::NetworkShape& s = info.param.shape;
      return "In" + std::to_string(s.inputs) + "Out" + std::to_string(s.outputs) +
             "Hidden" + std::to_string(s.hidden) + "Width" + std::to_string(s.width);
    });

// The no-argument constructor's shape is 2, 2, 2, 3, and every freshly drawn weight falls in -1 ..
// 1.
TEST(FeedForwardNet, DefaultShapeHoldsWeightsInRange) {
  const FeedForwardNet net;
  EXPECT_EQ(net.inputCount, 2);
  EXPECT_EQ(net.outputCount, 2);
  EXPECT_EQ(net.hiddenLayerCount, 2);
  EXPECT_EQ(net.hiddenLayerWidth, 3);
  for (float w : net.ExportWeights()) {
    EXPECT_GE(w, -1.0f);
    EXPECT_LE(w, 1.0f);
  }
}

TEST(FeedForwardNet, ExportImportRoundTripKeepsBehaviour) {
  const FeedForwardNet source(3, 2, 2, 4);
  FeedForwardNet target(3, 2, 2, 4);
  const std::vector<float> in = {0.3f, -0.7f, 2.0f};
  // The two freshly drawn networks must differ, or the import below would prove nothing.
  ASSERT_NE(source.ExportWeights(), target.ExportWeights());

  std::vector<float> weights = source.ExportWeights();
  const std::vector<float> kept = weights;
  weights.insert(weights.end(), {99.0f, -99.0f, 5.0f});  // ignored tail
  // ImportWeights takes the first CountWeights values and ignores the rest. The caller's vector
  // keeps its full length, tail included.
  ASSERT_TRUE(target.ImportWeights(weights));
  EXPECT_EQ(weights.size(), kept.size() + 3);  // caller's array untouched
  EXPECT_EQ(target.ExportWeights(), kept);
  ExpectSameBits(source.Evaluate(in), target.Evaluate(in));
}

// An array shorter than CountWeights is refused as a whole, with no partial write. This is tried
// at lengths 0, 1 and one short.
TEST(FeedForwardNet, ShortImportChangesNothing) {
  FeedForwardNet net(2, 2, 1, 3);
  const std::vector<float> before = net.ExportWeights();
  for (size_t length : {size_t{0}, size_t{1}, before.size() - 1}) {
    SCOPED_TRACE(length);
    EXPECT_FALSE(net.ImportWeights(std::vector<float>(length, 0.75f)));
    EXPECT_EQ(net.ExportWeights(), before);
  }
}

// The copy constructor and copy assignment must each give weight storage of their own: a change to
// the copy leaves the original's weight as it was.
TEST(FeedForwardNet, CopiesAreDeep) {
  const FeedForwardNet original(2, 1, 2, 2);
  FeedForwardNet copy = original;
  const std::vector<float> in = {1, 1};
  copy.layers[1].neurons[0].weights[1] = 50.0f;
  EXPECT_NE(original.layers[1].neurons[0].weights[1], 50.0f);
  FeedForwardNet assigned(1, 1, 0, 0);
  assigned = original;
  ExpectSameBits(original.Evaluate(in), assigned.Evaluate(in));
  assigned.layers[0].neurons[1].weights[0] = -50.0f;
  EXPECT_NE(original.layers[0].neurons[1].weights[0], -50.0f);
}

namespace {

// `named`: part of the message, in the user's words (no type or field
// names); 2147483647 is INT32_MAX, the most weights a network holds.
struct RejectedShape {
  talvo::NetworkShape shape;
  const char* named;
};

const RejectedShape kRejectedShapes[] = {
    {{-1, 2, 2, 3}, "the number of inputs must not be negative"},
    {{2, -1, 2, 3}, "the number of outputs must not be negative"},
    {{2, 2, -1, 3}, "the number of hidden layers must not be negative"},
    {{2, 2, 2, -1}, "the number of neurons in a hidden layer must not be negative"},
    {{std::numeric_limits<int32_t>::min(), 0, 0, 0}, "the number of inputs"},
    // Weight counts past 2^31 - 1:
    // 1 * (2^31 - 1 + 1) = 2^31.
    {{kMax, 1, 0, 0}, "has more than 2147483647 weights"},
    // 2^30 hidden layers of width 1: 2 + (2^30 - 1) * 2 + 2 = 2^31 + 2.
    {{1, 1, 1 << 30, 1}, "has more than 2147483647 weights"},
    // One middle layer of 65536 * 65537 = 4295032832 weights.
    {{2, 2, 2, 65536}, "has more than 2147483647 weights"},
    // 2^31 - 1 hidden layers would make 2^31 layers.
    {{0, 0, kMax, 0}, "has more than 2147483647 weights"},
    {{kMax, kMax, kMax, kMax}, "has more than 2147483647 weights"},
};

// Passes only if `call` throws std::invalid_argument whose message contains `named`. Returning
// normally is recorded as a failure, and any other exception type escapes the test.
void ExpectRejected(const RejectedShape& c, const std::function<void()>& call) {
  try {
    call();
    ADD_FAILURE() << "accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
  }
}

}  // namespace

// The one scripted draw and a count of 0 after the throw show that the shape is checked before any
// weight is drawn.
TEST(FeedForwardNet, ConstructorRejectsBadShapesWithoutDrawing) {
  for (const RejectedShape& c : kRejectedShapes) {
    const talvo::NetworkShape& s = c.shape;
    SCOPED_TRACE(testing::Message() << s.inputs << ", " << s.outputs << ", "
                                    << s.hidden << ", " << s.width);
    ScriptedDraws draws({1});
    ExpectRejected(c, [&] { FeedForwardNet(s.inputs, s.outputs, s.hidden, s.width); });
    EXPECT_EQ(draws.count(), 0u);
  }
}

// A rejected SetShape must leave everything unchanged: the four sizes, the layer count, every
// weight and the output bits.
TEST(FeedForwardNet, SetShapeRejectsBadShapesAndChangesNothing) {
  FeedForwardNet net(3, 2, 1, 4);
  const std::vector<float> weights = net.ExportWeights();
  const std::vector<float> in = {1, 2, 3};
  const std::vector<float> out = net.Evaluate(in);
  for (const RejectedShape& c : kRejectedShapes) {
    const talvo::NetworkShape& s = c.shape;
    SCOPED_TRACE(testing::Message() << s.inputs << ", " << s.outputs << ", "
                                    << s.hidden << ", " << s.width);
    ScriptedDraws draws({1});
    ExpectRejected(c, [&] { net.SetShape(s.inputs, s.outputs, s.hidden, s.width); });
    EXPECT_EQ(draws.count(), 0u);
    EXPECT_EQ(net.inputCount, 3);
    EXPECT_EQ(net.outputCount, 2);
    EXPECT_EQ(net.hiddenLayerCount, 1);
    EXPECT_EQ(net.hiddenLayerWidth, 4);
    EXPECT_EQ(net.layers.size(), 2u);
    EXPECT_EQ(net.ExportWeights(), weights);
    ExpectSameBits(out, net.Evaluate(in));
  }
}

TEST(FeedForwardNet, ZeroWidthTakesTheLargestInputCount) {
  // Width 0 leaves the first layer empty, so 2^31 - 1 inputs cost no weight:
  // the count is 1 * 0 * 1 (middle) + 6 * (0 + 1) = 6.
  ScriptedDraws draws({1});
  // The construction succeeds although inputCount is INT32_MAX, since the empty first hidden layer
  // reads those inputs with no weights.
  const FeedForwardNet net(kMax, 6, 2, 0);
  EXPECT_EQ(net.CountWeights(), 6);
  EXPECT_EQ(draws.count(), 12u);
  // Two inputs do not match inputCount, so Evaluate gives an empty result rather than reading past
  // them.
  EXPECT_TRUE(net.Evaluate({1, 2}).empty());
}

TEST(FeedForwardNet, SetShapeRebuildsWithFreshDraws) {
  FeedForwardNet net;
  std::vector<int32_t> plusOnes;  // pairs (32767, 0): every weight +1
  for (int i = 0; i < 8; ++i) plusOnes.insert(plusOnes.end(), {32767, 0});
  ScriptedDraws draws(plusOnes);
  // SetShape discards the old layers and draws every new weight afresh: 16 draws for 8 weights.
  net.SetShape(3, 2, 0, 5);
  EXPECT_EQ(draws.count(), 16u);  // 8 weights, two draws each
  EXPECT_EQ(net.inputCount, 3);
  EXPECT_EQ(net.outputCount, 2);
  EXPECT_EQ(net.hiddenLayerCount, 0);
  // With no hidden layer the width is still kept as given, 5, though no layer uses it.
  EXPECT_EQ(net.hiddenLayerWidth, 5);
  ASSERT_EQ(net.layers.size(), 1u);
  EXPECT_EQ(net.ExportWeights(), std::vector<float>(8, 1.0f));
  // Sum 1 + 1 + 1 - 1 = 2 per neuron: 1/(1+e^-2) -> 0x1.c2f7d6p-1.
  EXPECT_EQ(net.Evaluate({1, 1, 1}), std::vector<float>(2, 0x1.c2f7d6p-1f));
  // An input row of the wrong length, 2 for 3 inputs, gives an empty output.
  EXPECT_TRUE(net.Evaluate({1, 1}).empty());
}
