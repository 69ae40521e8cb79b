// talvo::Network in network files: version 2 written and read, version 1
// read as the same function, FeedForwardNet's readers on version 2, files
// on disk and standard input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "child_process.h"
#include "scripted_draws.h"
#include "talvo/files.h"
#include "talvo/network.h"
#include "talvo/network_files.h"
#include "temp_dir.h"

namespace {

using talvo::Activation;
using talvo::Layer;
using talvo::Network;
using talvo::NetworkFormat;
using talvo::Scaling;
using limits = std::numeric_limits<float>;

std::vector<uint32_t> BitsOf(const std::vector<float>& values) {
  std::vector<uint32_t> bits;
  for (float v : values) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    bits.push_back(b);
  }
  return bits;
}

// FNV-1a 64 of `body` as 16 hex digits, written out from FNV-1a's
// definition (offset basis 0xcbf29ce484222325, prime 0x100000001b3).
std::string Checksum(const std::string& body) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (unsigned char c : body) hash = (hash ^ c) * 0x100000001b3u;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

void ExpectSame(const Network& expected, const Network& actual) {
  EXPECT_EQ(actual.InputCount(), expected.InputCount());
  EXPECT_EQ(actual.Layers(), expected.Layers());
  EXPECT_EQ(BitsOf(actual.Weights()), BitsOf(expected.Weights()));
  EXPECT_EQ(BitsOf(actual.GetScaling().inputScale), BitsOf(expected.GetScaling().inputScale));
  EXPECT_EQ(BitsOf(actual.GetScaling().inputOffset), BitsOf(expected.GetScaling().inputOffset));
  EXPECT_EQ(BitsOf(actual.GetScaling().outputScale), BitsOf(expected.GetScaling().outputScale));
  EXPECT_EQ(BitsOf(actual.GetScaling().outputOffset),
            BitsOf(expected.GetScaling().outputOffset));
}

// 2 inputs, a tanh layer of 2 at steepness 0.5 and a linear output, its
// nine weights and output scaling chosen to print exactly as written in
// SmallText below.
Network SmallNetwork() {
  Network net(2, {Layer{2, Activation::kTanh, 0.5f}, Layer{1, Activation::kLinear, 1.0f}});
  EXPECT_TRUE(net.ImportWeights({0.5f, -0.25f, 1.0f,  //
                                 -0.0f, 0x1p-149f, limits::max(), 0.1f, -2.0f, 0x1p-126f}));
  Scaling scaling;
  scaling.outputScale = {2.5f};
  scaling.outputOffset = {-1.0f};
  net.SetScaling(scaling);
  return net;
}

// The file of SmallNetwork, written from the format's description in
// model/files/README.md.
std::string SmallText() {
  const std::string body =
      "talvo-network 2\n"
      "inputs 2\n"
      "layers 2\n"
      "layer 0 width 2 activation tanh steepness 0.5\n"
      "layer 1 width 1 activation linear steepness 1\n"
      "input-scaling none\n"
      "output-scaling affine\n"
      "2.5\n"
      "-1\n"
      "layer 0\n"
      "0.5 -0.25 1\n"
      "-0 1e-45 3.4028235e+38\n"
      "layer 1\n"
      "0.1 -2 1.1754944e-38\n";
  return body + "checksum " + Checksum(body) + "\n";
}

TEST(NetworkFileVersion2, WritesTheFormatAsDescribed) {
  EXPECT_EQ(talvo::NetworkFileText(SmallNetwork()), SmallText());
}

TEST(NetworkFileVersion2, ReadsTheFormatAsDescribed) {
  const talvo::ReadNetwork read = talvo::NetworkFromText(SmallText(), "small.net");
  EXPECT_EQ(read.format, NetworkFormat::kTalvo);
  ExpectSame(SmallNetwork(), read.net);
}

// Networks of every activation, odd steepnesses (a subnormal among them),
// scaling on either side or both, and weights drawn from several seeds
// write and read back to the same bits.
TEST(NetworkFileVersion2, EveryActivationAndScalingRoundTrips) {
  const float steepness[] = {1.0f, 0.1f, -3.0f, 0x1p-140f, 7.25e5f};
  size_t i = 0;
  for (const talvo::ActivationInfo& info : talvo::Activations()) {
    const float s = steepness[i % 5];
    const Activation hidden =
        talvo::AllowedInHiddenLayer(info.activation) ? info.activation : Activation::kRelu;
    Network net(3,
                {Layer{4, hidden, s}, Layer{1, Activation::kLogistic, 1.0f},
                 Layer{2, info.activation, s}},
                i);
    Scaling scaling;
    if (i % 3 != 1) {
      scaling.inputScale = {0.5f, -3e-7f, 1e30f};
      scaling.inputOffset = {0, -0.0f, 7};
    }
    if (i % 3 != 0) {
      scaling.outputScale = {4, 1e-30f};
      scaling.outputOffset = {-1, 0.125f};
    }
    net.SetScaling(scaling);
    const talvo::ReadNetwork read =
        talvo::NetworkFromText(talvo::NetworkFileText(net), info.name);
    SCOPED_TRACE(info.name);
    ExpectSame(net, read.net);
    ++i;
  }
}

