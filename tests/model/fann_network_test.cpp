// FANN network files against the real FANN library: networks FANN makes
// and saves read into ours, ours written so that FANN loads them, both
// evaluating alike within a bound derived below, and weights going through
// FANN and back bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "fann_peer.h"
#include "model/files/fann_network_format.h"
#include "talvo/fann_network.h"
#include "talvo/files.h"
#include "temp_dir.h"

namespace {

struct Shape {
  int32_t inputs, outputs, hidden, width;
};

std::string ShapeName(const Shape& s) {
  return std::to_string(s.inputs) + "x" + std::to_string(s.outputs) + "x" +
         std::to_string(s.hidden) + "x" + std::to_string(s.width);
}
void PrintTo(const Shape& s, std::ostream* os) { *os << ShapeName(s); }

std::vector<unsigned> FannWidths(const Shape& s) {
  std::vector<unsigned> widths{static_cast<unsigned>(s.inputs)};
  widths.insert(widths.end(), static_cast<size_t>(s.hidden), static_cast<unsigned>(s.width));
  widths.push_back(static_cast<unsigned>(s.outputs));
  return widths;
}

std::vector<uint32_t> Bits(const std::vector<float>& values) {
  std::vector<uint32_t> bits(values.size());
  if (!values.empty()) std::memcpy(bits.data(), values.data(), values.size() * sizeof(float));
  return bits;
}

std::vector<fann_connection> Connections(fann* ann) {
  std::vector<fann_connection> connections(fann_get_total_connections(ann));
  fann_get_connection_array(ann, connections.data());
  return connections;
}

// Whether each of FANN's neurons, by its number, is a bias neuron: the last
// of each layer, after the layer's own neurons, as FANN's layer and bias
// arrays describe them.
std::vector<bool> BiasNeurons(fann* ann) {
  const unsigned layerCount = fann_get_num_layers(ann);
  std::vector<unsigned> widths(layerCount), biases(layerCount);
  fann_get_layer_array(ann, widths.data());
  fann_get_bias_array(ann, biases.data());
  std::vector<bool> bias;
  for (unsigned l = 0; l < layerCount; ++l) {
    bias.insert(bias.end(), widths[l], false);
    bias.insert(bias.end(), biases[l], true);
  }
  return bias;
}

// FANN's weights in our weight order, which is the order of FANN's
// connection array (each neuron in turn, reading the layer before in
// order, its bias last); a weight from a bias neuron changes sign, as
// FANN's bias neuron gives +1 where our bias input is -1.
std::vector<float> AsOurWeights(fann* ann) {
  const std::vector<bool> bias = BiasNeurons(ann);
  std::vector<float> weights;
  for (const fann_connection& c : Connections(ann)) {
    weights.push_back(bias[c.from_neuron] ? -c.weight : c.weight);
  }
  return weights;
}

// Gives FANN's network our weights, the other way round.
void SetOurWeights(fann* ann, const std::vector<float>& weights) {
  const std::vector<bool> bias = BiasNeurons(ann);
  std::vector<fann_connection> connections = Connections(ann);
  ASSERT_EQ(connections.size(), weights.size());
  for (size_t i = 0; i < connections.size(); ++i) {
    connections[i].weight = bias[connections[i].from_neuron] ? -weights[i] : weights[i];
  }
  fann_set_weight_array(ann, connections.data(), static_cast<unsigned>(connections.size()));
}

// How far fann_run's outputs may be from Evaluate's for `inputs`, output by
// output.
//
// Each neuron sums n = inputs + 1 terms w_i x_i, the bias one of them
// (FANN's w (+1) is our (-w) (-1), the same product). FANN sums in float,
// each product rounded, in an order of its own; whatever the order (and
// with or without fused multiply-adds) that sum is within
// gamma(n, u) * S of the exact one, u = 2^-24, gamma(n, u) = n u / (1 - n u),
// S = sum |w_i| |x_i| (Higham, Accuracy and Stability of Numerical
// Algorithms, 2nd ed., sections 3.1 and 4.2). Ours adds each term, exact in
// double, in input order, rounded to double and then to float: each step
// is off by a factor within u' = 2^-24 + 2^-52 of 1, so ours is within
// gamma(n, u') * S. Where the two networks' inputs to a layer differ by
// d_i, the exact sums differ by at most sum |w_i| d_i. In the underflow
// range each rounding may instead be off by up to 2^-150, 2n + 2 of them
// in all (FANN's steepness product 0.5 s, doubled again in its sigmoid,
// loses at most one such bit).
//
// Both then take 1 / (1 + exp(-s)) in double with the C library's exp and
// round it to float (FANN's sigmoid 1 / (1 + exp(-2 * 0.5 * s)), ours
// Logistic(s, 1)): each result is within 2^-25 (half a float ulp below 1)
// plus 2^-51 (the double steps) of the exact logistic, whose slope is at
// most 1/4. FANN's clipping of 0.5 s to +-300 moves no sum nearer to the
// other than 1-Lipschitz clipping allows and changes no float result. So
// a neuron's outputs differ by at most
//   (sum |w_i| d_i + (gamma(n, u) + gamma(n, u')) S + (2n + 2) 2^-150) / 4
//     + 2 (2^-25 + 2^-51),
// from d = 0 at the inputs, layer by layer; S takes the inputs' own
// magnitudes in the first layer and 1 beyond, where every activation of
// either network is in 0 .. 1. The bound is computed in double, whose own
// rounding a factor 1 + 1e-9 covers.
std::vector<double> OutputBounds(const FeedForwardNet& net, const std::vector<float>& inputs) {
  constexpr double kU = 0x1p-24;
  constexpr double kOurU = 0x1p-24 + 0x1p-52;
  constexpr double kLogisticError = 0x1p-25 + 0x1p-51;
  constexpr double kUnderflow = 0x1p-150;
  const auto gamma = [](double n, double u) { return n * u / (1 - n * u); };
  std::vector<double> magnitude, gap(inputs.size(), 0.0);
  for (float x : inputs) magnitude.push_back(std::fabs(x));
  for (const NeuronLayer& layer : net.layers) {
    std::vector<double> next;
    for (const Neuron& neuron : layer.neurons) {
      const size_t n = static_cast<size_t>(neuron.weightCount);
      double spread = 0, size = std::fabs(neuron.weights[n - 1]);
      for (size_t k = 0; k + 1 < n; ++k) {
        spread += std::fabs(neuron.weights[k]) * gap[k];
        size += std::fabs(neuron.weights[k]) * magnitude[k];
      }
      const double sums = spread + (gamma(n, kU) + gamma(n, kOurU)) * size +
                          (2.0 * n + 2) * kUnderflow;
      next.push_back(sums / 4 + 2 * kLogisticError);
    }
    gap = next;
    magnitude.assign(gap.size(), 1.0);
  }
  for (double& g : gap) g *= 1 + 1e-9;
  return gap;
}

// fann_run and Evaluate on the same rows of random inputs in -2 .. 2: each
// output within OutputBounds.
void ExpectAlikeOutputs(fann* ann, const FeedForwardNet& net, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> uniform(-2.0f, 2.0f);
  for (int row = 0; row < 50; ++row) {
    std::vector<float> inputs(static_cast<size_t>(net.inputCount));
    for (float& x : inputs) x = uniform(rng);
    std::vector<float> fannInputs = inputs;
    const fann_type* fannOutputs = fann_run(ann, fannInputs.data());
    const std::vector<float> outputs = net.Evaluate(inputs);
    const std::vector<double> bounds = OutputBounds(net, inputs);
    ASSERT_EQ(outputs.size(), static_cast<size_t>(fann_get_num_output(ann)));
    for (size_t o = 0; o < outputs.size(); ++o) {
      EXPECT_LE(std::fabs(double(fannOutputs[o]) - outputs[o]), bounds[o])
          << "row " << row << ", output " << o << ": FANN " << fannOutputs[o] << ", ours "
          << outputs[o];
    }
  }
}

void ExpectShape(const FeedForwardNet& net, const Shape& s) {
  EXPECT_EQ(net.inputCount, s.inputs);
  EXPECT_EQ(net.outputCount, s.outputs);
  EXPECT_EQ(net.hiddenLayerCount, s.hidden);
  // A FANN network of no hidden layer says nothing of a width.
  EXPECT_EQ(net.hiddenLayerWidth, s.hidden > 0 ? s.width : 0);
}

class FannShapes : public testing::TestWithParam<Shape> {};

// A network FANN makes, randomises (a fixed seed for its rand()) and saves
// reads as FANN's own weights in our order and evaluates as FANN does.
TEST_P(FannShapes, NetworkSavedByFannReadsAndEvaluatesAsFannsOwn) {
  const Shape& s = GetParam();
  TempDir dir;
  const FannPtr ann = MakeFann(FannWidths(s));
  ASSERT_NE(ann, nullptr);
  MakeConvertible(ann.get());
  std::srand(static_cast<unsigned>(s.inputs * 1000 + s.width));
  fann_randomize_weights(ann.get(), -1.5f, 1.5f);
  SavedByFann(ann.get(), dir, "fann.net");
  const FeedForwardNet net = talvo::LoadFannNetwork(dir.Path("fann.net"));
  ExpectShape(net, s);
  EXPECT_EQ(Bits(net.ExportWeights()), Bits(AsOurWeights(ann.get())));
  ExpectAlikeOutputs(ann.get(), net, 7);
}

// Ours written as a FANN file: FANN loads our weights, evaluates as we do,
// and saves again the very bytes we wrote; reading them back gives our
// weights bit for bit.
TEST_P(FannShapes, OursWrittenForFannLoadsEvaluatesAndReadsBack) {
  const Shape& s = GetParam();
  TempDir dir;
  const FeedForwardNet net(s.inputs, s.outputs, s.hidden, s.width);
  talvo::SaveFannNetwork(net, dir.Path("ours.net"));
  const FannPtr ann = LoadedByFann(dir.Path("ours.net"));
  ASSERT_NE(ann, nullptr);
  EXPECT_EQ(Bits(AsOurWeights(ann.get())), Bits(net.ExportWeights()));
  ExpectAlikeOutputs(ann.get(), net, 11);
  EXPECT_EQ(SavedByFann(ann.get(), dir, "again.net"), dir.Read("ours.net"));
  const FeedForwardNet back = talvo::LoadFannNetwork(dir.Path("ours.net"));
  ExpectShape(back, s);
  EXPECT_EQ(Bits(back.ExportWeights()), Bits(net.ExportWeights()));
}

// FannNetworkText writes what fann_save writes for the same network made
// in FANN: fann_create_standard, FANN_SIGMOID at steepness 0.5 everywhere
// (so every other header field at FANN's defaults), and our weights.
TEST_P(FannShapes, TextIsWhatFannSavesForTheSameNetwork) {
  const Shape& s = GetParam();
  TempDir dir;
  const FeedForwardNet net(s.inputs, s.outputs, s.hidden, s.width);
  const FannPtr ann = MakeFann(FannWidths(s));
  ASSERT_NE(ann, nullptr);
  MakeConvertible(ann.get());
  SetOurWeights(ann.get(), net.ExportWeights());
  EXPECT_EQ(talvo::FannNetworkText(net), SavedByFann(ann.get(), dir, "fann.net"));
}

INSTANTIATE_TEST_SUITE_P(Shapes, FannShapes,
                         testing::Values(Shape{2, 1, 1, 3}, Shape{2, 2, 2, 3}, Shape{5, 3, 0, 0},
                                         Shape{1, 1, 4, 1}, Shape{16, 4, 3, 32},
                                         Shape{64, 10, 2, 100}),
                         [](const testing::TestParamInfo<Shape>& i) {
                           return ShapeName(i.param);
                         });

// Shapes only ours makes readily: no inputs, no outputs, hidden layers of
// no neuron (their bias alone feeds the next layer). FANN loads each.
TEST(FannNetworkFile, EmptyLayersGoThroughFannAndBack) {
  for (const Shape& s : {Shape{0, 2, 1, 3}, Shape{3, 0, 1, 2}, Shape{2, 1, 2, 0}}) {
    TempDir dir;
    const FeedForwardNet net(s.inputs, s.outputs, s.hidden, s.width);
    talvo::SaveFannNetwork(net, dir.Path("ours.net"));
    const FannPtr ann = LoadedByFann(dir.Path("ours.net"));
    ASSERT_NE(ann, nullptr) << ShapeName(s);
    EXPECT_EQ(Bits(AsOurWeights(ann.get())), Bits(net.ExportWeights())) << ShapeName(s);
    ExpectAlikeOutputs(ann.get(), net, 13);
    const FeedForwardNet back = talvo::LoadFannNetwork(dir.Path("ours.net"));
    ExpectShape(back, s);
    EXPECT_EQ(Bits(back.ExportWeights()), Bits(net.ExportWeights())) << ShapeName(s);
  }
}

// Weights at float's edges, bias weights among them, keep their bits
// through FANN's reader and writer and ours: signed zeros, the smallest
// subnormal, the largest float, the smallest normal.
TEST(FannNetworkFile, EdgeWeightsKeepTheirBitsThroughFann) {
  using limits = std::numeric_limits<float>;
  TempDir dir;
  FeedForwardNet net(2, 1, 1, 2);
  ASSERT_TRUE(net.ImportWeights({-0.0f, limits::denorm_min(), 0.0f,  //
                                 limits::max(), -limits::min(), -limits::denorm_min(),
                                 0.1f, -limits::max(), -0.0f}));
  talvo::SaveFannNetwork(net, dir.Path("ours.net"));
  const FannPtr ann = LoadedByFann(dir.Path("ours.net"));
  ASSERT_NE(ann, nullptr);
  EXPECT_EQ(Bits(AsOurWeights(ann.get())), Bits(net.ExportWeights()));
  SavedByFann(ann.get(), dir, "fann.net");
  EXPECT_EQ(Bits(talvo::LoadFannNetwork(dir.Path("fann.net")).ExportWeights()),
            Bits(net.ExportWeights()));
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// FANN's own reader takes any white space between the numbers of its
// lists; ours takes spaces and tabs anywhere between them, CR LF line
// ends and blank lines at the end, and reads the same network.
TEST(FannNetworkFile, SpacingAndLineEndsChangeNothing) {
  TempDir dir;
  const FannPtr ann = MakeFann({3, 4, 2});
  MakeConvertible(ann.get());
  std::srand(5);
  fann_randomize_weights(ann.get(), -1.0f, 1.0f);
  const std::string saved = SavedByFann(ann.get(), dir, "fann.net");
  const std::vector<uint32_t> expected =
      Bits(talvo::ParseFannNetwork(saved, "fann.net").ExportWeights());
  // `change` made to the lists alone, the keys of their lines kept.
  const auto inLists = [&](const std::function<std::string(std::string)>& change) {
    std::string text = change(saved);
    for (std::string_view key : {talvo::files::kFannNeuronsKey, talvo::files::kFannConnectionsKey}) {
      text = Replaced(text, change(std::string(key)), std::string(key));
    }
    return text;
  };
  const std::string variants[] = {
      Replaced(saved, "\n", "\r\n"),
      inLists([](std::string t) { return Replaced(Replaced(t, ", ", ","), ") (", ")("); }),
      inLists([](std::string t) { return Replaced(Replaced(t, "(", " \t( "), ",", " ,\t"); }),
      saved + "\n  \n",
      Replaced(saved, "=0.700000", "= 0.7 \t"),
  };
  for (const std::string& text : variants) {
    EXPECT_EQ(Bits(talvo::ParseFannNetwork(text, "variant.net").ExportWeights()), expected)
        << text;
  }
}

// Our table of FANN's activation functions, for messages, is FANN's own.
TEST(FannNetworkFile, ActivationNamesAreFanns) {
  static_assert(FANN_SIGMOID == talvo::files::kFannSigmoid);
  ASSERT_EQ(std::size(talvo::files::kFannActivationNames), std::size(FANN_ACTIVATIONFUNC_NAMES));
  for (size_t i = 0; i < std::size(FANN_ACTIVATIONFUNC_NAMES); ++i) {
    EXPECT_EQ(talvo::files::kFannActivationNames[i], FANN_ACTIVATIONFUNC_NAMES[i]);
  }
}

// Either format is told from its first line, whatever the file's name.
TEST(FannNetworkFile, LoadAnyNetworkTellsTheFormatsApart) {
  TempDir dir;
  const FeedForwardNet net(3, 2, 1, 4);
  talvo::SaveNetwork(net, dir.Path("ours.fann"));
  talvo::SaveFannNetwork(net, dir.Path("theirs.net"));
  const talvo::LoadedNetwork ours = talvo::LoadAnyNetwork(dir.Path("ours.fann"));
  const talvo::LoadedNetwork theirs = talvo::LoadAnyNetwork(dir.Path("theirs.net"));
  EXPECT_EQ(ours.format, talvo::NetworkFormat::kTalvo);
  EXPECT_EQ(theirs.format, talvo::NetworkFormat::kFann);
  EXPECT_EQ(Bits(ours.net.ExportWeights()), Bits(net.ExportWeights()));
  EXPECT_EQ(Bits(theirs.net.ExportWeights()), Bits(net.ExportWeights()));
  dir.Write("other.net", "4 2 1\n0 0\n0\n");
  try {
    talvo::LoadAnyNetwork(dir.Path("other.net"));
    ADD_FAILURE() << "a data file was read as a network";
  } catch (const talvo::FileError& e) {
    EXPECT_EQ(e.file(), dir.Path("other.net"));
    EXPECT_EQ(e.line(), 1);
    EXPECT_EQ(e.message(),
              "not a network file: expected \"talvo-network 1\" or \"FANN_FLO_2.1\" on the first "
              "line");
  }
}

}  // namespace
