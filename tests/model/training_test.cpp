// Train against the long-hand reference (model/reference/reference_training.h)
// bit for bit: every algorithm, momentum, shuffling, validation and early
// stopping, on every kernel and thread count; and the options it refuses.
#include "talvo/training.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "reference_net.h"
#include "reference_training.h"
#include "training_support.h"

namespace {

using talvo::StopReason;
using talvo::TrainingAlgorithm;

// One scenario for both the reference and the model; stop is compared as the short name StopName
// gives.
struct TrainingCase {
  const char* name;
  talvo::NetworkShape shape;
  size_t rows;
  ReferenceTrainingOptions options;
  const char* stop;  // what the reference must report, so the case tests what it names
};

// Every other option keeps the reference's default.
ReferenceTrainingOptions Options(ReferenceAlgorithm algorithm, int64_t epochs) {
  ReferenceTrainingOptions o;
  o.algorithm = algorithm;
  o.epochs = epochs;
  return o;
}

// Takes o by value, so the change applies to the copy handed back.
ReferenceTrainingOptions With(ReferenceTrainingOptions o, void (*change)(ReferenceTrainingOptions&)) {
  change(o);
  return o;
}

// With 64-row chunks, as the counts here imply, 130 rows make chunks of 64, 64 and 2; 64 * 200 - 5
// rows make 200 chunks, the last holding 59; 64 * 150 + 17 rows make 151, the last holding 17.
const TrainingCase kCases[] = {
    {"incremental", {3, 2, 2, 4}, 7, Options(ReferenceAlgorithm::kIncremental, 6), "epochs"},
    {"incremental with momentum", {5, 3, 1, 9}, 70,
     With(Options(ReferenceAlgorithm::kIncremental, 5),
          [](ReferenceTrainingOptions& o) { o.rate = 0.3f, o.momentum = 0.9f; }),
     "epochs"},
    {"batch over three chunks", {3, 2, 2, 4}, 130, Options(ReferenceAlgorithm::kBatch, 8), "epochs"},
    {"rprop, a wide first layer", {12, 4, 1, 20}, 130, Options(ReferenceAlgorithm::kRprop, 8),
     "epochs"},
    {"rprop, no hidden layer", {6, 3, 0, 0}, 20, Options(ReferenceAlgorithm::kRprop, 12), "epochs"},
    {"rprop shuffled", {4, 2, 1, 6}, 70,
     With(Options(ReferenceAlgorithm::kRprop, 6),
          [](ReferenceTrainingOptions& o) { o.shuffle = true, o.seed = 42; }),
     "epochs"},
    {"incremental shuffled", {2, 1, 1, 3}, 9,
     With(Options(ReferenceAlgorithm::kIncremental, 7),
          [](ReferenceTrainingOptions& o) { o.shuffle = true, o.seed = 7; }),
     "epochs"},
    {"validation, early stop restores the best weights", {4, 2, 1, 12}, 60,
     With(Options(ReferenceAlgorithm::kRprop, 200),
          [](ReferenceTrainingOptions& o) { o.validationFraction = 0.3, o.patience = 3; }),
     "early"},
    {"validation without early stop", {4, 2, 1, 5}, 40,
     With(Options(ReferenceAlgorithm::kBatch, 6),
          [](ReferenceTrainingOptions& o) { o.validationFraction = 0.25, o.patience = 0; }),
     "epochs"},
    {"target error", {2, 1, 1, 3}, 8,
     With(Options(ReferenceAlgorithm::kRprop, 500),
          [](ReferenceTrainingOptions& o) { o.targetError = 0.05; }),
     "target"},
    // 200 chunks: with several threads, each claims runs of chunks at a
    // time, the last run shorter than the others.
    {"rprop over many chunks", {2, 1, 1, 3}, 64 * 200 - 5, Options(ReferenceAlgorithm::kRprop, 3),
     "epochs"},
    {"batch over many chunks", {3, 2, 1, 2}, 64 * 150 + 17, Options(ReferenceAlgorithm::kBatch, 2),
     "epochs"},
};

// Gives each StopReason the short name the reference reports; "?" only for a value none of the
// five cases name.
const char* StopName(StopReason reason) {
  switch (reason) {
    case StopReason::kMaxEpochs: return "epochs";
    case StopReason::kTargetError: return "target";
    case StopReason::kEarlyStop: return "early";
    case StopReason::kCallback: return "callback";
    case StopReason::kNonFinite: return "non-finite";
  }
  return "?";
}

// Trains a network of `shape` and `weights` on `rows` as `o` says with
// the model, recording every epoch's errors.
struct ModelRun {
  std::vector<float> weights;
  std::vector<ReferenceEpoch> epochs;
  talvo::TrainingResult result;
};

// Trains a fresh net built from weights on the converted rows with the given thread count. The
// callback checks that epochs arrive numbered 1, 2, 3 in turn and answers true, so training stops
// only on the options' own conditions.
ModelRun TrainModel(const talvo::NetworkShape& shape, const std::vector<float>& weights,
                    const ReferenceRows& rows, const ReferenceTrainingOptions& o, int32_t threads) {
  FeedForwardNet net = NetWith(shape, weights);
  ModelRun run;
  talvo::TrainingOptions options = ModelOptions(o);
  options.threads = threads;
  options.onEpoch = [&](const talvo::EpochReport& report) {
    EXPECT_EQ(report.epoch, static_cast<int64_t>(run.epochs.size()) + 1);
    run.epochs.push_back({report.trainingError, report.validationError});
    return true;
  };
  run.result = talvo::Train(net, ToDataSet(rows), options);
  run.weights = net.ExportWeights();
  return run;
}

// Training errors must be the same double; a NaN validation error, given when no rows are held
// out, only needs a NaN back, since NaN never equals NaN.
void ExpectSameEpochs(const std::vector<ReferenceEpoch>& expected,
                      const std::vector<ReferenceEpoch>& actual) {
  ASSERT_EQ(expected.size(), actual.size());
  for (size_t e = 0; e < expected.size(); ++e) {
    SCOPED_TRACE("epoch " + std::to_string(e + 1));
    EXPECT_EQ(expected[e].trainingError, actual[e].trainingError);
    if (std::isnan(expected[e].validationError)) {
      EXPECT_TRUE(std::isnan(actual[e].validationError));
    } else {
      EXPECT_EQ(expected[e].validationError, actual[e].validationError);
    }
  }
}

// A TEST_P suite on the Kernels fixture, whose parameter, GetParam, is passed below to
// PathsThrough and EveryPathOf.
class TrainingKernels : public Kernels {};

}  // namespace