TEST(NetworkFileVersion2, RefusesNonFiniteValues) {
  Network net = SmallNetwork();
  net.MutableWeights()[4] = limits::infinity();
  try {
    talvo::NetworkFileText(net);
    ADD_FAILURE() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "cannot write the network: weight 1 of neuron 1 of layer 0 is not finite");
  }
}

// A version 1 file reads as the same function: logistic layers at
// steepness 1, no scaling, its weights in the same order; and drawing
// nothing from the process-wide generator.
TEST(NetworkFileVersion1, ReadsAsTheSameFunction) {
  FeedForwardNet old(3, 2, 2, 4);
  std::vector<float> weights(static_cast<size_t>(old.CountWeights()));
  for (size_t k = 0; k < weights.size(); ++k) weights[k] = static_cast<float>(k) * 0.03125f - 1;
  ASSERT_TRUE(old.ImportWeights(weights));
  const std::string text = talvo::NetworkText(old);
  ScriptedDraws draws({0});
  const talvo::ReadNetwork read = talvo::NetworkFromText(text, "old.net");
  EXPECT_EQ(draws.count(), 0u);
  EXPECT_EQ(read.format, NetworkFormat::kTalvo);
  EXPECT_EQ(read.net.InputCount(), 3);
  const std::vector<Layer> layers = {Layer{4, Activation::kLogistic, 1.0f},
                                     Layer{4, Activation::kLogistic, 1.0f},
                                     Layer{2, Activation::kLogistic, 1.0f}};
  EXPECT_EQ(read.net.Layers(), layers);
  EXPECT_EQ(BitsOf(read.net.Weights()), BitsOf(weights));
  EXPECT_TRUE(read.net.GetScaling().Empty());
}

struct ShapeCase {
  const char* title;
  const char* text;  // a version 1 file after its first line, less its checksum
  int64_t line;
  const char* message;
};

// What FeedForwardNet may hold and a layered network may not: a layer of
// no neurons, refused at the size line that makes it.
class Version1WithoutLayeredForm : public testing::TestWithParam<ShapeCase> {};

