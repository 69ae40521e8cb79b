// talvo info: the four sizes and the weight count of a network file, then
// its layers and its scaling.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "talvo/network.h"
#include "talvo/network_files.h"
#include "talvo_process.h"
#include "temp_dir.h"

namespace {

struct Shape {
  int64_t inputs, outputs, hiddenLayers, width;
};

// "2x2x2x3", for test names.
std::string ShapeName(const Shape& s) {
  return std::to_string(s.inputs) + "x" + std::to_string(s.outputs) + "x" +
         std::to_string(s.hiddenLayers) + "x" + std::to_string(s.width);
}
void PrintTo(const Shape& s, std::ostream* os) { *os << ShapeName(s); }

// The weight count worked out from the layers, each neuron having a weight
// for each of its inputs and a bias weight: the first hidden layer reads
// the inputs, the others the layer before, the outputs the last hidden
// layer (or the inputs when there is none).
int64_t WeightCount(const Shape& s) {
  if (s.hiddenLayers == 0) return s.outputs * (s.inputs + 1);
  return s.width * (s.inputs + 1) + (s.hiddenLayers - 1) * s.width * (s.width + 1) +
         s.outputs * (s.width + 1);
}

class InfoShapes : public testing::TestWithParam<Shape> {};

TEST_P(InfoShapes, PrintsTheSizesAndTheWeightCount) {
  const Shape& s = GetParam();
  TempDir dir;
  NewNetwork(dir / "net", s.inputs, s.outputs, s.hiddenLayers, s.width);
  const TalvoOutcome info = RunTalvo({"info", dir / "net"});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.err, "");
  // Today's lines first, then a line a layer: every layer of this form is
  // logistic at steepness 1, and nothing is scaled. A network of no hidden
  // layer has no hidden width to keep, and says 0.
  std::string layers;
  for (int64_t i = 0; i <= s.hiddenLayers; ++i) {
    const bool output = i == s.hiddenLayers;
    const int64_t width = output ? s.outputs : s.width;
    layers += "layer " + std::to_string(i) + (output ? " (output): " : " (hidden): ") +
              std::to_string(width) + (width == 1 ? " neuron" : " neurons") +
              ", logistic, steepness 1\n";
  }
  EXPECT_EQ(info.out, "inputs: " + std::to_string(s.inputs) + "\noutputs: " +
                          std::to_string(s.outputs) + "\nhidden layers: " +
                          std::to_string(s.hiddenLayers) + "\nhidden layer width: " +
                          std::to_string(s.hiddenLayers == 0 ? 0 : s.width) + "\nweights: " +
                          std::to_string(WeightCount(s)) + "\n" + layers +
                          "input scaling: none\noutput scaling: none\n");
}

INSTANTIATE_TEST_SUITE_P(Shapes, InfoShapes,
                         testing::Values(Shape{2, 2, 2, 3}, Shape{5, 3, 0, 4}, Shape{1, 4, 3, 7},
                                         Shape{3, 1, 1, 1}),
                         [](const testing::TestParamInfo<Shape>& i) { return ShapeName(i.param); });

struct LayerCase {
  const char* name;
  std::vector<std::string> args;  // of talvo new
  const char* info;               // what info prints, worked out by hand
};

void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.name; }

// Weights: each neuron one per input and a bias, layer after layer.
const LayerCase kLayerCases[] = {
    // 5 x 4 + 2 x 6 + 4 x 3 = 44. The hidden layers differ in width, so
    // there is no one width to print.
    {"WidthsDiffer",
     {"--layers", "3,5,2,4", "--hidden-activation", "relu", "--output-activation", "softmax"},
     "inputs: 3\noutputs: 4\nhidden layers: 2\nweights: 44\n"
     "layer 0 (hidden): 5 neurons, relu, steepness 1\n"
     "layer 1 (hidden): 2 neurons, relu, steepness 1\n"
     "layer 2 (output): 4 neurons, softmax, steepness 1\n"
     "input scaling: none\noutput scaling: none\n"},
    // 16 x 2 + 1 x 17 = 49; of one hidden width, so the width is printed.
    {"OneHiddenWidth",
     {"--layers", "1,16,1", "--hidden-activation", "tanh", "--output-activation", "linear"},
     "inputs: 1\noutputs: 1\nhidden layers: 1\nhidden layer width: 16\nweights: 49\n"
     "layer 0 (hidden): 16 neurons, tanh, steepness 1\n"
     "layer 1 (output): 1 neuron, linear, steepness 1\n"
     "input scaling: none\noutput scaling: none\n"},
    // 2 x 3 = 6.
    {"NoHiddenLayer", {"--layers", "2,2", "--output-activation", "tanh"},
     "inputs: 2\noutputs: 2\nhidden layers: 0\nhidden layer width: 0\nweights: 6\n"
     "layer 0 (output): 2 neurons, tanh, steepness 1\n"
     "input scaling: none\noutput scaling: none\n"},
};

class InfoLayers : public testing::TestWithParam<LayerCase> {};

TEST_P(InfoLayers, PrintsEveryLayer) {
  const LayerCase& c = GetParam();
  TempDir dir;
  std::vector<std::string> args{"new", "-o", dir / "net"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  ASSERT_EQ(RunTalvo(args).status, 0);
  const TalvoOutcome info = RunTalvo({"info", dir / "net"});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.err, "");
  EXPECT_EQ(info.out, c.info);
}

INSTANTIATE_TEST_SUITE_P(Layers, InfoLayers, testing::ValuesIn(kLayerCases),
                         [](const testing::TestParamInfo<LayerCase>& i) { return i.param.name; });

// A steepness other than 1 and scaling on both sides, as FANN's files may
// hold them: printed as the shortest decimals of their floats, in a file of
// ours and in FANN's alike.
TEST(Info, PrintsTheSteepnessAndTheScaling) {
  TempDir dir;
  talvo::Network net(2,
                     {{3, talvo::Activation::kTanh, 0.25f}, {1, talvo::Activation::kLinear, 1.0f}});
  talvo::Scaling scaling;
  scaling.inputScale = {0.5f, 2.0f};
  scaling.inputOffset = {-1.0f, 0.125f};
  scaling.outputScale = {4.0f};
  scaling.outputOffset = {0.5f};
  net.SetScaling(scaling);
  talvo::SaveNetworkFile(net, dir / "ours.net");
  talvo::SaveNetworkFile(net, dir / "fann.net", talvo::NetworkFormat::kFann);
  const std::string expected =
      "inputs: 2\noutputs: 1\nhidden layers: 1\nhidden layer width: 3\nweights: 13\n"
      "layer 0 (hidden): 3 neurons, tanh, steepness 0.25\n"
      "layer 1 (output): 1 neuron, linear, steepness 1\n"
      "input 0 scaling: scale 0.5, offset -1\n"
      "input 1 scaling: scale 2, offset 0.125\n"
      "output 0 scaling: scale 4, offset 0.5\n";
  for (const char* file : {"ours.net", "fann.net"}) {
    const TalvoOutcome info = RunTalvo({"info", dir / file});
    ASSERT_EQ(info.status, 0) << file << ": " << info.err;
    EXPECT_EQ(info.out, expected) << file;
  }
}

}  // namespace
