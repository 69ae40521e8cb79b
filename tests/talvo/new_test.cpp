// talvo new: standard output and -o give the same network file text, the
// layer form makes the layers and draws asked for, and shapes the model
// refuses are refused with nothing written. (That the four sizes' weights
// are the generator's first draws is new_draws_test.cpp; the layer form's
// usage errors are in usage_errors_test.cpp.)
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "talvo/network.h"
#include "talvo/network_files.h"
#include "talvo_process.h"
#include "temp_dir.h"

namespace {

struct Shape {
  std::string inputs, outputs, hiddenLayers, width;
};

// "2x2x2x3", for test names.
std::string ShapeName(const Shape& s) {
  return s.inputs + "x" + s.outputs + "x" + s.hiddenLayers + "x" + s.width;
}
void PrintTo(const Shape& s, std::ostream* os) { *os << ShapeName(s); }

std::vector<std::string> NewArgs(const Shape& s) {
  return {"new", "--inputs", s.inputs, "--outputs", s.outputs, "--hidden-layers", s.hiddenLayers,
          "--width", s.width};
}

class NewShapes : public testing::TestWithParam<Shape> {};

// Each run is a process of its own, so both draw the same weights; the
// text must be the same byte for byte, end with a line feed and be a
// network file of the asked sizes.
TEST_P(NewShapes, StandardOutputHoldsWhatMinusOWrites) {
  const Shape& shape = GetParam();
  TempDir dir;
  const TalvoOutcome printed = RunTalvo(NewArgs(shape));
  ASSERT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(printed.err, "");

  std::vector<std::string> toFile = NewArgs(shape);
  toFile.insert(toFile.end(), {"-o", dir / "net"});
  const TalvoOutcome written = RunTalvo(toFile);
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "");
  EXPECT_EQ(written.err, "");
  EXPECT_EQ(ReadFile(dir / "net"), printed.out);

  std::vector<std::string> toDash = NewArgs(shape);
  toDash.insert(toDash.end(), {"-o", "-"});
  EXPECT_EQ(RunTalvo(toDash).out, printed.out);

  ASSERT_FALSE(printed.out.empty());
  EXPECT_EQ(printed.out.back(), '\n');
  const std::optional<talvo::NetworkShape> sizes =
      talvo::NetworkFromText(printed.out, "standard output").net.Shape();
  ASSERT_TRUE(sizes.has_value()) << "not a network of the four sizes' form";
  EXPECT_EQ(std::to_string(sizes->inputs), shape.inputs);
  EXPECT_EQ(std::to_string(sizes->outputs), shape.outputs);
  EXPECT_EQ(std::to_string(sizes->hidden), shape.hiddenLayers);
  // A network of no hidden layer has no hidden width to keep: its files
  // say none, and it reads back as width 0.
  EXPECT_EQ(std::to_string(sizes->width), shape.hiddenLayers == "0" ? "0" : shape.width);
}

INSTANTIATE_TEST_SUITE_P(Shapes, NewShapes,
                         testing::Values(Shape{"2", "2", "2", "3"}, Shape{"2", "1", "1", "3"},
                                         Shape{"7", "3", "0", "5"}, Shape{"1", "1", "3", "16"}),
                         [](const testing::TestParamInfo<Shape>& i) { return ShapeName(i.param); });

struct LayerCase {
  const char* name;
  std::vector<std::string> args;  // after "new"
  // What they ask for, written out by hand: the inputs, then each layer.
  int32_t inputs;
  std::vector<talvo::Layer> layers;
  uint64_t seed;
};

void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.name; }

