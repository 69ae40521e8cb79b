// Faults of version 2 network files: each is a FileError naming the file
// and the line, from NetworkFromText and from FeedForwardNet's reader alike,
// and nothing is built.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "scripted_draws.h"
#include "text_lines.h"
#include "talvo/files.h"
#include "talvo/network_files.h"

namespace {

// FNV-1a 64 of `body` as 16 hex digits, from FNV-1a's definition, so that
// each bad file differs from a valid one only in its fault.
std::string Checksum(const std::string& body) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (unsigned char c : body) hash = (hash ^ c) * 0x100000001b3u;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

std::string Sealed(const std::string& body) { return body + "checksum " + Checksum(body) + "\n"; }

// The lines of a valid version 2 file (lines 1 to 14; the checksum is line
// 15), with line `line` replaced by `text` ("" removes the line). The
// weights are written longer than they need, so that the file holds more
// than the least its layers call for even with a line less.
std::string Body(int line = 0, const std::string& text = "") {
  const std::vector<std::string> lines = {"talvo-network 2",
                                          "inputs 2",
                                          "layers 2",
                                          "layer 0 width 2 activation tanh steepness 0.5",
                                          "layer 1 width 1 activation linear steepness 1",
                                          "input-scaling none",
                                          "output-scaling affine",
                                          "2.5",
                                          "-1",
                                          "layer 0",
                                          "0.515625 -0.2578125 1.0078125",
                                          "-0 1e-45 2.001953125",
                                          "layer 1",
                                          "0.100000001 -2.50000000 3.25000000"};
  return JoinedLines(lines, line, text);
}

std::string Erased(std::string text, const std::string& part) {
  return text.erase(text.find(part), part.size());
}

std::string Layer0(const std::string& rest) { return "layer 0 " + rest; }

struct FaultCase {
  const char* title;
  std::string text;
  int64_t line;
  std::string message;
};

std::vector<FaultCase> FaultCases() {
  const std::string names =
      "logistic, tanh, linear, linear-piece, linear-piece-symmetric, relu, leaky-relu, softmax, "
      "stepwise or stepwise-symmetric";
  return {
      {"OtherVersion", Sealed(Body(1, "talvo-network 3")), 1,
       "unsupported version 3, expected \"talvo-network 1\" or \"talvo-network 2\""},
      // A version 1 body under a version 2 line.
      {"Version1Sizes", Sealed(Body(3, "outputs 1")), 3,
       "expected \"layers\" and a count, found \"outputs 1\""},
      {"NoLayers", Sealed(Body(3, "layers 0")), 3,
       "layers must be at least 1: a network has an output layer"},
      {"LayerCountNotACount", Sealed(Body(3, "layers two")), 3,
       "layers must be a whole number from 0 to 2147483647, found \"two\""},
      // Each layer line takes at least 52 bytes with its weights' layer line.
      {"MoreLayersThanBytes", Sealed("talvo-network 2\ninputs 1\nlayers 1000000\n"), 3,
       "the file says 1000000 layers, more than the"},
      {"LayerLineForm", Sealed(Body(4, Layer0("width 2 tanh 0.5"))), 4,
       "expected \"layer 0 width W activation A steepness S\", found \"layer 0 width 2 tanh "
       "0.5\""},
      {"LayerNumber", Sealed(Body(5, "layer 2 width 1 activation linear steepness 1")), 5,
       "expected \"layer 1 width W activation A steepness S\""},
      {"ZeroWidth", Sealed(Body(4, Layer0("width 0 activation tanh steepness 0.5"))), 4,
       "the width of layer 0 must be a whole number from 1 to 2147483647, found \"0\""},
      {"UnknownActivation", Sealed(Body(4, Layer0("width 2 activation sigmoid steepness 1"))), 4,
       "layer 0 has activation \"sigmoid\", expected " + names},
      {"ActivationCase", Sealed(Body(4, Layer0("width 2 activation Tanh steepness 1"))), 4,
       "layer 0 has activation \"Tanh\""},
      {"SoftmaxHidden", Sealed(Body(4, Layer0("width 2 activation softmax steepness 1"))), 4,
       "layer 0 is a hidden layer and softmax is for the output layer only"},
      {"BadSteepness", Sealed(Body(4, Layer0("width 2 activation tanh steepness 0.5x"))), 4,
       "the steepness of layer 0 is not a number: \"0.5x\""},
      {"InfiniteSteepness", Sealed(Body(5, "layer 1 width 1 activation linear steepness -inf")),
       5, "the steepness of layer 1 is not finite: \"-inf\""},
      {"LongLayerLine",
       Sealed(Body(4, Layer0("width 2 activation tanh steepness 0.5" + std::string(90, ' ')))),
       4, "line too long: at most 128 bytes expected for"},
      // 2^31 - 1 inputs into one neuron: 2^31 weights.
      {"TooManyWeights",
       Sealed("talvo-network 2\ninputs 2147483647\nlayers 1\n" +
              Layer0("width 1 activation linear steepness 1\n")),
       4, "the layers make more weights than the 2147483647 a network can hold"},
      // 1000 x 1001 weights need 2 MB; the file is tiny.
      {"MoreWeightsThanBytes",
       Sealed("talvo-network 2\ninputs 1000\nlayers 1\n" +
              Layer0("width 1000 activation linear steepness 1\n")),
       4, "the sizes call for 1001000 weights in 1 layer, more than the"},
      {"ScalingWord", Sealed(Body(6, "input-scaling yes")), 6,
       "expected \"input-scaling none\" or \"input-scaling affine\", found \"input-scaling yes\""},
      {"ScalingSidesInOrder", Sealed(Body(6, "output-scaling none")), 6,
       "expected \"input-scaling none\" or \"input-scaling affine\""},
      {"ScaleCount", Sealed(Body(8, "2.5 3")), 8, "expected 1 scale for the outputs, found 2"},
      {"ZeroScale", Sealed(Body(8, "-0")), 8, "scale 0 of the outputs is 0: a scale must not be"},
      {"NanScale", Sealed(Body(8, "nan")), 8, "scale 0 of the outputs is not finite: \"nan\""},
      {"BadOffset", Sealed(Body(9, "-1x")), 9, "offset 0 of the outputs is not a number: \"-1x\""},
      // The next line, "layer 0", read as the offsets.
      {"MissingOffsets", Sealed(Body(9, "")), 9, "expected 1 offset for the outputs, found 2"},
      // Each layer's width sets how many neuron lines follow its layer line.
      {"WidthSetsNeuronLines", Sealed(Body(4, Layer0("width 3 activation tanh steepness 0.5"))),
       13, "expected 3 weights for neuron 2 of layer 0, found 2"},
      // And the width of the layer before sets how many weights a neuron has.
      {"WidthSetsWeights",
       Sealed(Erased(Body(4, Layer0("width 1 activation tanh steepness 0.5")),
                     "-0 1e-45 2.001953125\n")),
       13, "expected 2 weights for neuron 0 of layer 1, found 3"},
      {"WeightCount", Sealed(Body(11, "0.5 -0.25")), 11,
       "expected 3 weights for neuron 0 of layer 0, found 2"},
      {"BadWeight", Sealed(Body(14, "0.1 -2 3.25e")), 14,
       "weight 2 of neuron 0 of layer 1 is not a number: \"3.25e\""},
      // The two layer lines left take 92 bytes; each layer takes at least 52.
      {"EndsAfterLayers", Body().substr(0, Body().find("input-scaling")), 3,
       "the file says 2 layers, more than the 92 bytes left in the file can hold"},
      // The weights' 2 bytes each are counted once the layers are read.
      {"EndsAfterScaling", Body().substr(0, Body().find("layer 0\n")), 5,
       "the sizes call for 9 weights in 2 layers, more than the 48 bytes left"},
      {"EndsBeforeChecksum", Body(), 15,
       "unexpected end of file, expected \"checksum\" and 16 hex digits"},
      // The checksum covers the layer and scaling lines.
      {"ChecksumCoversActivation",
       [] {
         std::string text = Sealed(Body());
         return text.replace(text.find("tanh"), 4, "relu");
       }(),
       15, "checksum mismatch: the file says "},
      {"ChecksumCoversScaling",
       [] {
         std::string text = Sealed(Body());
         return text.replace(text.find("2.5\n"), 3, "2.6");
       }(),
       15, "checksum mismatch: the file says "},
  };
}

std::ostream& operator<<(std::ostream& out, const FaultCase& c) { return out << c.title; }

class NetworkFileVersion2Fault : public testing::TestWithParam<FaultCase> {};

template <class Read>
void ExpectFault(const FaultCase& c, const Read& read) {
  ScriptedDraws draws({0});
  try {
    read();
    ADD_FAILURE() << "no error";
  } catch (const talvo::FileError& e) {
    EXPECT_EQ(e.file(), "app.net");
    EXPECT_EQ(e.line(), c.line) << e.what();
    EXPECT_NE(e.message().find(c.message), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()), "app.net:" + std::to_string(c.line) + ": " + e.message());
  }
  EXPECT_EQ(draws.count(), 0u);
}

}  // namespace

TEST(NetworkFileVersion2Fault, TheBodyItselfIsValid) {
  EXPECT_EQ(talvo::NetworkFromText(Sealed(Body()), "app.net").net.CountWeights(), 9);
}

TEST_P(NetworkFileVersion2Fault, IsFileErrorAtItsLine) {
  ExpectFault(GetParam(), [&] { talvo::NetworkFromText(GetParam().text, "app.net"); });
}

// FeedForwardNet's reader finds the same faults first, before it looks at
// whether the network is of its form.
TEST_P(NetworkFileVersion2Fault, IsTheSameFaultForFeedForwardNet) {
  ExpectFault(GetParam(), [&] { talvo::ParseNetwork(GetParam().text, "app.net"); });
}

INSTANTIATE_TEST_SUITE_P(NetworkFile, NetworkFileVersion2Fault, testing::ValuesIn(FaultCases()),
                         [](const auto& info) { return std::string(info.param.title); });
