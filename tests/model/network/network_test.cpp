// Network's constructors, checks, draws, scaling and conversions.
#include "talvo/network.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "scripted_draws.h"

namespace talvo {
namespace {

using ::testing::HasSubstr;

// Returns the constructor's exception text, or "(accepted)" so that a substring mismatch shows
// which case passed wrongly.
std::string MessageOf(int32_t inputs, const std::vector<Layer>& layers) {
  try {
    Network net(inputs, layers);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "(accepted)";
}

// The message field is a substring the error text must contain.
struct BadLayers {
  int32_t inputs;
  std::vector<Layer> layers;
  const char* message;
};

const float kInf = std::numeric_limits<float>::infinity();

const BadLayers kBadLayers[] = {
    {-1, {Layer{2}}, "number of inputs must not be negative"},
    {2, {}, "needs at least one layer"},
    {2, {Layer{3}, Layer{0}}, "layer 2 of 2 has 0 neurons; every layer needs at least 1"},
    {2, {Layer{-4}, Layer{1}}, "layer 1 of 2 has -4 neurons"},
    {2,
     {Layer{3, Activation::kSoftmax}, Layer{1}},
     "layer 1 of 2 is softmax, which only the output"},
    {2, {Layer{3, Activation::kTanh, kInf}}, "layer 1 of 1 has a steepness that is not finite"},
    {2, {Layer{3, Activation::kTanh, std::nanf("")}}, "steepness that is not finite"},
    {2, {Layer{3, static_cast<Activation>(99)}}, "activation this version does not know"},
    // 65536 * 32769 + 32768 * 65537 > 2^31 - 1.
    {65535, {Layer{32768}, Layer{65536}}, "more than 2147483647 weights"},
};

TEST(Network, RefusesBadLayersNamingWhatIsWrong) {
  for (const BadLayers& bad : kBadLayers) {
    EXPECT_THAT(MessageOf(bad.inputs, bad.layers), HasSubstr(bad.message));
  }
}

TEST(Network, FromWidthsGivesHiddenAndOutputActivations) {
  // The first width is the input count and the rest are layer widths. Only the last layer gets the
  // output activation.
  const Network net = Network::FromWidths({3, 5, 4, 2}, Activation::kRelu, Activation::kSoftmax, 7);
  EXPECT_EQ(net.InputCount(), 3);
  const std::vector<Layer> want = {Layer{5, Activation::kRelu}, Layer{4, Activation::kRelu},
                                   Layer{2, Activation::kSoftmax}};
  EXPECT_EQ(net.Layers(), want);
  EXPECT_EQ(net, Network(3, want, 7));
  // 5 * 4 + 4 * 6 + 2 * 5 weights, bias weights included.
  EXPECT_EQ(net.CountWeights(), 54);
  // Each layer's weights start where the previous layer's end: 5 * 4 = 20 for layer 0, then 4 * 6
  // = 24, so the starts are 0, 20 and 44.
  EXPECT_EQ(net.WeightStart(0), 0u);
  EXPECT_EQ(net.WeightStart(1), 20u);
  EXPECT_EQ(net.WeightStart(2), 44u);
  // A single width leaves no layer at all, so the call is refused.
  EXPECT_THROW(Network::FromWidths({3}, Activation::kRelu, Activation::kLinear),
               std::invalid_argument);
}

// SplitMix64's first outputs from state 0, as its authors publish them.
constexpr uint64_t kSplitMixFromZero[] = {0xE220A8397B1DCDAFu, 0x6E789E6AA1B965F4u,
                                          0x06C45D188009454Fu};

TEST(Network, DrawsFollowTheWrittenRule) {
  // From seed 0, the draws are used in storage order: two input weights of layer 1, then layer 2's
  // one. Each bias weight stays 0 and uses no draw.
  const Network net(2, {Layer{1, Activation::kTanh}, Layer{1, Activation::kRelu}}, 0);
  // Layer 1: a = sqrt(6 / (2 + 1)); layer 2: a = sqrt(6 / 1) (He, fan-in 1).
  const double a1 = static_cast<double>(std::sqrt(6.0f / 3.0f));
  const double a2 = static_cast<double>(std::sqrt(6.0f));
  // The top 24 bits k of a 64-bit output map to (2k + 1 - 2^24) / 2^24, an odd multiple of 2^-24
  // strictly inside (-1, 1). For example, k = 0 gives -1 + 2^-24.
  const auto unit = [](uint64_t z) {
    return (2.0 * static_cast<double>(z >> 40) + 1.0 - 16777216.0) / 16777216.0;
  };
  const std::vector<float> want = {static_cast<float>(a1 * unit(kSplitMixFromZero[0])),
                                   static_cast<float>(a1 * unit(kSplitMixFromZero[1])), 0.0f,
                                   static_cast<float>(a2 * unit(kSplitMixFromZero[2])), 0.0f};
  EXPECT_EQ(net.Weights(), want);
}

// The bound of every draw of a layer, in double from the widths.
double Bound(int32_t fanIn, const Layer& layer) {
  // ReLU and leaky ReLU take the fan-in alone; the others take fan-in plus width. For layer 2
  // here, that is sqrt(6 / 50), about 0.346.
  const bool he =
      layer.activation == Activation::kRelu || layer.activation == Activation::kLeakyRelu;
  return std::sqrt(6.0 / (he ? fanIn : fanIn + layer.width));
}

TEST(Network, DrawsStayWithinTheirBoundsAndFillThem) {
  const Network net(40,
                    {Layer{30, Activation::kLeakyRelu}, Layer{20, Activation::kLogistic},
                     Layer{10, Activation::kSoftmax}},
                    12345);
  for (int32_t l = 0; l < 3; ++l) {
    const Layer& layer = net.Layers()[static_cast<std::size_t>(l)];
    // The fan-in of layer l, which is the input count for layer 0 and the previous layer's width
    // after that.
    const int32_t n = net.InputsOf(l);
    // The float bound may round up by half an ulp.
    const double a = Bound(n, layer) * (1.0 + 0x1p-23);
    double largest = 0.0;
    double sum = 0.0;
    for (int32_t j = 0; j < layer.width; ++j) {
      // This points at neuron j's row: n input weights, then the bias weight at w[n].
      const float* w =
          net.Weights().data() + net.WeightStart(l) + static_cast<std::size_t>(j) * (n + 1);
      for (int32_t k = 0; k < n; ++k) {
        EXPECT_LE(std::fabs(w[k]), a);
        largest = std::max(largest, std::fabs(static_cast<double>(w[k])));
        sum += w[k];
      }
      EXPECT_EQ(w[n], 0.0f) << "bias weights start at 0";
    }
    // Hundreds of uniform draws: the largest near the bound, the mean near 0
    // (its standard deviation a / sqrt(3 count), under a / 20 here).
    EXPECT_GT(largest, 0.95 * a);
    EXPECT_LT(std::fabs(sum / (n * layer.width)), 0.2 * a);
  }
}

TEST(Network, SameSeedSameNetworkOtherSeedOtherWeights) {
  const std::vector<Layer> layers = {Layer{8, Activation::kTanh}, Layer{3, Activation::kLinear}};
  EXPECT_EQ(Network(5, layers, 42), Network(5, layers, 42));
  EXPECT_NE(Network(5, layers, 42).Weights(), Network(5, layers, 43).Weights());
  EXPECT_EQ(Network(5, layers).Weights(), Network(5, layers, 0).Weights());
}

TEST(Network, FourSizesMakeFeedForwardNetsWeightsFromTheSameDraws) {
  std::vector<float> want;
  {
    // Both constructions replay the same script. This one is 3 inputs, 2 outputs, 2 hidden layers
    // of width 4, giving 16 + 20 + 10 = 46 weights and so 92 draws.
    ScriptedDraws draws({3, 32767, 100, 0, 20000, 5, 7});
    want = FeedForwardNet(3, 2, 2, 4).ExportWeights();
  }
  ScriptedDraws draws({3, 32767, 100, 0, 20000, 5, 7});
  const Network net(3, 2, 2, 4);
  EXPECT_EQ(net.Weights(), want);
  EXPECT_EQ(draws.count(), 2 * want.size());
  EXPECT_EQ(net.Shape(), (NetworkShape{3, 2, 2, 4}));
  // The output layer is logistic with steepness 1.
  EXPECT_EQ(net.Layers().back(), (Layer{2, Activation::kLogistic, 1.0f}));
}

TEST(Network, FourSizesRefuseBeforeDrawing) {
  // Negative outputs, zero outputs and a zero width are each refused, and the draw count stays 0,
  // so validation comes before any draw.
  ScriptedDraws draws({1});
  EXPECT_THROW(Network(2, -1, 1, 3), std::invalid_argument);
  EXPECT_THAT(MessageOf(2, {Layer{3}, Layer{0}}), HasSubstr("0 neurons"));
  EXPECT_THROW(Network(2, 0, 1, 3), std::invalid_argument);
  EXPECT_THROW(Network(2, 1, 1, 0), std::invalid_argument);
  EXPECT_EQ(draws.count(), 0u);
}

TEST(Network, NoHiddenLayerIsOneLayer) {
  ScriptedDraws draws({9});
  // With 0 hidden layers, a width of 0 is accepted, leaving one layer of 3 * (4 + 1) = 15 weights.
  const Network net(4, 3, 0, 0);
  EXPECT_EQ(net.Layers().size(), 1u);
  EXPECT_EQ(net.Shape(), (NetworkShape{4, 3, 0, 0}));
  EXPECT_EQ(net.CountWeights(), 15);
}

TEST(Network, FeedForwardNetRoundTripKeepsWeightsAndDrawsNothing) {
  const FeedForwardNet ffn(3, 2, 2, 5);
  const Network net(ffn);
  EXPECT_EQ(net.Weights(), ffn.ExportWeights());
  ScriptedDraws draws({1});
  const FeedForwardNet back = net.ToFeedForwardNet();
  EXPECT_EQ(draws.count(), 0u) << "the conversion must leave the generator alone";
  EXPECT_EQ(back.Shape(), ffn.Shape());
  EXPECT_EQ(back.ExportWeights(), ffn.ExportWeights());
}

TEST(Network, OnlyFeedForwardNetsFormHasAShape) {
  // A tanh hidden layer, a steepness of 2 on the output, and hidden layers of unequal width each
  // leave no shape, and conversion throws.
  const std::vector<std::vector<Layer>> others = {
      {Layer{3, Activation::kTanh}, Layer{1}},
      {Layer{3}, Layer{1, Activation::kLogistic, 2.0f}},
      {Layer{3}, Layer{4}, Layer{1}},
  };
  for (const std::vector<Layer>& layers : others) {
    const Network net(2, layers);
    EXPECT_FALSE(net.Shape().has_value());
    EXPECT_THROW(net.ToFeedForwardNet(), std::invalid_argument);
  }
  Network scaled(2, {Layer{3}, Layer{1}});
  EXPECT_TRUE(scaled.Shape().has_value());
  // Setting any scaling removes the shape as well.
  scaled.SetScaling({{2.0f, 2.0f}, {0.0f, 1.0f}, {}, {}});
  EXPECT_FALSE(scaled.Shape().has_value());
}

TEST(Network, ImportWeightsNeedsEnoughValues) {
  // This net has 2 * 3 + 1 * 3 = 9 weights. Eight values are refused with the weights unchanged;
  // ten are taken, and only the first nine are used.
  Network net(2, {Layer{2}, Layer{1}});
  const std::vector<float> before = net.Weights();
  EXPECT_FALSE(net.ImportWeights(std::vector<float>(8, 1.0f)));
  EXPECT_EQ(net.Weights(), before);
  std::vector<float> values(10);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i);
  EXPECT_TRUE(net.ImportWeights(values));
  EXPECT_EQ(net.Weights(), std::vector<float>(values.begin(), values.begin() + 9));
}

struct BadScaling {
  Scaling scaling;
  const char* message;
};

TEST(Network, SetScalingRefusesBadArraysChangingNothing) {
  const float nan = std::nanf("");
  const BadScaling bad[] = {
      {{{1.0f}, {0.0f}, {}, {}}, "the input scaling has 1 scales and 1 offsets, for 2 inputs"},
      {{{1.0f, 1.0f}, {}, {}, {}}, "give both or neither"},
      {{{}, {}, {1.0f}, {0.0f, 0.0f}}, "the output scaling has 1 scales and 2 offsets"},
      {{{1.0f, 0.0f}, {0.0f, 0.0f}, {}, {}}, "input scaling's scale 2 is zero or not finite"},
      {{{kInf, 1.0f}, {0.0f, 0.0f}, {}, {}}, "scale 1 is zero or not finite"},
      {{{1.0f, 1.0f}, {nan, 0.0f}, {}, {}}, "offset 1 is not finite"},
      {{{}, {}, {0.0f}, {0.0f}}, "output scaling's scale 1 is zero"},
  };
  // A good scaling is set first, so each refusal can be checked for leaving it unchanged.
  Network net(2, {Layer{3}, Layer{1}});
  const Scaling good{{2.0f, 0.5f}, {-1.0f, 1.0f}, {4.0f}, {0.25f}};
  net.SetScaling(good);
  for (const BadScaling& b : bad) {
    try {
      net.SetScaling(b.scaling);
      ADD_FAILURE() << "accepted: " << b.message;
    } catch (const std::invalid_argument& e) {
      EXPECT_THAT(e.what(), HasSubstr(b.message));
    }
    EXPECT_EQ(net.GetScaling(), good);
  }
}

TEST(Network, EqualityComparesEveryPart) {
  // Weights, scaling, and a layer's activation and steepness each break equality, while the same
  // seed and layers give equal networks.
  const Network net(2, {Layer{3}, Layer{1}}, 5);
  Network changed = net;
  changed.MutableWeights()[4] = -changed.MutableWeights()[4] + 1.0f;
  EXPECT_NE(net, changed);
  Network scaled = net;
  scaled.SetScaling({{}, {}, {2.0f}, {0.0f}});
  EXPECT_NE(net, scaled);
  EXPECT_NE(net, Network(2, {Layer{3}, Layer{1, Activation::kLogistic, 0.5f}}, 5));
  EXPECT_EQ(net, Network(2, {Layer{3}, Layer{1}}, 5));
}

}  // namespace
}  // namespace talvo
