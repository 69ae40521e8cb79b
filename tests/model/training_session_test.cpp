// TrainingSession: epoch by epoch the same bits as Train; options changed
// between epochs applying from the next, against a long-hand loop built
// from the reference's epochs (model/reference/reference_training.h);
// running on after a stop; what it refuses.
#include "talvo/training_session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "reference_net.h"
#include "reference_training.h"
#include "talvo/training.h"
#include "training_support.h"

namespace {

using talvo::EpochOutcome;
using talvo::EpochReport;
using talvo::StopReason;
using talvo::TrainingAlgorithm;
using talvo::TrainingOptions;
using talvo::TrainingSession;

// Planted as weight 0 by the last case; a NaN passes the firstWeight != 0 test below, since NaN
// compares unequal to everything, 0 included.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Whether two errors are the same double, NaN matching NaN.
bool SameError(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// Compares one epoch's report: the epoch number exactly and both errors through SameError, so the
// NaN validation error of a run with no rows held out matches a NaN.
void ExpectSameReport(const EpochReport& expected, const EpochReport& actual) {
  EXPECT_EQ(expected.epoch, actual.epoch);
  EXPECT_TRUE(SameError(expected.trainingError, actual.trainingError))
      << expected.trainingError << " against " << actual.trainingError;
  EXPECT_TRUE(SameError(expected.validationError, actual.validationError))
      << expected.validationError << " against " << actual.validationError;
}

// Compares what a whole run gave back; the origin of a non-finite value is compared through its
// text, so two origins match when they describe the same place.
void ExpectSameResult(const talvo::TrainingResult& expected, const talvo::TrainingResult& actual) {
  EXPECT_EQ(expected.reason, actual.reason);
  EXPECT_EQ(expected.epochs, actual.epochs);
  EXPECT_TRUE(SameError(expected.trainingError, actual.trainingError));
  EXPECT_TRUE(SameError(expected.validationError, actual.validationError));
  // An ASSERT returns from this function on failure, so the dereferences below are reached only
  // when both sides hold an origin.
  ASSERT_EQ(expected.nonFinite.has_value(), actual.nonFinite.has_value());
  if (!expected.nonFinite) return;
  EXPECT_EQ(talvo::NonFiniteOriginText(*expected.nonFinite),
            talvo::NonFiniteOriginText(*actual.nonFinite));
}

// One scenario run both through Train and through a session; options is a plain function pointer,
// so each case's lambda must capture nothing.
struct SessionCase {
  const char* name;
  talvo::NetworkShape shape;
  size_t rows;
  void (*options)(TrainingOptions&);
  StopReason stop;       // what Train must give, so the case tests what it names
  float firstWeight;     // overrides weight 0 when not 0 (a NaN, say)
};

// Between them the cases stop on kMaxEpochs, kEarlyStop, kTargetError, kCallback and kNonFinite;
// the callback case stops at epoch 4, the first its callback answers false, and "no epochs" stops
// before any epoch runs.
const SessionCase kCases[] = {
    {"rprop to the epoch limit", {3, 2, 2, 4}, 70, [](TrainingOptions& o) { o.maxEpochs = 9; },
     StopReason::kMaxEpochs, 0},
    {"incremental with momentum, shuffled", {2, 1, 1, 5}, 30,
     [](TrainingOptions& o) {
       // Comma expressions assign each field in turn, as separate statements would.
       o.algorithm = TrainingAlgorithm::kIncremental, o.momentum = 0.8f, o.rate = 0.4f;
       o.shuffle = true, o.seed = 11, o.maxEpochs = 7;
     },
     StopReason::kMaxEpochs, 0},
    {"batch over three chunks", {4, 2, 1, 6}, 150,
     [](TrainingOptions& o) { o.algorithm = TrainingAlgorithm::kBatch, o.maxEpochs = 6; },
     StopReason::kMaxEpochs, 0},
    {"early stop gives back the best epoch", {4, 2, 1, 12}, 60,
     [](TrainingOptions& o) { o.validationFraction = 0.3, o.patience = 3, o.maxEpochs = 300; },
     StopReason::kEarlyStop, 0},
    {"target error", {2, 1, 1, 3}, 8,
     [](TrainingOptions& o) { o.targetError = 0.05, o.maxEpochs = 500; },
     StopReason::kTargetError, 0},
    {"callback", {3, 1, 1, 3}, 12,
     [](TrainingOptions& o) { o.onEpoch = [](const EpochReport& e) { return e.epoch < 4; }; },
     StopReason::kCallback, 0},
    {"no epochs", {2, 1, 1, 3}, 4, [](TrainingOptions& o) { o.maxEpochs = 0; },
     StopReason::kMaxEpochs, 0},
    // Momentum above 1 multiplies every change by 1.5 a row, slope or no
    // slope, until a weight overflows some epochs in.
    {"incremental momentum 1.5 diverges", {2, 1, 1, 3}, 8,
     [](TrainingOptions& o) {
       o.algorithm = TrainingAlgorithm::kIncremental, o.momentum = 1.5f, o.maxEpochs = 500;
     },
     StopReason::kNonFinite, 0},
    {"a NaN weight given", {2, 1, 1, 2}, 5, [](TrainingOptions&) {}, StopReason::kNonFinite, kNaN},
};

// Every epoch a session runs, as RunEpoch gives it, and the weights after
// each of those that ran.
struct SessionRun {
  // One entry per RunEpoch call, the last, stopping one included even when it ran nothing.
  std::vector<EpochOutcome> outcomes;
  // Pushed only for outcomes that ran, so it can be shorter than outcomes.
  std::vector<std::vector<float>> weights;
  std::vector<float> finalWeights;
  talvo::TrainingResult result;
};

// Trains its own copy of the net in place through the session, reading the weights back after each
// epoch; it loops until an outcome carries a stop, so it relies on the options reaching one.
SessionRun RunSession(FeedForwardNet net, const talvo::DataSet& data, const TrainingOptions& o) {
  SessionRun run;
  TrainingSession session(net, data, o);
  for (;;) {
    run.outcomes.push_back(session.RunEpoch());
    if (run.outcomes.back().ran) run.weights.push_back(net.ExportWeights());
    if (run.outcomes.back().stop) break;
  }
  run.finalWeights = net.ExportWeights();
  run.result = session.Result();
  return run;
}

// Runs each case twice from the same weights and rows: once through Train with a callback that
// records every report, once epoch by epoch through a session; then compares results, final weight
// bits and the reports.
TEST(TrainingSession, EpochByEpochGivesTrainsBits) {
  // One generator feeds every case in turn, so each case's weights and rows depend on the draws of
  // the cases before it; adding or reordering cases changes the data of those after.
  std::mt19937 rng(404);
  for (const SessionCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<float> weights = RandomWeights(rng, c.shape);
    // A firstWeight of 0 keeps the random weight, so a case cannot plant an exact 0 this way.
    if (c.firstWeight != 0) weights[0] = c.firstWeight;
    const talvo::DataSet data = ToDataSet(RandomRows(rng, c.shape, c.rows));
    TrainingOptions options;
    c.options(options);

    std::vector<EpochReport> trainSaw;
    // Records each report, then answers true when the case has no callback and the case's own
    // answer otherwise, so Train stops exactly where it would unwatched.
    TrainingOptions watched = options;
    watched.onEpoch = [&](const EpochReport& e) {
      trainSaw.push_back(e);
      return !options.onEpoch || options.onEpoch(e);
    };
    FeedForwardNet trained = NetWith(c.shape, weights);
    const talvo::TrainingResult expected = talvo::Train(trained, data, watched);
    // A case whose data no longer reaches the stop it names fails here instead of quietly testing
    // another path.
    ASSERT_EQ(expected.reason, c.stop);

    // The session gets the unwatched options, so trainSaw holds only what Train reported.
    const SessionRun run = RunSession(NetWith(c.shape, weights), data, options);
    ExpectSameResult(expected, run.result);
    ExpectSameBits(trained.ExportWeights(), run.finalWeights);
    // Every epoch that ran reported what Train's callback saw, the last
    // outcome the stop.
    std::vector<EpochReport> sessionSaw;
    // Outcomes that did not run, such as the refused last one or the only one of "no epochs",
    // carry no epoch to compare.
    for (const EpochOutcome& o : run.outcomes) {
      if (o.ran) sessionSaw.push_back(o.report);
    }
    ASSERT_EQ(sessionSaw.size(), trainSaw.size());
    for (size_t e = 0; e < trainSaw.size(); ++e) ExpectSameReport(trainSaw[e], sessionSaw[e]);
    EXPECT_EQ(run.outcomes.back().stop, c.stop);
    // An origin of a non-finite value is present exactly when the case stops for one.
    EXPECT_EQ(run.outcomes.back().nonFinite.has_value(), c.stop == StopReason::kNonFinite);
    for (size_t e = 0; e + 1 < run.outcomes.size(); ++e) EXPECT_FALSE(run.outcomes[e].stop);
  }
}

// The weights between epochs are those Train leaves after as many epochs.
TEST(TrainingSession, WeightsAfterEachEpochAreTrainsWithThatEpochLimit) {
  // For each algorithm, shuffled, the weights after session epoch k must equal a fresh Train
  // limited to k epochs, so the shuffle and each algorithm's state may depend only on how many
  // epochs ran.
  std::mt19937 rng(17);
  const talvo::NetworkShape s{3, 2, 1, 5};
  const std::vector<float> weights = RandomWeights(rng, s);
  const talvo::DataSet data = ToDataSet(RandomRows(rng, s, 40));
  for (const TrainingAlgorithm algorithm :
       {TrainingAlgorithm::kIncremental, TrainingAlgorithm::kBatch, TrainingAlgorithm::kRprop}) {
    TrainingOptions options;
    options.algorithm = algorithm;
    options.shuffle = true;
    options.maxEpochs = 6;
    const SessionRun run = RunSession(NetWith(s, weights), data, options);
    // All six epochs ran before the session stopped on its limit.
    ASSERT_EQ(run.weights.size(), 6u);
    for (int64_t k = 1; k <= 6; ++k) {
      SCOPED_TRACE("epoch " + std::to_string(k));
      FeedForwardNet net = NetWith(s, weights);
      TrainingOptions limited = options;
      limited.maxEpochs = k;
      talvo::Train(net, data, limited);
      // run.weights[k - 1] holds the weights after epoch k.
      ExpectSameBits(net.ExportWeights(), run.weights[k - 1]);
    }
  }
}

// A FeedForwardNet is trained in its Network's place: onEpoch already sees
// the epoch's weights in it, the ones RunEpoch then leaves.
TEST(TrainingSession, OnEpochSeesTheEpochsWeightsInAFeedForwardNet) {
  // The callback exports net's weights while the epoch is still inside RunEpoch; finding the same
  // bits in net once RunEpoch returns shows they were already written there and not changed
  // afterwards.
  std::mt19937 rng(23);
  const talvo::NetworkShape s{2, 2, 1, 3};
  FeedForwardNet net = NetWith(s, RandomWeights(rng, s));
  const talvo::DataSet data = ToDataSet(RandomRows(rng, s, 20));
  std::vector<std::vector<float>> seen;
  TrainingOptions options;
  options.maxEpochs = 4;
  options.onEpoch = [&](const EpochReport&) {
    seen.push_back(net.ExportWeights());
    return true;
  };
  TrainingSession session(net, data, options);
  std::vector<float> before = net.ExportWeights();
  for (int64_t k = 0; k < 4; ++k) {
    SCOPED_TRACE("epoch " + std::to_string(k + 1));
    ASSERT_TRUE(session.RunEpoch().ran);
    ASSERT_EQ(seen.size(), static_cast<size_t>(k + 1));
    ExpectSameBits(net.ExportWeights(), seen.back());
    // Each epoch must move some weight, or the match with the callback's copy would prove nothing.
    EXPECT_NE(seen.back(), before) << "the epoch changed no weight";
    before = seen.back();
  }
}

// --- Options changed between epochs ------------------------------------

// The options of one stretch of epochs.
struct Stretch {
  // Number of epochs run with these options before the next stretch takes over.
  int64_t epochs;
  ReferenceTrainingOptions options;
};

// The long-hand loop with the options changing from stretch to stretch:
// each algorithm keeps its state from its last epoch; a new seed starts
// the shuffle afresh; a new validation fraction splits the rows afresh,
// the training rows in data order. Returns each epoch's weights and
// errors.
struct ReferenceSchedule {
  std::vector<std::vector<float>> weights;
  std::vector<ReferenceEpoch> epochs;
};

// Carries one State across every stretch, so each algorithm's values survive a change of
// algorithm. fraction and seed start empty, so the first stretch always splits the rows and seeds
// the shuffle; a changed seed starts a new Shuffle but keeps order as the last shuffle left it,
// and only a changed fraction resets order.
ReferenceSchedule RunReferenceSchedule(const talvo::NetworkShape& s, const std::vector<float>& w,
                                       const ReferenceRows& rows,
                                       const std::vector<Stretch>& stretches) {
  using namespace reference_training;
  const ReferenceNetwork net = ReferenceNetworkOf(s);
  ReferenceSchedule out;
  State state(w);
  std::vector<size_t> order;
  size_t trained = 0;
  std::optional<double> fraction;
  std::optional<uint64_t> seed;
  // Replaced before any use, since the empty seed differs from the first stretch's seed.
  Shuffle shuffle{0};
  for (const Stretch& stretch : stretches) {
    const ReferenceTrainingOptions& o = stretch.options;
    if (fraction != o.validationFraction) {
      fraction = o.validationFraction;
      const size_t all = rows.inputs.size();
      // The last floor(all * fraction) rows are held out and the first trained rows train: 90 rows
      // at 0.25 hold out floor(22.5) = 22, leaving 68.
      trained =
          all - static_cast<size_t>(std::floor(static_cast<double>(all) * o.validationFraction));
      order.resize(trained);
      // The new training order starts in data order, discarding any earlier shuffle.
      for (size_t i = 0; i < trained; ++i) order[i] = i;
    }
    if (seed != o.seed) seed = o.seed, shuffle = Shuffle{o.seed};
    for (int64_t e = 0; e < stretch.epochs; ++e) {
      // Unshuffled stretches leave both order and the generator untouched, so a later stretch with
      // the same seed continues where the last shuffled one stopped.
      if (o.shuffle) shuffle.Apply(order);
      // A zeroed buffer each epoch, filled by Rows and then handed to EndOfEpoch.
      std::vector<float> total(w.size(), 0.0f);
      const double squares = Rows(net, rows, order, o, state, total);
      EndOfEpoch(o, trained, total, state);
      // NaN when nothing is held out; otherwise the held-out rows are measured with the weights
      // EndOfEpoch just left.
      const double validation = trained == rows.inputs.size()
                                    ? std::numeric_limits<double>::quiet_NaN()
                                    : MeanSquares(net, state.w, rows, trained, rows.inputs.size());
      // Mean over every trained output value: 68 rows with 4 outputs divide the squares by 272.
      out.epochs.push_back({squares / (static_cast<double>(trained) * s.outputs), validation});
      out.weights.push_back(state.w);
    }
  }
  return out;
}

// Patience 0, as in the model's "validation without early stop" case, so the last stretch's
// held-out rows don't stop the session before its epochs have run.
ReferenceTrainingOptions Ref(ReferenceAlgorithm algorithm,
                             void (*change)(ReferenceTrainingOptions&) = nullptr) {
  ReferenceTrainingOptions o;
  o.algorithm = algorithm;
  o.patience = 0;
  if (change) change(o);
  return o;
}

TEST(TrainingSession, OptionsChangedBetweenEpochsApplyFromTheNext) {
  using A = ReferenceAlgorithm;
  // Incremental, rprop, incremental again, batch then rprop under one seed, rprop under a new
  // seed, then batch with rows held out: 19 epochs, each stretch meeting one of the rules
  // RunReferenceSchedule keeps.
  const std::vector<Stretch> stretches = {
      {3,
       Ref(A::kIncremental, [](ReferenceTrainingOptions& o) { o.rate = 0.5f, o.momentum = 0.5f; })},
      {3, Ref(A::kRprop)},
      {2,
       Ref(A::kIncremental, [](ReferenceTrainingOptions& o) { o.rate = 0.2f, o.momentum = 0.9f; })},
      {3, Ref(A::kBatch,
              [](ReferenceTrainingOptions& o) { o.rate = 2.0f, o.shuffle = true, o.seed = 5; })},
      {2, Ref(A::kRprop, [](ReferenceTrainingOptions& o) { o.shuffle = true, o.seed = 5; })},
      {3, Ref(A::kRprop, [](ReferenceTrainingOptions& o) { o.shuffle = true, o.seed = 8; })},
      {3, Ref(A::kBatch, [](ReferenceTrainingOptions& o) { o.validationFraction = 0.25; })},
  };
  std::mt19937 rng(31);
  const talvo::NetworkShape s{3, 2, 2, 4};
  const std::vector<float> weights = RandomWeights(rng, s);
  const ReferenceRows rows = RandomRows(rng, s, 90);
  const ReferenceSchedule expected = RunReferenceSchedule(s, weights, rows, stretches);

  FeedForwardNet net = NetWith(s, weights);
  const talvo::DataSet data = ToDataSet(rows);
  // A limit of 1000 stays far above the 19 epochs, so no stretch ends on it, and it replaces
  // whatever epochs value the reference options carry.
  TrainingOptions options = ModelOptions(stretches.front().options);
  options.maxEpochs = 1000;
  TrainingSession session(net, data, options);
  size_t epoch = 0;
  for (const Stretch& stretch : stretches) {
    TrainingOptions next = ModelOptions(stretch.options);
    next.maxEpochs = 1000;
    // Set before each stretch, the first included, so each stretch's first epoch runs under its
    // own options.
    session.SetOptions(next);
    for (int64_t e = 0; e < stretch.epochs; ++e, ++epoch) {
      SCOPED_TRACE("epoch " + std::to_string(epoch + 1));
      const EpochOutcome outcome = session.RunEpoch();
      ASSERT_TRUE(outcome.ran);
      EXPECT_FALSE(outcome.stop);
      // Epoch numbers run on across stretches, 1 to 19, rather than restarting with each
      // SetOptions.
      ExpectSameReport({static_cast<int64_t>(epoch + 1), expected.epochs[epoch].trainingError,
                        expected.epochs[epoch].validationError},
                       outcome.report);
      ExpectSameBits(expected.weights[epoch], net.ExportWeights());
      // Later epochs build on these weights, so after the first mismatch their failures would only
      // repeat it.
      if (HasFailure()) return;
    }
  }
  // TrainingRowCount reports the split made by the last stretch's validation fraction.
  EXPECT_EQ(session.TrainingRowCount(), 68u) << "90 rows, the last floor(90 * 0.25) = 22 held out";
}

// A stop is not the end: raising the epoch limit or lowering the target
// runs on from the same state, as if the looser options had been given
// from the start.
TEST(TrainingSession, RunsOnAfterAStopAsTrainWithLooserOptions) {
  // Runs to the limit of 5, asks again, then raises the limit to 12 and compares with one Train of
  // 12 epochs from the same start; shuffling is on, so the shuffle too must carry on across the
  // stop.
  std::mt19937 rng(8);
  const talvo::NetworkShape s{2, 1, 1, 4};
  const std::vector<float> weights = RandomWeights(rng, s);
  const talvo::DataSet data = ToDataSet(RandomRows(rng, s, 20));
  TrainingOptions options;
  options.shuffle = true;
  options.maxEpochs = 5;
  FeedForwardNet net = NetWith(s, weights);
  TrainingSession session(net, data, options);
  while (!session.RunEpoch().stop) {
  }
  // At the limit: nothing runs, nothing changes, however often asked.
  const std::vector<float> atLimit = net.ExportWeights();
  // Each refusal repeats the stop and reports the last epoch that ran, 5.
  for (int i = 0; i < 3; ++i) {
    const EpochOutcome refused = session.RunEpoch();
    EXPECT_FALSE(refused.ran);
    EXPECT_EQ(refused.stop, StopReason::kMaxEpochs);
    EXPECT_EQ(refused.report.epoch, 5);
  }
  ExpectSameBits(atLimit, net.ExportWeights());

  options.maxEpochs = 12;
  // The seed is unchanged, so epochs 6 to 12 continue the same shuffle.
  session.SetOptions(options);
  while (!session.RunEpoch().stop) {
  }
  EXPECT_EQ(session.Epochs(), 12);
  FeedForwardNet straight = NetWith(s, weights);
  const talvo::TrainingResult expected = talvo::Train(straight, data, options);
  ExpectSameResult(expected, session.Result());
  ExpectSameBits(straight.ExportWeights(), net.ExportWeights());
}

// The overflow is found at the end of epoch 1, row -1 in the origin's text, so that epoch counts
// as not run: the outcome reports ran false and the weights go back to those before it.
TEST(TrainingSession, AfterANonFiniteValueRunsNoMoreEpochs) {
  // One neuron, weights 0, one row of input 10 and desired 1: output 0.5,
  // e = 0.5, delta = 0.25 * 0.5 = 0.125, the input weight's slope 1.25;
  // batch's c = 3e38 / 1 row, and 3e38 * 1.25 overflows that weight.
  FeedForwardNet net(1, 1, 0, 0);
  ASSERT_TRUE(net.ImportWeights({0.0f, 0.0f}));
  const talvo::DataSet data{1, 1, 1, {10.0f}, {1.0f}};
  TrainingOptions options;
  options.algorithm = TrainingAlgorithm::kBatch;
  options.rate = 3e38f;
  TrainingSession session(net, data, options);
  const EpochOutcome first = session.RunEpoch();
  EXPECT_FALSE(first.ran);
  ASSERT_EQ(first.stop, StopReason::kNonFinite);
  ASSERT_TRUE(first.nonFinite.has_value());
  EXPECT_EQ(talvo::NonFiniteOriginText(*first.nonFinite),
            "it began with the weight in epoch 1, row -1, layer 0, neuron 0, weight 0 "
            "(at the end of the epoch)");
  // A rate that would train cleanly does not reopen the session: after the non-finite stop the
  // next RunEpoch is still refused and Epochs stays 0.
  options.rate = 0.1f;
  session.SetOptions(options);
  const EpochOutcome again = session.RunEpoch();
  EXPECT_FALSE(again.ran);
  EXPECT_EQ(again.stop, StopReason::kNonFinite);
  EXPECT_EQ(net.ExportWeights(), (std::vector<float>{0.0f, 0.0f})) << "the weights before epoch 1";
  EXPECT_EQ(session.Epochs(), 0);
}

// The constructor throws for a DataSet whose input count differs from the net's, a NaN rate and a
// DataSet of zero rows; DataSet's fields run input count, output count, row count, inputs,
// outputs.
TEST(TrainingSession, RefusesWhatTrainRefusesAndBadNewOptionsChangingNothing) {
  FeedForwardNet net(2, 1, 1, 3);
  const talvo::DataSet good{2, 1, 4, {0, 0, 0, 1, 1, 0, 1, 1}, {0, 1, 1, 0}};
  const talvo::DataSet wrong{3, 1, 1, {0, 1, 1}, {1}};
  EXPECT_THROW(TrainingSession(net, wrong, {}), std::invalid_argument);
  TrainingOptions badRate;
  badRate.rate = NAN;
  EXPECT_THROW(TrainingSession(net, good, badRate), std::invalid_argument);
  EXPECT_THROW(TrainingSession(net, talvo::DataSet{2, 1, 0, {}, {}}, {}), std::invalid_argument);

  const std::vector<float> weights = net.ExportWeights();
  FeedForwardNet reference = net;
  TrainingOptions options;
  options.maxEpochs = 4;
  TrainingSession session(net, good, options);
  // One epoch runs first, so SetOptions is refused in the middle of a session.
  session.RunEpoch();
  using Change = void (*)(TrainingOptions&);
  const Change bad[] = {
      [](TrainingOptions& o) { o.momentum = INFINITY; },
      [](TrainingOptions& o) { o.maxEpochs = -1; },
      [](TrainingOptions& o) { o.validationFraction = 1.0; },
      [](TrainingOptions& o) { o.patience = -3; },
  };
  for (const Change change : bad) {
    TrainingOptions next = options;
    change(next);
    // SetOptions and RequireValidTrainingOptions refuse the same options.
    EXPECT_THROW(session.SetOptions(next), std::invalid_argument);
    EXPECT_THROW(talvo::RequireValidTrainingOptions(next), std::invalid_argument);
  }
  talvo::RequireValidTrainingOptions(options);
  // The remaining three epochs run under the original options; matching a plain Train of 4 epochs
  // shows the refused SetOptions calls changed nothing.
  while (!session.RunEpoch().stop) {
  }
  talvo::Train(reference, good, options);
  ExpectSameBits(reference.ExportWeights(), net.ExportWeights());
  // The weights did move, so the match above is not two untouched nets.
  EXPECT_NE(weights, net.ExportWeights());
}

}  // namespace