using talvo::Activation;
const LayerCase kLayerCases[] = {
    {"DefaultsAreLogisticAndSeedZero", {"--layers", "2,16,8,1"}, 2,
     {{16, Activation::kLogistic, 1.0f}, {8, Activation::kLogistic, 1.0f},
      {1, Activation::kLogistic, 1.0f}},
     0},
    {"TanhAndSoftmax",
     {"--layers", "2,16,8,3", "--hidden-activation", "tanh", "--output-activation", "softmax",
      "--seed", "7"},
     2,
     {{16, Activation::kTanh, 1.0f}, {8, Activation::kTanh, 1.0f}, {3, Activation::kSoftmax, 1.0f}},
     7},
    {"ReluToLinear",
     {"--output-activation", "linear", "--layers", "1,16,1", "--hidden-activation", "relu",
      "--seed", "18446744073709551615"},
     1, {{16, Activation::kRelu, 1.0f}, {1, Activation::kLinear, 1.0f}}, 18446744073709551615u},
    {"LeakyReluNoHiddenLayerOutputTanh",
     {"--layers", "0,2", "--hidden-activation", "leaky-relu", "--output-activation", "tanh"}, 0,
     {{2, Activation::kTanh, 1.0f}}, 0},
    {"LeakyReluHidden", {"--layers", "3,4,4,4,2", "--hidden-activation", "leaky-relu"}, 3,
     {{4, Activation::kLeakyRelu, 1.0f}, {4, Activation::kLeakyRelu, 1.0f},
      {4, Activation::kLeakyRelu, 1.0f}, {2, Activation::kLogistic, 1.0f}},
     0},
};

class NewLayers : public testing::TestWithParam<LayerCase> {};

// The file holds the layers asked for and the weights the model draws for
// them from the seed; -o and standard output agree.
TEST_P(NewLayers, WritesTheLayersAskedForDrawnFromTheSeed) {
  const LayerCase& c = GetParam();
  TempDir dir;
  std::vector<std::string> args{"new"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const TalvoOutcome printed = RunTalvo(args);
  ASSERT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(printed.err, "");
  args.insert(args.end(), {"-o", dir / "net"});
  const TalvoOutcome written = RunTalvo(args);
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "");
  EXPECT_EQ(ReadFile(dir / "net"), printed.out);

  const talvo::Network net = talvo::NetworkFromText(printed.out, "standard output").net;
  EXPECT_EQ(net.InputCount(), c.inputs);
  EXPECT_EQ(net.Layers(), c.layers);
  EXPECT_TRUE(net.GetScaling().Empty());
  EXPECT_EQ(net, talvo::Network(c.inputs, c.layers, c.seed));
}

INSTANTIATE_TEST_SUITE_P(Layers, NewLayers, testing::ValuesIn(kLayerCases),
                         [](const testing::TestParamInfo<LayerCase>& i) { return i.param.name; });

// The seed reaches the draws: another seed, other weights; the same seed
// given or left to its default, the same file.
TEST(NewLayers, TheSeedChoosesTheWeights) {
  const TalvoOutcome byDefault = RunTalvo({"new", "--layers", "2,5,1"});
  const TalvoOutcome zero = RunTalvo({"new", "--layers", "2,5,1", "--seed", "0"});
  const TalvoOutcome one = RunTalvo({"new", "--layers", "2,5,1", "--seed", "1"});
  ASSERT_EQ(byDefault.status, 0) << byDefault.err;
  EXPECT_EQ(zero.out, byDefault.out);
  ASSERT_EQ(one.status, 0) << one.err;
  const talvo::Network a = talvo::NetworkFromText(zero.out, "seed 0").net;
  const talvo::Network b = talvo::NetworkFromText(one.out, "seed 1").net;
  EXPECT_EQ(a.Layers(), b.Layers());
  EXPECT_NE(a.Weights(), b.Weights());
}

// 2^31 - 1 inputs of one output neuron make 2^31 weights, one more than
// int32_t holds, which the model's constructor refuses: exit status 2, a
// "talvo: " message, and no file.
TEST(New, RefusesAShapeTheModelRefusesWritingNothing) {
  TempDir dir;
  const TalvoOutcome outcome =
      RunTalvo({"new", "--inputs", "2147483647", "--outputs", "1", "--hidden-layers", "0",
                "--width", "0", "-o", dir / "net"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err.rfind("talvo: ", 0), 0u) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_TRUE(dir.Names().empty());
}

// A hidden layer of no neurons, which FeedForwardNet allowed, is a network
// the layered model refuses: exit status 2, its message, no file.
TEST(New, RefusesAHiddenLayerOfNoNeurons) {
  TempDir dir;
  const TalvoOutcome outcome =
      RunTalvo({"new", "--inputs", "3", "--outputs", "1", "--hidden-layers", "1", "--width", "0",
                "-o", dir / "net"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err, "talvo: layer 0 has 0 neurons; every layer needs at least 1\n");
  EXPECT_EQ(outcome.out, "");
  EXPECT_TRUE(dir.Names().empty());
}

}  // namespace