// Each case's reference run is computed once and compared with the model at 0, 1, 2, 3 and 8
// threads; all cases draw their data from one generator in order.
TEST_P(TrainingKernels, MatchTheReferenceOnEveryCaseAndThreadCount) {
  std::mt19937 rng(99);
  for (const TrainingCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> weights = RandomWeights(rng, c.shape);
    const ReferenceRows rows = RandomRows(rng, c.shape, c.rows);
    const ReferenceTrainingRun expected = ReferenceTrain(c.shape, weights, rows, c.options);
    // The reference must reach the stop the case names, or the case tests something else.
    ASSERT_STREQ(expected.stop, c.stop);
    for (const int32_t threads : {0, 1, 2, 3, 8}) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      const ModelRun actual = TrainModel(c.shape, weights, rows, c.options, threads);
      EXPECT_STREQ(StopName(actual.result.reason), expected.stop);
      EXPECT_EQ(actual.result.epochs, static_cast<int64_t>(expected.epochs.size()));
      ExpectSameBits(expected.weights, actual.weights);
      ExpectSameEpochs(expected.epochs, actual.epochs);
      // Stops at the first failure; the remaining thread counts and cases are not run.
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// Random shapes, reaching every path of FeedForwardNet's kernel (which the
// trained network's Evaluate takes), each algorithm for a few epochs.
TEST_P(TrainingKernels, MatchTheReferenceOverRandomShapes) {
  // Twelve shapes with three sizes of 1 to 40 and 0 to 2 hidden layers; the kernel paths taken by
  // each starting net are gathered, and every path the kernel has but kTiny must be reached.
  std::mt19937 rng(2026);
  std::uniform_int_distribution<int32_t> size(1, 40);
  std::uniform_int_distribution<int32_t> hidden(0, 2);
  Paths taken;
  for (int trial = 0; trial < 12; ++trial) {
    const talvo::NetworkShape s{size(rng), size(rng), hidden(rng), size(rng)};
    SCOPED_TRACE(ShapeText(s));
    const std::vector<float> weights = RandomWeights(rng, s);
    const ReferenceRows rows = RandomRows(rng, s, 90);
    const Paths paths = PathsThrough(GetParam(), NetWith(s, weights));
    taken.insert(paths.begin(), paths.end());
    for (const ReferenceAlgorithm algorithm :
         {ReferenceAlgorithm::kIncremental, ReferenceAlgorithm::kBatch, ReferenceAlgorithm::kRprop}) {
      const ReferenceTrainingOptions o = Options(algorithm, 3);
      const ReferenceTrainingRun expected = ReferenceTrain(s, weights, rows, o);
      const ModelRun actual = TrainModel(s, weights, rows, o, 2);
      ExpectSameBits(expected.weights, actual.weights);
      ExpectSameEpochs(expected.epochs, actual.epochs);
    }
  }
  Paths expected = EveryPathOf(GetParam());
  expected.erase(Path::kTiny);  // whole tiny networks: shapes this random need not be one
  taken.erase(Path::kTiny);
  // Compared as names so a failure shows which paths were missed.
  EXPECT_EQ(PathNames(taken), PathNames(expected));
}

INSTANTIATE_KERNEL_TESTS(TrainingKernels);

// The callback answers false at epoch 3, so training ends there keeping epoch 3's weights; the
// default options are checked against the reference's rprop for 3 epochs.
TEST(Train, CallbackStopsKeepingThatEpochsWeights) {
  std::mt19937 rng(5);
  const talvo::NetworkShape s{3, 2, 1, 4};
  const std::vector<float> weights = RandomWeights(rng, s);
  const ReferenceRows rows = RandomRows(rng, s, 10);
  FeedForwardNet net = NetWith(s, weights);
  talvo::TrainingOptions options;
  options.onEpoch = [](const talvo::EpochReport& report) { return report.epoch < 3; };
  const talvo::TrainingResult result = talvo::Train(net, ToDataSet(rows), options);
  EXPECT_EQ(result.reason, StopReason::kCallback);
  EXPECT_EQ(result.epochs, 3);
  const ReferenceTrainingRun expected =
      ReferenceTrain(s, weights, rows, Options(ReferenceAlgorithm::kRprop, 3));
  ExpectSameBits(expected.weights, net.ExportWeights());
  EXPECT_EQ(result.trainingError, expected.epochs.back().trainingError);
}

TEST(Train, MeanSquaredErrorIsTheMeanOfTheSquaredErrors) {
  // One neuron, weights 0: every output 0.5, so every error d - 0.5.
  // Desired 1, 0, 0.25 over two outputs: errors 0.5, -0.5, -0.25 (exact),
  // squares 0.25, 0.25, 0.0625 twice each: 1.125 / 6 = 0.1875.
  FeedForwardNet net(1, 2, 0, 0);
  ASSERT_TRUE(net.ImportWeights({0, 0, 0, 0}));
  // 1 input, 2 outputs, 3 rows; the inputs don't matter with zero weights.
  talvo::DataSet data{1, 2, 3, {1, 2, 3}, {1, 1, 0, 0, 0.25f, 0.25f}};
  // Exact equality holds since every term above is exactly representable.
  EXPECT_EQ(talvo::MeanSquaredError(net, data), 0.1875);
}

// Mismatched input or output counts, each out-of-range option and zero rows throw
// invalid_argument, and none of them changes the weights.
TEST(Train, RefusesMismatchedDataAndBadOptionsChangingNothing) {
  FeedForwardNet net(2, 1, 1, 3);
  const std::vector<float> before = net.ExportWeights();
  const talvo::DataSet good{2, 1, 2, {0, 1, 1, 0}, {1, 1}};
  const talvo::DataSet wrongInputs{3, 1, 1, {0, 1, 1}, {1}};
  // Two outputs against the net's one.
  const talvo::DataSet wrongOutputs{2, 2, 1, {0, 1}, {1, 0}};
  EXPECT_THROW(talvo::Train(net, wrongInputs, {}), std::invalid_argument);
  EXPECT_THROW(talvo::Train(net, wrongOutputs, {}), std::invalid_argument);
  EXPECT_THROW(talvo::MeanSquaredError(net, wrongInputs), std::invalid_argument);
  using Change = void (*)(talvo::TrainingOptions&);
  const Change bad[] = {
      [](talvo::TrainingOptions& o) { o.rate = NAN; },
      [](talvo::TrainingOptions& o) { o.rate = -0.5f; },
      [](talvo::TrainingOptions& o) { o.momentum = INFINITY; },
      [](talvo::TrainingOptions& o) { o.maxEpochs = -1; },
      [](talvo::TrainingOptions& o) { o.targetError = -0.5; },
      [](talvo::TrainingOptions& o) { o.targetError = NAN; },
      [](talvo::TrainingOptions& o) { o.validationFraction = 1.0; },
      [](talvo::TrainingOptions& o) { o.validationFraction = -0.1; },
      [](talvo::TrainingOptions& o) { o.patience = -1; },
      [](talvo::TrainingOptions& o) { o.threads = -2; },
  };
  for (const Change change : bad) {
    talvo::TrainingOptions options;
    change(options);
    EXPECT_THROW(talvo::Train(net, good, options), std::invalid_argument);
  }
  EXPECT_THROW(talvo::Train(net, talvo::DataSet{2, 1, 0, {}, {}}, {}), std::invalid_argument);
  EXPECT_EQ(net.ExportWeights(), before);
}
