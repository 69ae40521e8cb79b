// The panel's network: hidden widths and seeds read from text (and what
// is refused, with the piece quoted), the layers a design makes, fresh
// networks from a seed or the process's draws, and the layers in words.
#include "app/lab/core/network_design.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "lab_core_support.h"

namespace {

using talvo::Activation;
using talvo::Layer;
using talvo::lab::NetworkDesign;

// One text and the widths ParseHiddenWidths must read from it; an empty vector means no hidden
// layers.
struct WidthsCase {
  const char* text;
  std::vector<int32_t> widths;
};

TEST(NetworkDesign, ReadsWidthsSeparatedByCommasOrSpaces) {
  // Commas, spaces and tabs all separate widths. Empty pieces between commas are dropped, so
  // "7,,9" gives 7 and 9. Blank text gives no widths at all.
  const WidthsCase cases[] = {
      {"16, 8", {16, 8}},   {"3", {3}},           {"", {}},
      {"   ", {}},          {" 4 ,5,6 ", {4, 5, 6}}, {"2 2\t2", {2, 2, 2}},
      {"7,,9", {7, 9}},     {"32, 1", {32, 1}},
  };
  for (const WidthsCase& c : cases) {
    // The text is streamed in quotes so a failure names its case.
    EXPECT_EQ(talvo::lab::ParseHiddenWidths(c.text), c.widths) << '"' << c.text << '"';
  }
  // HiddenWidthsText joins with a comma and a space, and ParseHiddenWidths reads its output back
  // to the same widths, as the next check shows for 5, 12, 1.
  EXPECT_EQ(talvo::lab::HiddenWidthsText({16, 8}), "16, 8");
  EXPECT_EQ(talvo::lab::HiddenWidthsText({}), "");
  EXPECT_EQ(talvo::lab::ParseHiddenWidths(talvo::lab::HiddenWidthsText({5, 12, 1})),
            (std::vector<int32_t>{5, 12, 1}));
}

// A refused text and the quoted piece the refusal message must begin with.
struct RefusedCase {
  const char* text;
  const char* quoted;  // the piece the message names
};

TEST(NetworkDesign, RefusesWhatIsNotAWidthQuotingIt) {
  // Zero, signs, decimals, exponents, an overlong number and other separators are refused. "8;4"
  // is quoted whole, so a semicolon does not split pieces.
  const RefusedCase cases[] = {
      {"16, x", "\"x\""},      {"0", "\"0\""},       {"-3", "\"-3\""},
      {"4.5", "\"4.5\""},      {"8;4", "\"8;4\""},   {"99999999999", "\"99999999999\""},
      {"+2", "\"+2\""},        {"3e1", "\"3e1\""},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.text);
    // ParseHiddenWidths must throw std::invalid_argument; reaching ADD_FAILURE means it accepted
    // the text.
    try {
      talvo::lab::ParseHiddenWidths(c.text);
      ADD_FAILURE() << "read";
    } catch (const std::invalid_argument& e) {
      // The message is the quoted piece followed by one fixed hint, the same for every case.
      EXPECT_EQ(std::string(e.what()), std::string(c.quoted) +
                                           " is not a width: give each hidden layer's neurons, "
                                           "as 16, 8");
    }
  }
}

TEST(NetworkDesign, ReadsASeedOrNone) {
  // Blank or space-only text means no seed, and spaces around a number are allowed.
  EXPECT_EQ(talvo::lab::ParseSeed(""), std::nullopt);
  EXPECT_EQ(talvo::lab::ParseSeed("  "), std::nullopt);
  EXPECT_EQ(talvo::lab::ParseSeed(" 42 "), std::optional<uint64_t>(42));
  // UINT64_MAX is the largest seed read; one more is refused below.
  EXPECT_EQ(talvo::lab::ParseSeed("18446744073709551615"),
            std::optional<uint64_t>(UINT64_MAX));
  // Negative, overflowing, decimal, word and hexadecimal texts are refused, each quoted in full
  // with the accepted range.
  for (const char* bad : {"-1", "18446744073709551616", "1.5", "seven", "0x10"}) {
    SCOPED_TRACE(bad);
    try {
      talvo::lab::ParseSeed(bad);
      ADD_FAILURE() << "read";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()),
                "\"" + std::string(bad) +
                    "\" is not a seed: give a whole number from 0 to 18446744073709551615, "
                    "or nothing");
    }
  }
  // SeedText writes no seed as empty text and a seed in plain decimal.
  EXPECT_EQ(talvo::lab::SeedText(std::nullopt), "");
  EXPECT_EQ(talvo::lab::SeedText(uint64_t{7}), "7");
}

