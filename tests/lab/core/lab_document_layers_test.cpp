// The document on networks of any layers: a design's widths, activations
// and seed applied (and refused beyond the limits, changing nothing),
// training such a network as Train does, saving it in both formats and
// opening it again, and files whose layers carry what the panel does not
// set (steepness, stepwise activations, scaling) opened as they are.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/lab/core/lab_document.h"
#include "app/lab/core/lab_limits.h"
#include "lab_core_support.h"
#include "talvo/activation.h"
#include "talvo/network_files.h"
#include "talvo/training.h"
#include "temp_dir.h"

namespace {

using talvo::Activation;
using talvo::Layer;
using talvo::lab::LabDocument;
using talvo::lab::NetworkDesign;

NetworkDesign Design(std::vector<int32_t> widths, Activation hidden, Activation output,
                     std::optional<uint64_t> seed) {
  NetworkDesign d;
  d.hiddenWidths = std::move(widths);
  d.hidden = hidden;
  d.output = output;
  d.seed = seed;
  return d;
}

void StepEpochs(LabDocument& d, int count) {
  const int64_t target = d.History().LastEpoch() + count;
  for (int i = 0; i < count; ++i) d.Step();
  ASSERT_TRUE(Eventually([&] { return d.History().LastEpoch() == target && !d.Status().running; }));
}

TEST(LabDocumentLayers, ADesignGivesItsLayersDrawnFromItsSeed) {
  LabDocument d;
  d.Redesign(Design({16, 8}, Activation::kTanh, Activation::kLinear, 3));
  const std::vector<Layer> expected = {
      {16, Activation::kTanh, 1.0f}, {8, Activation::kTanh, 1.0f}, {1, Activation::kLinear, 1.0f}};
  EXPECT_EQ(d.Layers(), expected);
  EXPECT_EQ(d.Shape(), std::nullopt) << "not FeedForwardNet's form";
  EXPECT_TRUE(SameBits(d.NetworkAt(0).Weights(), talvo::Network(2, expected, 3).Weights()));
  EXPECT_EQ(d.Design().seed, std::optional<uint64_t>(3));
  EXPECT_EQ(d.Design().hiddenWidths, (std::vector<int32_t>{16, 8}));

  // Reset draws from the seed again: the same weights.
  StepEpochs(d, 2);
  d.Reset();
  EXPECT_EQ(d.History().LastEpoch(), 0);
  EXPECT_TRUE(SameBits(d.NetworkAt(0).Weights(), talvo::Network(2, expected, 3).Weights()));

  // The spin controls' change keeps the activations and the seed.
  d.Reshape(2, 5);
  const std::vector<Layer> five = {
      {5, Activation::kTanh, 1.0f}, {5, Activation::kTanh, 1.0f}, {1, Activation::kLinear, 1.0f}};
  EXPECT_EQ(d.Layers(), five);
  EXPECT_TRUE(SameBits(d.NetworkAt(0).Weights(), talvo::Network(2, five, 3).Weights()));

  // New data of other counts: the layers kept, the output layer as wide
  // as the data's outputs, drawn from the seed.
  TempDir dir;
  dir.Write("three.data", "2 3 2\n1 2 3\n0 1\n4 5 6\n1 0\n");
  d.OpenData(dir.Path("three.data"));
  const std::vector<Layer> two = {
      {5, Activation::kTanh, 1.0f}, {5, Activation::kTanh, 1.0f}, {2, Activation::kLinear, 1.0f}};
  EXPECT_EQ(d.Layers(), two);
  EXPECT_TRUE(SameBits(d.NetworkAt(0).Weights(), talvo::Network(3, two, 3).Weights()));
}

TEST(LabDocumentLayers, WithoutASeedLogisticLayersOfOneWidthAreTodaysNetworks) {
  LabDocument d;
  d.Redesign(Design({4, 4}, Activation::kLogistic, Activation::kLogistic, std::nullopt));
  EXPECT_EQ(d.Shape(), (talvo::NetworkShape{2, 1, 2, 4}));
  const std::vector<float> first = d.NetworkAt(0).Weights();
  d.Reset();
  EXPECT_FALSE(SameBits(d.NetworkAt(0).Weights(), first)) << "the process's next draws";
  // Another form without a seed: seed 0's draws, the same at every Reset.
  d.Redesign(Design({4, 4}, Activation::kRelu, Activation::kLogistic, std::nullopt));
  const talvo::Network zero(
      2, {{4, Activation::kRelu, 1.0f}, {4, Activation::kRelu, 1.0f}, {1, Activation::kLogistic, 1.0f}},
      0);
  EXPECT_TRUE(SameBits(d.NetworkAt(0).Weights(), zero.Weights()));
  d.Reset();
  EXPECT_TRUE(SameBits(d.NetworkAt(0).Weights(), zero.Weights()));
}

struct RefusedDesign {
  const char* what;
  NetworkDesign design;
  const char* message;
};

TEST(LabDocumentLayers, RefusesDesignsBeyondTheLimitsChangingNothing) {
  const RefusedDesign cases[] = {
      {"five hidden layers", Design({2, 2, 2, 2, 2}, Activation::kTanh, Activation::kLogistic, 0),
       "the lab takes at most 4 hidden layers"},
      {"a layer of 33", Design({8, 33}, Activation::kTanh, Activation::kLogistic, 0),
       "the lab takes hidden layers of 1 to 32 neurons"},
      // 1.6 billion weights, refused before any is drawn.
      {"layers of 40000", Design({40000, 40000}, Activation::kTanh, Activation::kLogistic, 0),
       "the lab takes hidden layers of 1 to 32 neurons"},
      {"a layer of none", Design({8, 0}, Activation::kTanh, Activation::kLogistic, 0), nullptr},
      {"softmax in a hidden layer", Design({8}, Activation::kSoftmax, Activation::kLogistic, 0),
       nullptr},
  };
  LabDocument d;
  StepEpochs(d, 2);
  const std::vector<float> weights = d.NetworkAt(0).Weights();
  const talvo::lab::EpochHistory* history = &d.History();
  for (const RefusedDesign& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      d.Redesign(c.design);
      ADD_FAILURE() << "taken";
    } catch (const std::invalid_argument& e) {
      if (c.message != nullptr) EXPECT_EQ(std::string(e.what()), c.message);
      else EXPECT_FALSE(std::string(e.what()).empty());
    }
    EXPECT_EQ(&d.History(), history);
    EXPECT_EQ(d.History().LastEpoch(), 2);
    EXPECT_TRUE(SameBits(d.NetworkAt(0).Weights(), weights));
    EXPECT_EQ(d.Design().seed, std::nullopt) << "the refused design's seed is not taken";
  }
}

