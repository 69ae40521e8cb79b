// Faults of FANN network files as talvo::Network reads them: FANN's
// scaling lines and the forms that only the layered reader takes, each a
// FileError at its line saying what is wrong.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "talvo/fann_network.h"
#include "talvo/network.h"
#include "talvo/network_files.h"

namespace {

using talvo::Activation;
using talvo::Layer;

// 2 inputs, a logistic layer of 2 (FANN_SIGMOID at 0.5), a tanh output,
// scaling on both sides. Its FANN file: the header on lines 2 to 34
// (layer_sizes on 33, scale_included=1 on 34), the eight scaling lines on
// 35 to 42 (mean, deviation, new_min and factor of the inputs, then of the
// outputs), the neurons on 43 and the connections on 44.
std::string ScaledText() {
  talvo::Network net(2, {Layer{2, Activation::kLogistic, 1}, Layer{1, Activation::kTanh, 1}}, 4);
  talvo::Scaling s;
  s.inputScale = {0.5f, 4};
  s.inputOffset = {-1, 0.25f};
  s.outputScale = {2};
  s.outputOffset = {1};
  net.SetScaling(s);
  return talvo::FannFileText(net);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

std::string LineOf(const std::string& text, const std::string& start) {
  const size_t at = text.find("\n" + start) + 1;
  return text.substr(at, text.find('\n', at) - at + 1);
}

const std::string kOne = "1.00000000000000000000e+00 ";

struct FaultCase {
  const char* title;
  std::string text;
  int64_t line;
  std::string message;
};

std::vector<FaultCase> FaultCases() {
  const std::string text = ScaledText();
  return {
      {"ScaleIncludedTwo", Replaced(text, "scale_included=1", "scale_included=2"), 34,
       "scale_included=2: expected 0 (no scaling) or 1 (scaling parameters follow)"},
      {"TooFewScales", Replaced(text, "scale_mean_in=" + kOne + kOne, "scale_mean_in=" + kOne),
       35, "scale_mean_in holds 1 value, expected 2, one for each input"},
      {"TooManyScales",
       Replaced(text, "scale_mean_out=" + kOne, "scale_mean_out=" + kOne + kOne), 39,
       "scale_mean_out holds more than 1 value, one for each output: \"1.00000000000000000000e+00"},
      {"BadScale", Replaced(text, "scale_new_min_in=", "scale_new_min_in=1.0x "), 37,
       "value 0 of scale_new_min_in is not a number: \"1.0x\""},
      {"InfiniteScale", Replaced(text, "scale_factor_in=", "scale_factor_in=inf "), 38,
       "value 0 of scale_factor_in is not finite: \"inf\""},
      {"MissingLine", Replaced(text, LineOf(text, "scale_mean_out="), ""), 39,
       "expected \"scale_mean_out=\" and a list of numbers, found \"scale_deviation_out="},
      // Reported at the deviation's line once the eight lines are read.
      {"ZeroDeviation",
       Replaced(text, "scale_deviation_in=" + kOne, "scale_deviation_in=0 "), 36,
       "the scaling of input 0 (mean 1, deviation 0, new_min -1, factor 0.5) gives scale inf "
       "and offset -inf: expected a finite scale other than 0 and a finite offset"},
      {"ZeroFactor",
       Replaced(text, "scale_factor_out=2.00000000000000000000e+00", "scale_factor_out=0"), 42,
       "the scaling of output 0 (mean 1, deviation 1, new_min 1, factor 0) gives scale 0 and "
       "offset 1: expected a finite scale other than 0"},
      {"LayerOfBiasAlone", Replaced(text, "layer_sizes=3 3 2 ", "layer_sizes=3 1 2 "), 33,
       "layer 1 has no neuron but its bias neuron: every layer after the inputs must have at "
       "least one"},
      {"SteepnessTooLarge",
       Replaced(text, "(3, 3, 5.00000000000000000000e-01)", "(3, 3, 3e38)"), 43,
       "neuron 3 (neuron 0 of layer 1) has activation steepness 3e38, too large: our steepness "
       "is 2 times FANN's and must be finite"},
  };
}

std::ostream& operator<<(std::ostream& out, const FaultCase& c) { return out << c.title; }

class FannLayeredFault : public testing::TestWithParam<FaultCase> {};

}  // namespace

TEST(FannLayeredFault, TheFileItselfReads) {
  const talvo::Network net = talvo::NetworkFromText(ScaledText(), "fann.net").net;
  EXPECT_EQ(net.GetScaling().inputScale, (std::vector<float>{0.5f, 4}));
  EXPECT_EQ(net.GetScaling().outputOffset, std::vector<float>{1});
}

TEST_P(FannLayeredFault, IsFileErrorAtItsLine) {
  const FaultCase& c = GetParam();
  try {
    talvo::NetworkFromText(c.text, "fann.net");
    ADD_FAILURE() << "no error";
  } catch (const talvo::FileError& e) {
    EXPECT_EQ(e.file(), "fann.net");
    EXPECT_EQ(e.line(), c.line) << e.what();
    EXPECT_EQ(e.message().substr(0, c.message.size()), c.message) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(FannLayered, FannLayeredFault, testing::ValuesIn(FaultCases()),
                         [](const auto& info) { return std::string(info.param.title); });

// FeedForwardNet's FANN reader keeps refusing what it cannot hold, as
// before: scaling, at its line.
TEST(FannLayeredFault, FeedForwardReaderStillRefusesScaling) {
  try {
    talvo::ParseFannNetwork(ScaledText(), "fann.net");
    ADD_FAILURE() << "no error";
  } catch (const talvo::FileError& e) {
    EXPECT_EQ(e.line(), 34) << e.what();
    EXPECT_EQ(e.message().rfind("scale_included=1: the file holds FANN's scaling", 0), 0u);
  }
}