TEST(NetworkDesign, MakesItsLayersAndReadsThemBack) {
  NetworkDesign design;
  design.hiddenWidths = {16, 8};
  design.hidden = Activation::kTanh;
  design.output = Activation::kSoftmax;
  design.seed = 5;
  // DesignLayers gives each hidden width the hidden activation, then appends an output layer of
  // the given width (3 here) with the output activation, all with factor 1.0.
  const std::vector<Layer> layers = talvo::lab::DesignLayers(design, 3);
  const std::vector<Layer> expected = {
      {16, Activation::kTanh, 1.0f}, {8, Activation::kTanh, 1.0f}, {3, Activation::kSoftmax, 1.0f}};
  EXPECT_EQ(layers, expected);
  // DesignOf takes the seed as an argument and reads the widths and activations back from the
  // network's layers.
  const NetworkDesign back = talvo::lab::DesignOf(talvo::Network(2, layers, 5), design.seed);
  EXPECT_EQ(back.hiddenWidths, design.hiddenWidths);
  EXPECT_EQ(back.hidden, design.hidden);
  EXPECT_EQ(back.output, design.output);
  EXPECT_EQ(back.seed, design.seed);
}

TEST(NetworkDesign, FreshNetworksFromASeedAreTheSeedsDraws) {
  const std::vector<Layer> tanh = {{4, Activation::kTanh, 1.0f}, {1, Activation::kLogistic, 1.0f}};
  const talvo::Network seeded = talvo::lab::FreshNetwork(2, tanh, uint64_t{9});
  // A seeded FreshNetwork has the Network constructor's weights for that seed, repeats for the
  // same seed and differs for another.
  EXPECT_TRUE(SameBits(seeded.Weights(), talvo::Network(2, tanh, 9).Weights()));
  EXPECT_TRUE(SameBits(talvo::lab::FreshNetwork(2, tanh, uint64_t{9}).Weights(), seeded.Weights()));
  EXPECT_FALSE(SameBits(talvo::lab::FreshNetwork(2, tanh, uint64_t{10}).Weights(),
                        seeded.Weights()));
  // Without a seed, a form FeedForwardNet has not: seed 0.
  EXPECT_TRUE(SameBits(talvo::lab::FreshNetwork(2, tanh, std::nullopt).Weights(),
                       talvo::Network(2, tanh, 0).Weights()));
  // Logistic layers of one width with a seed: the seed's draws too.
  const std::vector<Layer> plain = {{3, Activation::kLogistic, 1.0f},
                                    {3, Activation::kLogistic, 1.0f},
                                    {1, Activation::kLogistic, 1.0f}};
  EXPECT_TRUE(SameBits(talvo::lab::FreshNetwork(2, plain, uint64_t{4}).Weights(),
                       talvo::Network(2, plain, 4).Weights()));
}

// Logistic layers of one hidden width are the form NetworkShape describes: 2 inputs, 1 output, 2
// hidden layers of 3, as checked at the shape below.
TEST(NetworkDesign, WithoutASeedFeedForwardFormTakesTheProcesssNextDraws) {
  const std::vector<Layer> plain = {{3, Activation::kLogistic, 1.0f},
                                    {3, Activation::kLogistic, 1.0f},
                                    {1, Activation::kLogistic, 1.0f}};
  const talvo::Network first = talvo::lab::FreshNetwork(2, plain, std::nullopt);
  const talvo::Network second = talvo::lab::FreshNetwork(2, plain, std::nullopt);
  EXPECT_TRUE((first.Shape() == talvo::NetworkShape{2, 1, 2, 3}));
  EXPECT_EQ(first.Layers(), plain);
  // Two unseeded networks made in a row must differ.
  EXPECT_FALSE(SameBits(first.Weights(), second.Weights())) << "each a new draw";
  // Neither is seed 0's network, which the layer form would draw.
  EXPECT_FALSE(SameBits(first.Weights(), talvo::Network(2, plain, 0).Weights()));
}

TEST(NetworkDesign, SaysTheLayersInWords) {
  talvo::Network net(2, {{16, Activation::kTanh, 1.0f}, {8, Activation::kRelu, 0.5f},
                         {1, Activation::kLogistic, 1.0f}});
  // Each layer is written as its width and activation name, and " x" with the factor only when the
  // factor is not 1.
  EXPECT_EQ(talvo::lab::LayersText(net), "layers 16 tanh, 8 relu x0.5, 1 logistic");
  talvo::Scaling s;
  s.inputScale = {2, 2};
  s.inputOffset = {0, 0};
  net.SetScaling(s);
  // Scaling that sets only the input parts adds "; inputs scaled".
  EXPECT_EQ(talvo::lab::LayersText(net), "layers 16 tanh, 8 relu x0.5, 1 logistic; inputs scaled");
  s.outputScale = {3};
  s.outputOffset = {1};
  net.SetScaling(s);
  EXPECT_EQ(talvo::lab::LayersText(net),
            "layers 16 tanh, 8 relu x0.5, 1 logistic; inputs and outputs scaled");
  // This construction has a single logistic layer of 2, and no scaling note is added.
  EXPECT_EQ(talvo::lab::LayersText(talvo::Network(3, 2, 0, 0)), "layers 2 logistic");
}

}  // namespace