TEST_P(Version1WithoutLayeredForm, IsRefusedAtItsSizeLine) {
  const ShapeCase& c = GetParam();
  const std::string body = std::string("talvo-network 1\n") + c.text;
  try {
    talvo::NetworkFromText(body + "checksum " + Checksum(body) + "\n", "old.net");
    ADD_FAILURE() << "no error";
  } catch (const talvo::FileError& e) {
    EXPECT_EQ(e.line(), c.line) << e.what();
    EXPECT_EQ(e.message(), c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    NetworkFileVersion1, Version1WithoutLayeredForm,
    testing::Values(
        ShapeCase{"NoOutputs", "inputs 2\noutputs 0\nhidden-layers 0\nhidden-width 0\nlayer 0\n",
                  3, "a network of no outputs has no layered form"},
        // The output neuron reads no inputs: its bias weight alone.
        ShapeCase{"EmptyHiddenLayer",
                  "inputs 2\noutputs 1\nhidden-layers 1\nhidden-width 0\nlayer 0\nlayer 1\n1\n",
                  5, "hidden layers of no neurons have no layered form"}),
    [](const auto& info) { return std::string(info.param.title); });

// FeedForwardNet's reader takes a version 2 file of its own form.
TEST(FeedForwardReader, ReadsVersion2OfItsForm) {
  FeedForwardNet old(2, 3, 2, 5);
  std::vector<float> weights(static_cast<size_t>(old.CountWeights()));
  for (size_t k = 0; k < weights.size(); ++k) weights[k] = 0.5f - static_cast<float>(k) / 64;
  ASSERT_TRUE(old.ImportWeights(weights));
  const std::string text = talvo::NetworkFileText(Network(old));
  ASSERT_EQ(text.rfind("talvo-network 2\n", 0), 0u);
  const FeedForwardNet read = talvo::ParseNetwork(text, "new.net");
  EXPECT_EQ(read.Shape().inputs, 2);
  EXPECT_EQ(read.Shape().outputs, 3);
  EXPECT_EQ(read.Shape().hidden, 2);
  EXPECT_EQ(read.Shape().width, 5);
  EXPECT_EQ(BitsOf(read.ExportWeights()), BitsOf(weights));
}

struct FormCase {
  const char* title;
  std::vector<Layer> layers;
  bool scaled;
  int64_t line;
  std::string message;
};

class NotFeedForwardForm : public testing::TestWithParam<FormCase> {};

// Refused at the line that shows it, with why, drawing nothing.
TEST_P(NotFeedForwardForm, IsRefusedAtItsLine) {
  const FormCase& c = GetParam();
  Network net(2, c.layers);
  if (c.scaled) {
    Scaling scaling;
    scaling.inputScale = {2, 2};
    scaling.inputOffset = {0, 1};
    net.SetScaling(scaling);
  }
  const std::string text = talvo::NetworkFileText(net);
  ScriptedDraws draws({0});
  try {
    talvo::ParseNetwork(text, "new.net");
    ADD_FAILURE() << "no error";
  } catch (const talvo::FileError& e) {
    EXPECT_EQ(e.line(), c.line) << e.what();
    EXPECT_EQ(e.message(),
              c.message +
                  ": only a network of logistic layers at steepness 1, its hidden layers of one "
                  "width and no scaling reads as a FeedForwardNet");
  }
  EXPECT_EQ(draws.count(), 0u);
}

const Layer kLogistic3{3, Activation::kLogistic, 1.0f};
const Layer kLogistic1{1, Activation::kLogistic, 1.0f};

// Lines: 4 is layer 0's, 5 layer 1's, ...; with three layers the scaling
// lines are 7 and 8.
INSTANTIATE_TEST_SUITE_P(
    FeedForwardReader, NotFeedForwardForm,
    testing::Values(
        FormCase{"Tanh", {kLogistic3, Layer{1, Activation::kTanh, 1.0f}}, false, 5,
                 "layer 1 is tanh at steepness 1"},
        FormCase{"Steepness", {Layer{3, Activation::kLogistic, 0.5f}, kLogistic1}, false, 4,
                 "layer 0 is logistic at steepness 0.5"},
        FormCase{"HiddenWidths", {kLogistic3, Layer{2, Activation::kLogistic, 1.0f}, kLogistic1},
                 false, 5, "layer 1 has width 2 and layer 0 3"},
        FormCase{"Scaled", {kLogistic3, kLogistic1}, true, 6, "the file scales its inputs"}),
    [](const auto& info) { return std::string(info.param.title); });

// Saved in either format and read back from the disk: the same network;
// nothing written for one that cannot be saved.
TEST(NetworkFiles, SaveAndLoadInEitherFormat) {
  TempDir dir;
  const Network net = SmallNetwork();
  talvo::SaveNetworkFile(net, dir / "ours.net");
  talvo::SaveNetworkFile(net, dir / "fann.net", NetworkFormat::kFann);
  EXPECT_EQ(dir.Read("ours.net"), SmallText());
  const talvo::ReadNetwork ours = talvo::NetworkFromFile(dir / "ours.net");
  const talvo::ReadNetwork fann = talvo::NetworkFromFile(dir / "fann.net");
  EXPECT_EQ(ours.format, NetworkFormat::kTalvo);
  EXPECT_EQ(fann.format, NetworkFormat::kFann);
  ExpectSame(net, ours.net);
  ExpectSame(net, fann.net);
}

TEST(NetworkFiles, UnsavableWritesNothing) {
  TempDir dir;
  Network nan = SmallNetwork();
  nan.MutableWeights()[0] = limits::quiet_NaN();
  const Network relu(2, {Layer{2, Activation::kRelu, 1.0f}, Layer{1, Activation::kLinear, 1.0f}});
  struct Case {
    const Network& net;
    NetworkFormat format;
    std::string message;
  };
  const Case cases[] = {
      {nan, NetworkFormat::kTalvo,
       "cannot save the network: weight 0 of neuron 0 of layer 0 is not finite"},
      {relu, NetworkFormat::kFann,
       "cannot save the network: layer 0 is relu, which FANN 2.2 has no activation function "
       "for"},
  };
  for (const Case& c : cases) {
    try {
      talvo::SaveNetworkFile(c.net, dir / "x.net", c.format);
      ADD_FAILURE() << "no error";
    } catch (const talvo::FileError& e) {
      EXPECT_EQ(e.line(), 0);
      EXPECT_EQ(e.message().rfind(c.message, 0), 0u) << e.what();
    }
  }
  EXPECT_TRUE(dir.Names().empty());
}

// Standard input reads as a file does, and is named so in errors; run in a
// child, whose standard input the test replaces.
bool ReadsFromStandardInput(const std::string& path, const Network& expected) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0 || dup2(fd, 0) < 0) return false;
  const talvo::ReadNetwork read = talvo::NetworkFromStandardInput();
  return read.format == NetworkFormat::kTalvo && read.net.Layers() == expected.Layers() &&
         BitsOf(read.net.Weights()) == BitsOf(expected.Weights()) &&
         read.net.GetScaling() == expected.GetScaling();
}

bool FailsAsStandardInput(const std::string& path, int64_t line) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0 || dup2(fd, 0) < 0) return false;
  try {
    talvo::NetworkFromStandardInput();
  } catch (const talvo::FileError& e) {
    return e.file() == "standard input" && e.line() == line;
  }
  return false;
}

TEST(NetworkFiles, ReadsStandardInput) {
  TempDir dir;
  dir.Write("good.net", SmallText());
  std::string bad = SmallText();
  bad.replace(bad.find("tanh"), 4, "tahn");
  dir.Write("bad.net", bad);
  const Network expected = SmallNetwork();
  EXPECT_EQ(InChild([&] { return ReadsFromStandardInput(dir / "good.net", expected); }),
            "passed");
  EXPECT_EQ(InChild([&] { return FailsAsStandardInput(dir / "bad.net", 4); }), "passed");
}

}  // namespace
