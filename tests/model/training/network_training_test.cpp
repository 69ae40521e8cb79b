// Train on a talvo::Network against the long-hand reference
// (model/reference/reference_training.h) bit for bit: every activation in
// hidden and output layers, every algorithm, steepness, scaling, wide
// layers, widths and rows around every build's tiles, sums longer than a
// depth block, many chunks; every kernel build, thread count and run; two
// cases worked by hand.
#include "talvo/training.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "model/product/fma_product.h"
#include "network_support.h"
#include "reference_net.h"
#include "reference_training.h"
#include "talvo/activation.h"
#include "training_support.h"

namespace {

using talvo::Activation;

struct ModelRun {
  std::vector<float> weights;
  std::vector<ReferenceEpoch> epochs;
  talvo::TrainingResult result;
};

ModelRun TrainNetwork(const ReferenceNetwork& r, const std::vector<float>& weights,
                      const ReferenceRows& rows, const ReferenceTrainingOptions& o,
                      int32_t threads) {
  talvo::Network net = NetworkOf(r, weights);
  ModelRun run;
  talvo::TrainingOptions options = ModelOptions(o);
  options.threads = threads;
  options.onEpoch = [&](const talvo::EpochReport& report) {
    run.epochs.push_back({report.trainingError, report.validationError});
    return true;
  };
  run.result = talvo::Train(net, ToDataSet(rows), options);
  run.weights = net.Weights();
  return run;
}

bool SameError(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

void ExpectSameRun(const ReferenceTrainingRun& expected, const ModelRun& actual) {
  // A case whose training diverges would test the guard, not the rules.
  for (const float w : expected.weights) ASSERT_TRUE(std::isfinite(w)) << "the case diverges";
  ExpectSameBits(expected.weights, actual.weights);
  ASSERT_EQ(expected.epochs.size(), actual.epochs.size());
  for (size_t e = 0; e < expected.epochs.size(); ++e) {
    SCOPED_TRACE("epoch " + std::to_string(e + 1));
    EXPECT_TRUE(SameError(expected.epochs[e].trainingError, actual.epochs[e].trainingError));
    EXPECT_TRUE(SameError(expected.epochs[e].validationError, actual.epochs[e].validationError));
  }
}

ReferenceTrainingOptions Options(ReferenceAlgorithm algorithm, int64_t epochs, float rate = 0.7f,
                                 float momentum = 0.0f) {
  ReferenceTrainingOptions o;
  o.algorithm = algorithm;
  o.epochs = epochs;
  o.rate = rate;
  o.momentum = momentum;
  return o;
}

constexpr ReferenceAlgorithm kAlgorithms[] = {
    ReferenceAlgorithm::kIncremental, ReferenceAlgorithm::kBatch, ReferenceAlgorithm::kRprop};

// Desired outputs in the range of the output layer's activation, so that
// every activation is trained towards values it reaches.
std::pair<float, float> RangeOf(Activation a) {
  switch (a) {
    case Activation::kTanh:
    case Activation::kLinearPieceSymmetric:
    case Activation::kStepwiseSymmetric: return {-0.9f, 0.9f};
    case Activation::kLinear:
    case Activation::kRelu:
    case Activation::kLeakyRelu: return {-1.5f, 2.0f};
    default: return {0.05f, 0.95f};
  }
}

std::string Named(Activation hidden, Activation output, ReferenceAlgorithm a) {
  return std::string(talvo::ActivationName(hidden)) + " hidden, " +
         talvo::ActivationName(output) + " output, algorithm " +
         std::to_string(static_cast<int>(a));
}

// The reference tests once under each kernel build this processor runs.
class NetworkTrainingKernels : public Kernels {};
INSTANTIATE_KERNEL_TESTS(NetworkTrainingKernels);

}  // namespace

// Every hidden activation before every output activation, each algorithm,
// two hidden layers of steepness 0.5 and 1.5, 70 rows (two chunks).
TEST_P(NetworkTrainingKernels, EveryActivationAndAlgorithmMatchesTheReference) {
  std::mt19937 rng(7);
  for (const talvo::ActivationInfo& hidden : talvo::Activations()) {
    if (!talvo::AllowedInHiddenLayer(hidden.activation)) continue;
    for (const talvo::ActivationInfo& output : talvo::Activations()) {
      const ReferenceNetwork r{3,
                               {{5, hidden.activation, 0.5f},
                                {4, hidden.activation, 1.5f},
                                {3, output.activation, 1.0f}},
                               {}, {}, {}, {}};
      const auto [low, high] = RangeOf(output.activation);
      const std::vector<float> weights = RandomWeights(rng, r);
      const ReferenceRows rows = RandomRows(rng, 3, 3, 70, low, high);
      for (const ReferenceAlgorithm a : kAlgorithms) {
        SCOPED_TRACE(Named(hidden.activation, output.activation, a));
        const ReferenceTrainingOptions o = Options(a, 4, 0.05f, 0.5f);
        ExpectSameRun(ReferenceTrain(r, weights, rows, o), TrainNetwork(r, weights, rows, o, 2));
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

struct ShapeCase {
  const char* name;
  ReferenceNetwork net;
  size_t rows;
  ReferenceTrainingOptions options;
};

ReferenceTrainingOptions Validating(ReferenceTrainingOptions o) {
  o.validationFraction = 0.25;
  o.patience = 2;
  o.shuffle = true;
  o.seed = 3;
  return o;
}

const ShapeCase kShapes[] = {
    {"no hidden layer, softmax", {4, {{3, Activation::kSoftmax, 1.0f}}, {}, {}, {}, {}}, 40,
     Options(ReferenceAlgorithm::kRprop, 5)},
    {"width 1 between wide layers",
     {70,
      {{20, Activation::kTanh, 1.0f}, {1, Activation::kRelu, 1.0f}, {17, Activation::kLinear, 1.0f}},
      {}, {}, {}, {}},
     130, Options(ReferenceAlgorithm::kBatch, 3, 0.05f)},
    {"scaled inputs and outputs",
     {2, {{6, Activation::kTanh, 1.0f}, {2, Activation::kLinear, 1.0f}},
      {0.5f, -2.0f}, {0.25f, 1.0f}, {0.1f, 4.0f}, {-1.0f, 0.5f}},
     90, Options(ReferenceAlgorithm::kIncremental, 3, 0.1f, 0.3f)},
    {"validation, shuffling, early stop",
     {3, {{8, Activation::kLeakyRelu, 1.0f}, {2, Activation::kLogistic, 2.0f}}, {}, {}, {}, {}}, 80,
     Validating(Options(ReferenceAlgorithm::kRprop, 300))},
    // 200 chunks: several threads claim runs of chunks, the last shorter.
    {"many chunks",
     {3, {{4, Activation::kStepwise, 1.0f}, {2, Activation::kStepwiseSymmetric, 1.0f}}, {}, {}, {}, {}},
     64 * 200 - 5, Options(ReferenceAlgorithm::kRprop, 2)},
};

TEST_P(NetworkTrainingKernels, ShapesScalingAndOptionsMatchTheReferenceOnEveryThreadCount) {
  std::mt19937 rng(11);
  for (const ShapeCase& c : kShapes) {
    SCOPED_TRACE(c.name);
    const std::vector<float> weights = RandomWeights(rng, c.net);
    const int32_t outputs = c.net.layers.back().width;
    const ReferenceRows rows = RandomRows(rng, c.net.inputs, outputs, c.rows, 0.05f, 0.95f);
    const ReferenceTrainingRun expected = ReferenceTrain(c.net, weights, rows, c.options);
    for (const int32_t threads : {0, 1, 2, 3, 5, 8}) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      ExpectSameRun(expected, TrainNetwork(c.net, weights, rows, c.options, threads));
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// Widths 1 to 40 (every build's partial vectors and tiles, in the forward
// sums, the hidden signals and the slopes), each with its own row count
// from 1 to 70 (a chunk's rows 1 to 64 and a second chunk).
TEST_P(NetworkTrainingKernels, WidthsAndRowsAroundTheTilesMatchTheReference) {
  std::mt19937 rng(31);
  for (int32_t w = 1; w <= 40; ++w) {
    const ReferenceNetwork r{w + 1,
                             {{w, Activation::kTanh, 1.0f},
                              {w + 2, Activation::kLeakyRelu, 0.75f},
                              {w % 5 + 1, Activation::kLogistic, 1.0f}},
                             {}, {}, {}, {}};
    const size_t rows = 1 + static_cast<size_t>(w * 7) % 70;
    const ReferenceAlgorithm a =
        w % 2 == 0 ? ReferenceAlgorithm::kRprop : ReferenceAlgorithm::kBatch;
    SCOPED_TRACE("width " + std::to_string(w) + ", " + std::to_string(rows) + " rows");
    const std::vector<float> weights = RandomWeights(rng, r);
    const ReferenceRows data = RandomRows(rng, r.inputs, w % 5 + 1, rows, 0.05f, 0.95f);
    const ReferenceTrainingOptions o = Options(a, 2, 0.05f);
    ExpectSameRun(ReferenceTrain(r, weights, data, o), TrainNetwork(r, weights, data, o, 1));
    if (::testing::Test::HasFailure()) return;
  }
}

// Forward sums over more inputs than a depth block, and hidden signals over
// a next layer wider than one.
TEST_P(NetworkTrainingKernels, SumsLongerThanADepthBlockMatchTheReference) {
  std::mt19937 rng(41);
  const int32_t longer = talvo::product::kDepthBlock + 4;
  const ReferenceNetwork r{longer + 40,
                           {{40, Activation::kTanh, 1.0f},
                            {longer, Activation::kLinear, 0.5f},
                            {3, Activation::kLogistic, 1.0f}},
                           {}, {}, {}, {}};
  const std::vector<float> weights = RandomWeights(rng, r);
  const ReferenceRows data = RandomRows(rng, r.inputs, 3, 70, 0.05f, 0.95f);
  for (const ReferenceAlgorithm a : kAlgorithms) {
    SCOPED_TRACE("algorithm " + std::to_string(static_cast<int>(a)));
    const ReferenceTrainingOptions o = Options(a, 2, 0.01f);
    ExpectSameRun(ReferenceTrain(r, weights, data, o), TrainNetwork(r, weights, data, o, 1));
  }
}

TEST_P(NetworkTrainingKernels, SameBitsOnThreadsOneToEightAndRunAfterRun) {
  std::mt19937 rng(21);
  const ReferenceNetwork r{16,
                           {{32, Activation::kRelu, 1.0f},
                            {32, Activation::kTanh, 1.0f},
                            {4, Activation::kSoftmax, 1.0f}},
                           {}, {}, {}, {}};
  const std::vector<float> weights = RandomWeights(rng, r);
  const ReferenceRows rows = RandomRows(rng, 16, 4, 3000);
  for (const ReferenceAlgorithm a : {ReferenceAlgorithm::kBatch, ReferenceAlgorithm::kRprop}) {
    const ReferenceTrainingOptions o = Options(a, 3, 0.3f);
    const ModelRun first = TrainNetwork(r, weights, rows, o, 1);
    ExpectSameRun(ReferenceTrain(r, weights, rows, o), first);
    for (int32_t threads = 1; threads <= 8; ++threads) {
      for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("threads " + std::to_string(threads) + ", run " + std::to_string(run));
        const ModelRun again = TrainNetwork(r, weights, rows, o, threads);
        ExpectSameBits(first.weights, again.weights);
        EXPECT_EQ(first.result.trainingError, again.result.trainingError);
      }
    }
  }
}

// One linear neuron, weight 0.5 and bias 0, one row x = 2, d = 3, batch at
// rate 0.5 (c = 0.5 for one row): y = 0.5 * 2 - 0 = 1, e = g = 2, delta =
// 2; slopes 2 * 2 = 4 and 2 * -1 = -2; w = 0.5 + 0.5 * 4 = 2.5, bias
// 0 + 0.5 * -2 = -1. The epoch's error is e^2 = 4, the next output
// 2.5 * 2 + 1 = 6. With output scale 2 and offset 1 the network's output 1
// is 0 to the user: e = 3 (error 9), but the signal is d' - y' = (3 * 2 +
// 1) - 1 = 6: delta 6, slopes 12 and -6, w = 6.5, bias -3.
TEST(NetworkTraining, OneLinearNeuronByHand) {
  struct Case {
    talvo::Scaling scaling;
    float weight, bias;
    double error;
  };
  const Case cases[] = {{{}, 2.5f, -1.0f, 4.0}, {{{}, {}, {2.0f}, {1.0f}}, 6.5f, -3.0f, 9.0}};
  for (const Case& c : cases) {
    talvo::Network net(1, {{1, Activation::kLinear, 1.0f}});
    net.SetScaling(c.scaling);
    ASSERT_TRUE(net.ImportWeights({0.5f, 0.0f}));
    talvo::TrainingOptions options;
    options.algorithm = talvo::TrainingAlgorithm::kBatch;
    options.rate = 0.5f;
    options.maxEpochs = 1;
    const talvo::TrainingResult result = talvo::Train(net, {1, 1, 1, {2.0f}, {3.0f}}, options);
    EXPECT_EQ(net.Weights(), (std::vector<float>{c.weight, c.bias}));
    EXPECT_EQ(result.trainingError, c.error);
  }
}

// A ReLU neuron whose weights are all 0 has t = 0 on every row, where its
// derivative is 0: nothing reaches its weights, whatever the algorithm. A
// leaky ReLU's is 0.01 there, so its weights move.
TEST(NetworkTraining, ReluAtZeroPassesNothingBack) {
  std::mt19937 rng(3);
  for (const Activation hidden : {Activation::kRelu, Activation::kLeakyRelu}) {
    const ReferenceNetwork r{
        2, {{2, hidden, 1.0f}, {1, Activation::kLinear, 1.0f}}, {}, {}, {}, {}};
    std::vector<float> weights = RandomWeights(rng, r);
    std::fill(weights.begin(), weights.begin() + 3, 0.0f);  // hidden neuron 0
    const ReferenceRows rows = RandomRows(rng, 2, 1, 20);
    for (const ReferenceAlgorithm a : kAlgorithms) {
      SCOPED_TRACE(Named(hidden, Activation::kLinear, a));
      const ReferenceTrainingOptions o = Options(a, 3, 0.1f);
      const ModelRun run = TrainNetwork(r, weights, rows, o, 1);
      ExpectSameRun(ReferenceTrain(r, weights, rows, o), run);
      const std::vector<float> first(run.weights.begin(), run.weights.begin() + 3);
      if (hidden == Activation::kRelu) {
        EXPECT_EQ(first, std::vector<float>(3, 0.0f));
      } else {
        EXPECT_NE(first, std::vector<float>(3, 0.0f));
      }
    }
  }
}

// The caller's rounding mode is its own: training sets the state its rules
// assume on every thread it runs on, and gives the caller's back.
TEST(NetworkTraining, TheCallersRoundingModeChangesNoBit) {
  std::mt19937 rng(31);
  const ReferenceNetwork r{4, {{6, Activation::kTanh, 1.0f}, {3, Activation::kSoftmax, 1.0f}},
                           {}, {}, {}, {}};
  const std::vector<float> weights = RandomWeights(rng, r);
  const ReferenceRows rows = RandomRows(rng, 4, 3, 300);
  for (const ReferenceAlgorithm a : kAlgorithms) {
    const ReferenceTrainingOptions o = Options(a, 3, 0.1f);
    const ReferenceTrainingRun expected = ReferenceTrain(r, weights, rows, o);
    for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
      for (const int32_t threads : {1, 3}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        const ModelRun run = TrainNetwork(r, weights, rows, o, threads);
        EXPECT_EQ(std::fegetround(), mode);
        std::fesetround(FE_TONEAREST);
        ExpectSameRun(expected, run);
      }
    }
  }
}

TEST(NetworkTraining, MeanSquaredErrorIsInTheOutputsUnits) {
  // One linear neuron, weights 0: the network's output is 0 for every row.
  // With output offset 1 and scale 4 that is (0 - 1) / 4 = -0.25 to the
  // user; desired 0.75 and -0.25: errors 1 and 0, mean 1 / 2.
  talvo::Network net(1, {{1, Activation::kLinear, 1.0f}});
  ASSERT_TRUE(net.ImportWeights({0.0f, 0.0f}));
  net.SetScaling({{}, {}, {4.0f}, {1.0f}});
  EXPECT_EQ(talvo::MeanSquaredError(net, {1, 1, 2, {5.0f, -3.0f}, {0.75f, -0.25f}}), 0.5);
  EXPECT_THROW(talvo::MeanSquaredError(net, {2, 1, 1, {1, 2}, {0}}), std::invalid_argument);
}