// The lab's training of a 2-16-8-1 tanh network on two moons is Train's
// on the same network and rows, bit for bit, epoch by epoch.
TEST(LabDocumentLayers, TrainsANetworkOfAnyLayersAsTrainDoes) {
  LabDocument d;
  talvo::lab::BuiltinChoice moons;
  moons.set = talvo::lab::BuiltinSet::kTwoMoons;
  moons.rows = 256;
  d.UseBuiltin(moons);
  d.Redesign(Design({16, 8}, Activation::kTanh, Activation::kLogistic, 11));
  StepEpochs(d, 6);
  for (const int64_t epochs : {int64_t{1}, int64_t{6}}) {
    talvo::Network expected = d.NetworkAt(0);
    talvo::TrainingOptions o = d.Options();
    o.maxEpochs = epochs;
    talvo::Train(expected, d.Data(), o);
    EXPECT_TRUE(SameBits(d.NetworkAt(epochs).Weights(), expected.Weights())) << epochs;
  }
  EXPECT_LT(d.History().ReportAt(6).trainingError, d.History().ReportAt(1).trainingError);
}

TEST(LabDocumentLayers, SavesInEitherFormatAndOpensItAgain) {
  TempDir dir;
  LabDocument d;
  d.Redesign(Design({6, 3}, Activation::kTanh, Activation::kLogistic, 2));
  StepEpochs(d, 3);
  const talvo::Network trained = d.NetworkAt(3);

  d.SaveNetwork(dir.Path("ours.net"), 3);
  EXPECT_EQ(d.NetworkPath(), dir.Path("ours.net"));
  EXPECT_EQ(dir.Read("ours.net"), talvo::NetworkFileText(trained));
  EXPECT_EQ(dir.Read("ours.net").rfind("talvo-network 2", 0), 0u) << "version 2";
  d.SaveNetwork(dir.Path("fann.net"), 3, talvo::NetworkFormat::kFann);
  EXPECT_TRUE(d.NetworkPath().empty()) << "Save must not write ours over FANN's";
  EXPECT_EQ(dir.Read("fann.net"), talvo::FannFileText(trained));
  EXPECT_FALSE(d.HasUnsavedTraining());

  for (const char* name : {"ours.net", "fann.net"}) {
    SCOPED_TRACE(name);
    LabDocument again;
    again.OpenNetwork(dir.Path(name));
    EXPECT_EQ(again.Layers(), trained.Layers());
    EXPECT_TRUE(SameBits(again.NetworkAt(0).Weights(), trained.Weights()));
    EXPECT_EQ(again.History().LastEpoch(), 0);
  }
}

