// Train stopping at the first NaN or infinity: where it began, worked out by
// hand for each origin, and the weights it gives back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "reference_net.h"
#include "reference_training.h"
#include "talvo/training.h"
#include "training_support.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct NonFiniteCase {
  const char* name;
  talvo::NetworkShape shape;
  std::vector<float> weights;
  std::vector<float> inputs;   // one row
  std::vector<float> desired;
  talvo::TrainingAlgorithm algorithm;
  float rate;
  talvo::NonFiniteOrigin expected;
};

// Shape (1, 1, 0, 0) is one neuron with weights (w, bias). With both 0 its
// output is 0.5, so for desired 1: e = 0.5, g = 0.25, delta = 0.125; the
// slopes are 0.125 x and -0.125.
// Shape (2, 1, 1, 2): layer 0 has two neurons of three weights, layer 1 one
// neuron (weights for hidden 0, hidden 1, bias).
const NonFiniteCase kCases[] = {
    // Slope 0.125 * 10 = 1.25; c = 3e38 / 1 row; 3e38 * 1.25 > FLT_MAX.
    {"huge rate, batch", {1, 1, 0, 0}, {0, 0}, {10}, {1}, talvo::TrainingAlgorithm::kBatch, 3e38f,
     {1, -1, 0, 0, 0, "weight"}},
    // The same change, after the first row.
    {"huge rate, incremental", {1, 1, 0, 0}, {0, 0}, {10}, {1},
     talvo::TrainingAlgorithm::kIncremental, 3e38f, {1, 0, 0, 0, 0, "weight"}},
    // Slope 0.125 * 3e38 = 3.75e37, times rate 10: past FLT_MAX.
    {"input that overflows its weight's change", {1, 1, 0, 0}, {0, 0}, {3e38f}, {1},
     talvo::TrainingAlgorithm::kIncremental, 10.0f, {1, 0, 0, 0, 0, "weight"}},
    // 0 * inf is NaN in hidden neuron 0's sum, so its output, the output
    // neuron's sum and output, and the error are NaN.
    {"infinite input against a zero weight", {2, 1, 1, 2}, {0, 1, 0, 1, 1, 0, 1, 1, 0}, {kInf, 1},
     {1}, talvo::TrainingAlgorithm::kRprop, 0.7f, {1, 0, 1, 0, -1, "error"}},
    // Hidden 1's bias weight 100 gives it the sum -100 and the output
    // 1 / (1 + e^100) = 0 (e^100 overflows a float), so the output
    // neuron's sum 1e10 * 0 leaves its output 0.5: for desired 1e30,
    // e = 1e30 and its delta 0.25 e = 2.5e29, both finite. Hidden 1's sum
    // of w * delta is 1e10 * 2.5e29, past FLT_MAX, and its delta
    // 0 * infinity is NaN.
    {"a delta that overflows", {2, 1, 1, 2}, {0, 0, 0, 0, 0, 100, 0, 1e10f, 0}, {1, 1}, {1e30f},
     talvo::TrainingAlgorithm::kIncremental, 0.7f, {1, 0, 0, 1, -1, "delta"}},
    // A NaN weight given to training: found before the first epoch.
    {"imported NaN weight", {2, 1, 1, 2}, {0, 0, 0, 0, 0, 0, 1, kNaN, 0}, {1, 1}, {0.5f},
     talvo::TrainingAlgorithm::kRprop, 0.7f, {0, -1, 1, 0, 1, "weight"}},
};

}  // namespace

TEST(TrainNonFinite, NamesWhereItBeganAndGivesBackTheWeights) {
  for (const NonFiniteCase& c : kCases) {
    SCOPED_TRACE(c.name);
    FeedForwardNet net = NetWith(c.shape, c.weights);
    const ReferenceRows rows{{c.inputs}, {c.desired}};
    talvo::TrainingOptions options;
    options.algorithm = c.algorithm;
    options.rate = c.rate;
    const talvo::TrainingResult result = talvo::Train(net, ToDataSet(rows), options);
    ASSERT_EQ(result.reason, talvo::StopReason::kNonFinite);
    ASSERT_TRUE(result.nonFinite.has_value());
    const talvo::NonFiniteOrigin& o = *result.nonFinite;
    EXPECT_EQ(o.epoch, c.expected.epoch);
    EXPECT_EQ(o.row, c.expected.row);
    EXPECT_EQ(o.layer, c.expected.layer);
    EXPECT_EQ(o.neuron, c.expected.neuron);
    EXPECT_EQ(o.weight, c.expected.weight);
    EXPECT_EQ(o.quantity, c.expected.quantity);
    EXPECT_EQ(result.epochs, c.expected.epoch == 0 ? 0 : c.expected.epoch - 1);
    ExpectSameBits(c.weights, net.ExportWeights());  // no epoch completed
  }
}

