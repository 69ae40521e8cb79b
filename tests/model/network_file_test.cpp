#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "scripted_draws.h"
#include "talvo/files.h"

namespace {

using talvo::NetworkText;
using talvo::ParseNetwork;
using limits = std::numeric_limits<float>;

uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::vector<uint32_t> BitsOf(const std::vector<float>& values) {
  std::vector<uint32_t> bits;
  for (float v : values) bits.push_back(Bits(v));
  return bits;
}

void ExpectSameNetwork(const FeedForwardNet& expected, const FeedForwardNet& actual) {
  EXPECT_EQ(actual.inputCount, expected.inputCount);
  EXPECT_EQ(actual.outputCount, expected.outputCount);
  EXPECT_EQ(actual.hiddenLayerCount, expected.hiddenLayerCount);
  EXPECT_EQ(actual.hiddenLayerWidth, expected.hiddenLayerWidth);
  EXPECT_EQ(BitsOf(actual.ExportWeights()), BitsOf(expected.ExportWeights()));
}

// A network of 2 inputs, 1 output and one hidden layer of 2, whose nine
// weights include -0, the smallest subnormal, the largest float and the
// smallest normal float.
FeedForwardNet SmallNetwork() {
  FeedForwardNet net(2, 1, 1, 2);
  EXPECT_TRUE(net.ImportWeights({0.5f, -0.25f, 1.0f,  //
                                 -0.0f, 0x1p-149f, limits::max(), 0.1f, -2.0f, 0x1p-126f}));
  return net;
}

// SmallNetwork's file, written by hand: the shortest decimals are those
// that read back to each float (0x1p-126 is 1.17549435e-38, of which
// 1.1754944e-38 is the shortest that does). The checksum is FNV-1a 64 of
// the lines above it, from
//   python3 -c "import functools,sys;print('%016x'%functools.reduce(
//     lambda h,b:((h^b)*0x100000001b3)%2**64,sys.stdin.buffer.read(),
//     0xcbf29ce484222325))" < lines-above-the-checksum
const char kSmallNetworkFile[] =
    "talvo-network 1\n"
    "inputs 2\n"
    "outputs 1\n"
    "hidden-layers 1\n"
    "hidden-width 2\n"
    "layer 0\n"
    "0.5 -0.25 1\n"
    "-0 1e-45 3.4028235e+38\n"
    "layer 1\n"
    "0.1 -2 1.1754944e-38\n"
    "checksum 32d5b9cfd37d128e\n";

std::string WithCrLf(const std::string& text) {
  std::string converted;
  for (char c : text) {
    if (c == '\n') converted += '\r';
    converted += c;
  }
  return converted;
}

// Finite floats of every kind: uniformly random bit patterns (all
// exponents, subnormals among them), and now and then a value at an edge.
class FiniteFloats {
public:
  explicit FiniteFloats(uint32_t seed) : rng(seed) {}

  float operator()() {
    static const float kEdges[] = {
        0.0f,      -0.0f,      0x1p-149f,     -0x1p-149f,     0x1.fffffcp-127f,
        0x1p-126f, -0x1p-126f, limits::max(), -limits::max(), 1.0f};
    if (rng() % 8 == 0) return kEdges[rng() % std::size(kEdges)];
    for (;;) {
      const uint32_t bits = static_cast<uint32_t>(rng());
      float value;
      std::memcpy(&value, &bits, sizeof value);
      if (std::isfinite(value)) return value;
    }
  }

  int32_t Size(int32_t most) { return static_cast<int32_t>(rng() % (most + 1)); }

private:
  std::mt19937 rng;
};

}  // namespace

TEST(NetworkFile, TextOfSmallNetworkIsTheHandWrittenFile) {
  EXPECT_EQ(NetworkText(SmallNetwork()), kSmallNetworkFile);
}

TEST(NetworkFile, HandWrittenFileLoadsToItsWeights) {
  ExpectSameNetwork(SmallNetwork(), ParseNetwork(kSmallNetworkFile, "small.net"));
}

TEST(NetworkFile, CrLfLineEndsReadTheSame) {
  // The checksum counts each line end as a line feed, so the converted file
  // keeps its checksum line as it is.
  ExpectSameNetwork(SmallNetwork(), ParseNetwork(WithCrLf(kSmallNetworkFile), "small.net"));
}

TEST(NetworkFile, ChecksumReadsInEitherCase) {
  std::string text = kSmallNetworkFile;
  const size_t digits = text.find("32d5b9cfd37d128e");
  text.replace(digits, 16, "32D5B9CFD37D128E");
  ExpectSameNetwork(SmallNetwork(), ParseNetwork(text, "small.net"));
}

TEST(NetworkFile, LastLineNeedsNoLineFeed) {
  std::string text = kSmallNetworkFile;
  text.pop_back();
  ExpectSameNetwork(SmallNetwork(), ParseNetwork(text, "small.net"));
}

TEST(NetworkFile, RandomNetworksRoundTripBitForBit) {
  FiniteFloats values(20240611);
  // Tiny and empty shapes first, then random ones up to 5 wide.
  std::vector<std::vector<int32_t>> shapes = {{0, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0},
                                              {2, 1, 1, 0}, {0, 0, 3, 0}, {3, 2, 0, 5},
                                              {1, 1, 1, 1}};
  for (int i = 0; i < 200; ++i) {
    shapes.push_back({values.Size(5), values.Size(4), values.Size(3), values.Size(5)});
  }
  for (const std::vector<int32_t>& s : shapes) {
    SCOPED_TRACE(testing::Message() << s[0] << " " << s[1] << " " << s[2] << " " << s[3]);
    FeedForwardNet net(s[0], s[1], s[2], s[3]);
    std::vector<float> weights(static_cast<size_t>(net.CountWeights()));
    for (float& w : weights) w = values();
    ASSERT_TRUE(net.ImportWeights(weights));
    const std::string text = NetworkText(net);
    const FeedForwardNet back = ParseNetwork(text, "random.net");
    ExpectSameNetwork(net, back);
    EXPECT_EQ(NetworkText(back), text);
  }
}

TEST(NetworkFile, LoadingBuildsTheNetworkOnceWithItsDraws) {
  // A successful load builds the network as the constructor does, drawing
  // two values a weight, and only then gives it the file's weights.
  ScriptedDraws draws({1000, 0});
  const FeedForwardNet net = ParseNetwork(kSmallNetworkFile, "small.net");
  EXPECT_EQ(draws.count(), 2u * 9);
  ExpectSameNetwork(SmallNetwork(), net);
}

TEST(NetworkFile, TextRefusesWhatNoFileCanHold) {
  struct Case {
    const char* what;
    void (*spoil)(FeedForwardNet&);
  };
  const Case cases[] = {
      {"is not finite",
       [](FeedForwardNet& n) { n.layers[1].neurons[0].weights[2] = limits::infinity(); }},
      {"is not finite",
       [](FeedForwardNet& n) { n.layers[0].neurons[1].weights[0] = -limits::quiet_NaN(); }},
      {"layers do not match", [](FeedForwardNet& n) { n.layers.pop_back(); }},
      {"layer 0 does not match", [](FeedForwardNet& n) { n.layers[0].neurons.pop_back(); }},
      {"neuron 0 of layer 1 does not match",
       [](FeedForwardNet& n) { n.layers[1].neurons[0].weights.pop_back(); }},
      {"layers do not match", [](FeedForwardNet& n) { n.hiddenLayerCount = -1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FeedForwardNet net = SmallNetwork();
    c.spoil(net);
    try {
      NetworkText(net);
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
    }
  }
}