TEST(LabDocumentLayers, OpensLayersThePanelDoesNotSetAsTheFileHasThem) {
  TempDir dir;
  talvo::Network net(2, {{5, Activation::kStepwiseSymmetric, 0.5f},
                         {4, Activation::kLeakyRelu, 1.0f},
                         {1, Activation::kStepwise, 2.0f}},
                     8);
  talvo::Scaling s;
  s.inputScale = {0.5f, 2.0f};
  s.inputOffset = {-1.0f, 0.25f};
  s.outputScale = {0.5f};
  s.outputOffset = {0.0f};
  net.SetScaling(s);
  dir.Write("odd.net", talvo::NetworkFileText(net));
  LabDocument d;
  d.Redesign(Design({3}, Activation::kTanh, Activation::kLogistic, 6));
  d.OpenNetwork(dir.Path("odd.net"));
  EXPECT_TRUE(d.NetworkAt(0) == net);
  EXPECT_EQ(d.Design().seed, std::nullopt) << "the file's weights are no seed's";
  EXPECT_EQ(d.NetworkPath(), dir.Path("odd.net"));
  // Trained, the scaling stays with it; Reset keeps the layers and the
  // scaling as they are; a new design has none.
  StepEpochs(d, 2);
  EXPECT_EQ(d.NetworkAt(2).GetScaling(), s);
  d.Reset();
  EXPECT_EQ(d.Layers(), net.Layers());
  EXPECT_EQ(d.NetworkAt(0).GetScaling(), s);
  EXPECT_TRUE(SameBits(d.NetworkAt(0).Weights(), talvo::Network(2, net.Layers(), 0).Weights()))
      << "seed 0's draws: the file gave no seed";
  d.Reshape(1, 4);
  EXPECT_TRUE(d.NetworkAt(0).GetScaling().Empty());
}

TEST(LabDocumentLayers, NetworksBeyondTheLimitsInFilesAreRefused) {
  TempDir dir;
  dir.Write("wide.net", talvo::NetworkFileText(talvo::Network(
                            2, {{8, Activation::kTanh, 1.0f}, {40, Activation::kTanh, 1.0f},
                                {1, Activation::kLogistic, 1.0f}})));
  LabDocument d;
  const std::vector<float> weights = d.NetworkAt(0).Weights();
  try {
    d.OpenNetwork(dir.Path("wide.net"));
    ADD_FAILURE() << "opened";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), "the lab takes hidden layers of 1 to 32 neurons");
  }
  EXPECT_TRUE(SameBits(d.NetworkAt(0).Weights(), weights));
  EXPECT_EQ(d.Shape(), (talvo::NetworkShape{2, 1, 1, 3}));
}

}  // namespace

namespace {

// The data's warning of desired outputs below 0 or above 1 is said while
// the output layer runs from 0 to 1 (logistic, unscaled); a tanh or linear
// output reaches -1, and a scaled one its data's own range.
TEST(LabDocumentLayers, TheDataWarningFollowsTheOutputLayersRange) {
  TempDir dir;
  dir.Write("sym.data", "4 2 1\n-1 -1\n-1\n-1 1\n1\n1 -1\n1\n1 1\n-1\n");
  LabDocument d;
  d.OpenData(dir.Path("sym.data"));
  const std::string warning = d.DataWarning();
  ASSERT_EQ(warning.rfind(dir.Path("sym.data") + ":3: warning: ", 0), 0u) << warning;
  const struct {
    Activation output;
    bool warns;
  } cases[] = {{Activation::kTanh, false}, {Activation::kLinear, false},
               {Activation::kSoftmax, true}, {Activation::kLogistic, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(talvo::ActivationName(c.output));
    d.Redesign(Design({3}, Activation::kTanh, c.output, 1));
    EXPECT_EQ(d.DataWarning(), c.warns ? warning : "");
  }
  talvo::Network scaled(2, 1, 1, 3);
  talvo::Scaling s;
  s.outputScale = {0.5f};
  s.outputOffset = {0.5f};
  scaled.SetScaling(s);
  dir.Write("scaled.net", talvo::NetworkFileText(scaled));
  d.OpenNetwork(dir.Path("scaled.net"));
  EXPECT_EQ(d.DataWarning(), "") << "a logistic output scaled to the data's -1 .. 1";
}

TEST(LabDocumentLayers, RangesOfTheActivations) {
  for (const talvo::ActivationInfo& a : talvo::Activations()) {
    SCOPED_TRACE(a.name);
    // tanh(-40), linear-piece-symmetric(-3), stepwise-symmetric(-40) are
    // -1; the others' lowest value is 0 or none.
    const bool minusOne = a.activation == Activation::kTanh ||
                          a.activation == Activation::kLinearPieceSymmetric ||
                          a.activation == Activation::kStepwiseSymmetric;
    EXPECT_EQ(talvo::lab::ReachesMinusOne(a.activation), minusOne);
    if (minusOne) {
      const talvo::Network one = NetHolding(1, {{1, a.activation, 1.0f}}, {40.0f, 0.0f});
      EXPECT_EQ(one.Evaluate({-1.0f}), std::vector<float>{-1.0f});
    }
  }
}

}  // namespace