// The case "infinite input against a zero weight" twice among 9,000
// ordinary rows, at rows 6,100 and 2,500 (chunks 95 and 39): on any number
// of threads, the first in row order is the one named.
TEST(TrainNonFinite, NamesTheFirstRowOnEveryThreadCount) {
  std::mt19937 rng(4);
  const talvo::NetworkShape s{2, 1, 1, 2};
  const std::vector<float> weights{0, 1, 0, 1, 1, 0, 1, 1, 0};
  ReferenceRows rows = RandomRows(rng, s, 9000);
  for (const size_t bad : {6100, 2500}) rows.inputs[bad][0] = kInf;
  const talvo::DataSet data = ToDataSet(rows);
  for (const talvo::TrainingAlgorithm algorithm :
       {talvo::TrainingAlgorithm::kBatch, talvo::TrainingAlgorithm::kRprop}) {
    for (const int32_t threads : {0, 1, 2, 3, 8}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      FeedForwardNet net = NetWith(s, weights);
      talvo::TrainingOptions options;
      options.algorithm = algorithm;
      options.threads = threads;
      const talvo::TrainingResult result = talvo::Train(net, data, options);
      ASSERT_TRUE(result.nonFinite.has_value());
      EXPECT_EQ(result.nonFinite->row, 2500);
      EXPECT_EQ(result.nonFinite->epoch, 1);
      EXPECT_EQ(result.nonFinite->quantity, "error");
      ExpectSameBits(weights, net.ExportWeights());
    }
  }
}

// Incremental training with a momentum above 1, whose changes grow
// geometrically whatever the slopes and overflow after some epochs: the
// weights given back are the reference's after the last finite epoch.
TEST(TrainNonFinite, GivesBackTheLastFiniteEpochsWeights) {
  std::mt19937 rng(8);
  const talvo::NetworkShape s{3, 2, 1, 4};
  const std::vector<float> weights = RandomWeights(rng, s);
  const ReferenceRows rows = RandomRows(rng, s, 12);
  FeedForwardNet net = NetWith(s, weights);
  talvo::TrainingOptions options;
  options.algorithm = talvo::TrainingAlgorithm::kIncremental;
  options.momentum = 5.0f;
  options.maxEpochs = 100;
  const talvo::TrainingResult result = talvo::Train(net, ToDataSet(rows), options);
  ASSERT_EQ(result.reason, talvo::StopReason::kNonFinite);
  ASSERT_GE(result.nonFinite->epoch, 2) << "the case must complete an epoch first";
  EXPECT_EQ(result.epochs, result.nonFinite->epoch - 1);
  ReferenceTrainingOptions finite;
  finite.algorithm = ReferenceAlgorithm::kIncremental;
  finite.momentum = options.momentum;
  finite.epochs = result.epochs;
  const ReferenceTrainingRun expected = ReferenceTrain(s, weights, rows, finite);
  ExpectSameBits(expected.weights, net.ExportWeights());
  for (const float w : net.ExportWeights()) EXPECT_TRUE(std::isfinite(w));
  EXPECT_EQ(result.trainingError, expected.epochs.back().trainingError);
}

// The words for each kind of origin, written out by hand: a weight names
// its index, a delta or error none; a weight found before training and one
// changed at the end of an epoch (row -1) say so.
TEST(NonFiniteOriginText, NamesEveryField) {
  const struct {
    talvo::NonFiniteOrigin origin;
    const char* text;
  } kTexts[] = {
      {{3, 7, 1, 2, 4, "weight"},
       "it began with the weight in epoch 3, row 7, layer 1, neuron 2, weight 4"},
      {{1, 0, 0, 1, -1, "delta"}, "it began with the delta in epoch 1, row 0, layer 0, neuron 1"},
      {{2, 5, 1, 0, -1, "error"}, "it began with the error in epoch 2, row 5, layer 1, neuron 0"},
      {{4, -1, 0, 0, 0, "weight"},
       "it began with the weight in epoch 4, row -1, layer 0, neuron 0, weight 0 (at the end of the "
       "epoch)"},
      {{0, -1, 1, 0, 1, "weight"},
       "it began with the weight in epoch 0, row -1, layer 1, neuron 0, weight 1 (the network held "
       "it before training)"},
  };
  for (const auto& t : kTexts) EXPECT_EQ(talvo::NonFiniteOriginText(t.origin), t.text);
}
