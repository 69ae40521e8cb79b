// The training worker: the bits of Train whatever the pauses, one epoch a
// Step, options taking effect from the next epoch, a new problem or the
// worker's end while it trains, refusals. Run under ThreadSanitizer too.
#include "app/lab/core/training_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "app/lab/core/builtin_data.h"
#include "lab_core_support.h"
#include "talvo/training.h"
#include "talvo/training_session.h"

namespace {

using talvo::StopReason;
using talvo::TrainingOptions;
using talvo::lab::EpochHistory;
using talvo::lab::Problem;
using talvo::lab::TrainingWorker;
using talvo::lab::WorkerStatus;

// A problem of the spiral's rows for a 2-8-8-1 network of fixed weights:
// epochs of a few hundred microseconds.
struct Fixture {
  // The start network holds FixedWeights in the layer form, so the worker and TrainedFor begin
  // from the same bits.
  explicit Fixture(TrainingOptions o, std::size_t rows = 256)
      : options(std::move(o)),
        data(SpiralRows(rows)),
        start(NetHolding(2, 1, 2, 8, FixedWeights(talvo::Network(2, 1, 2, 8)))) {}

  // The rows are shared and const, so the worker and the reference Train read the same data.
  static std::shared_ptr<const talvo::DataSet> SpiralRows(std::size_t rows) {
    talvo::lab::BuiltinChoice choice;
    choice.set = talvo::lab::BuiltinSet::kSpiral;
    choice.rows = rows;
    return std::make_shared<const talvo::DataSet>(talvo::lab::MakeBuiltinData(choice));
  }

  Problem Make() {
    // Each Make gives a new history, starting from the start weights and options. It is kept in
    // `history` so the test reads the worker's epochs. The last field names the data in refusals.
    history = std::make_shared<EpochHistory>(start.Weights(), options);
    return {start, data, options, history, "spiral.data"};
  }

  // Train's network after `epochs` epochs of `options`.
  std::vector<float> TrainedFor(int64_t epochs) const {
    // Each call copies start, so every reference run trains from epoch 0.
    talvo::Network net = start;
    TrainingOptions limited = options;
    limited.maxEpochs = epochs;
    talvo::Train(net, *data, limited);
    return net.Weights();
  }

  TrainingOptions options;
  std::shared_ptr<const talvo::DataSet> data;
  talvo::Network start;
  std::shared_ptr<EpochHistory> history;
};

// The epoch limit is far off so the worker trains until paused. Seeded shuffling makes runs repeat
// bit for bit.
TrainingOptions Long() {
  TrainingOptions o;
  o.maxEpochs = 100000;
  o.shuffle = true;
  o.seed = 3;
  return o;
}

// True once the status refers to this problem and no epoch is running.
bool Paused(const TrainingWorker& worker, uint64_t problem) {
  const WorkerStatus s = worker.Status();
  return s.problem == problem && !s.running;
}

TEST(TrainingWorker, TrainsToTrainsBitsAndSaysWhyItStopped) {
  TrainingOptions o;
  o.maxEpochs = 300;
  o.targetError = 0.2;
  Fixture f(o);
  talvo::Network net = f.start;
  // The reference run reaches its target error before 300 epochs, as the assertion requires.
  const talvo::TrainingResult expected = talvo::Train(net, *f.data, o);
  ASSERT_EQ(expected.reason, StopReason::kTargetError);

  TrainingWorker worker;
  const uint64_t problem = worker.Load(f.Make());
  worker.Start();
  ASSERT_TRUE(Eventually([&] {
    const WorkerStatus s = worker.Status();
    return s.problem == problem && s.stop.has_value();
  }));
  const WorkerStatus s = worker.Status();
  EXPECT_FALSE(s.running);
  EXPECT_EQ(s.stop, StopReason::kTargetError);
  EXPECT_EQ(s.epochs, expected.epochs);
  // Exact equality: the worker must compute what Train computes.
  EXPECT_EQ(s.last.trainingError, expected.trainingError);
  EXPECT_GT(s.rowsPerSecond, 0.0);
  ASSERT_EQ(f.history->LastEpoch(), expected.epochs);
  EXPECT_TRUE(SameBits(f.history->WeightsAt(expected.epochs), net.Weights()));
  // The history holds weights for every epoch; epoch 1 and the midpoint are checked against Train
  // limited to those counts.
  for (const int64_t e : {int64_t{1}, expected.epochs / 2}) {
    EXPECT_TRUE(SameBits(f.history->WeightsAt(e), f.TrainedFor(e))) << "epoch " << e;
  }
  // Start again at the stop: the target still holds after one more epoch.
  worker.Start();
  ASSERT_TRUE(Eventually([&] { return worker.Status().epochs == expected.epochs + 1; }));
}

TEST(TrainingWorker, EachStepRunsOneEpoch) {
  Fixture f(Long());
  TrainingWorker worker;
  const uint64_t problem = worker.Load(f.Make());
  // Three Steps while paused give exactly three epochs, and after 50 ms no more have run.
  for (int i = 0; i < 3; ++i) worker.Step();
  ASSERT_TRUE(Eventually([&] { return worker.Status().epochs == 3 && Paused(worker, problem); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(worker.Status().epochs, 3);
  EXPECT_EQ(f.history->LastEpoch(), 3);
  EXPECT_TRUE(SameBits(f.history->WeightsAt(3), f.TrainedFor(3)));
}

TEST(TrainingWorker, PausesBetweenEpochsAndGoesOnWithTheSameBits) {
  Fixture f(Long());
  TrainingWorker worker;
  const uint64_t problem = worker.Load(f.Make());
  for (int round = 0; round < 3; ++round) {
    const int64_t before = worker.Status().epochs;
    worker.Start();
    // Each round trains at least 20 more epochs before pausing.
    ASSERT_TRUE(Eventually([&] { return worker.Status().epochs >= before + 20; }));
    worker.Pause();
    ASSERT_TRUE(Eventually([&] { return Paused(worker, problem); }));
    const int64_t paused = worker.Status().epochs;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(worker.Status().epochs, paused) << "no epoch runs while paused";
    EXPECT_EQ(f.history->LastEpoch(), paused);
  }
  const int64_t last = f.history->LastEpoch();
  // After three start and pause rounds, the last weights equal one uninterrupted Train of that
  // many epochs.
  EXPECT_TRUE(SameBits(f.history->WeightsAt(last), f.TrainedFor(last)));
}

// However the change falls between epochs, the epochs before it ran with
// the old options and every epoch after with the new: the same bits as a
// session told between those two epochs.
TEST(TrainingWorker, OptionsApplyFromTheNextEpoch) {
  Fixture f(Long());
  TrainingWorker worker;
  const uint64_t problem = worker.Load(f.Make());
  worker.Start();
  ASSERT_TRUE(Eventually([&] { return worker.Status().epochs >= 10; }));
  TrainingOptions changed = f.options;
  changed.algorithm = talvo::TrainingAlgorithm::kIncremental;
  changed.rate = 0.2f;
  changed.momentum = 0.5f;
  worker.SetOptions(changed);
  // OptionChanges holds one entry before any change; the second entry, read next, is the first
  // epoch run with the new options.
  ASSERT_TRUE(Eventually([&] { return f.history->OptionChanges().size() == 2; }));
  const int64_t first = f.history->OptionChanges()[1];
  ASSERT_TRUE(Eventually([&] { return worker.Status().epochs >= first + 10; }));
  worker.Pause();
  ASSERT_TRUE(Eventually([&] { return Paused(worker, problem); }));
  // Long() leaves the algorithm at its default, kRprop, so the epoch before the change still shows
  // it.
  EXPECT_EQ(f.history->OptionsAt(first - 1).algorithm, talvo::TrainingAlgorithm::kRprop);
  EXPECT_EQ(f.history->OptionsAt(first).rate, 0.2f);

  talvo::Network net = f.start;
  talvo::TrainingSession session(net, *f.data, f.options);
  const int64_t last = f.history->LastEpoch();
  for (int64_t e = 1; e <= last; ++e) {
    // The replay switches options just before epoch `first`, and each epoch's weights must match
    // the history.
    if (e == first) session.SetOptions(changed);
    ASSERT_TRUE(session.RunEpoch().ran);
    ASSERT_TRUE(SameBits(f.history->WeightsAt(e), net.Weights())) << "epoch " << e;
  }
}

TEST(TrainingWorker, ANewProblemWhileTrainingReplacesTheOldPaused) {
  Fixture f(Long());
  Fixture g(Long(), 64);
  TrainingWorker worker;
  worker.Load(f.Make());
  worker.Start();
  ASSERT_TRUE(Eventually([&] { return worker.Status().epochs >= 5; }));
  // Loading while training returns a new id. The status moves to that problem, paused at epoch 0.
  const uint64_t second = worker.Load(g.Make());
  ASSERT_TRUE(Eventually([&] { return worker.Status().problem == second; }));
  const WorkerStatus s = worker.Status();
  EXPECT_FALSE(s.running);
  EXPECT_EQ(s.epochs, 0);
  const int64_t oldLast = f.history->LastEpoch();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // The old history stops growing once replaced.
  EXPECT_EQ(f.history->LastEpoch(), oldLast) << "the old problem trains no more";
  EXPECT_EQ(g.history->LastEpoch(), 0);
  worker.Step();
  ASSERT_TRUE(Eventually([&] { return g.history->LastEpoch() == 1; }));
  EXPECT_TRUE(SameBits(g.history->WeightsAt(1), g.TrainedFor(1)));
}

TEST(TrainingWorker, EndsWhileTraining) {
  // 2048 rows make each epoch longer than the fixture's default.
  Fixture f(Long(), 2048);
  auto worker = std::make_unique<TrainingWorker>();
  worker->Load(f.Make());
  worker->Start();
  ASSERT_TRUE(Eventually([&] { return worker->Status().epochs >= 2; }));
  worker.reset();  // finishes the epoch in hand and joins
  const int64_t last = f.history->LastEpoch();
  // The last recorded epoch is whole: its weights equal Train's for that count.
  EXPECT_TRUE(SameBits(f.history->WeightsAt(last), f.TrainedFor(last)));
}

TEST(TrainingWorker, ReportsRefusedProblemsAndOptions) {
  Fixture f(Long());
  TrainingWorker worker;
  Problem wrong = f.Make();
  wrong.net = talvo::Network(3, 1, 1, 2);  // the data has 2 inputs
  // Load returns an id even for a problem it refuses. The refusal appears in the status, and Start
  // then trains nothing.
  const uint64_t refused = worker.Load(std::move(wrong));
  worker.Start();
  ASSERT_TRUE(Eventually([&] { return worker.Status().problem == refused; }));
  // The wait gives a start that had been taken time to show as running.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(worker.Status().refusal,
            "spiral.data: the data has 2 inputs and 1 outputs; the network has 3 and 1");
  EXPECT_FALSE(worker.Status().running);

  const uint64_t good = worker.Load(f.Make());
  TrainingOptions bad = f.options;
  bad.maxEpochs = -1;
  worker.SetOptions(bad);
  // With the epoch limit of -1 refused, the Step still runs an epoch under the earlier options.
  worker.Step();
  ASSERT_TRUE(
      Eventually([&] { return worker.Status().problem == good && worker.Status().epochs == 1; }));
  // The model's option table names the option as talvo train does; the
  // largest is INT64_MAX, the type of the epoch limit.
  EXPECT_EQ(worker.Status().refusal,
            "epochs: must be a whole number from 0 to 9223372036854775807, not -1");
  EXPECT_EQ(f.history->OptionChanges().size(), 1u) << "a refused change is not recorded";

  // A share the data cannot meet: the spiral's 256 rows x 0.001 = 0.256,
  // none held out; the refusal names the data.
  TrainingOptions tooSmall = f.options;
  // At 0.001, the share of 256 rows rounds down to none held out, so the change is refused. The
  // next Step still runs.
  tooSmall.validationFraction = 0.001;
  worker.SetOptions(tooSmall);
  worker.Step();
  ASSERT_TRUE(Eventually([&] { return worker.Status().epochs == 2; }));
  EXPECT_EQ(worker.Status().refusal,
            "spiral.data: the validation share 0.001 holds out no row: 256 rows times 0.001, "
            "rounded down, is 0");
  EXPECT_EQ(f.history->OptionChanges().size(), 1u) << "a refused change is not recorded";
}

TEST(TrainingWorker, StopsAtANonFiniteValueWithTheLastFiniteWeights) {
  // One neuron, weights 0, input 10, desired 1: batch's first change
  // 3e38 * 1.25 overflows the input weight (as in the model's tests).
  TrainingOptions o;
  o.algorithm = talvo::TrainingAlgorithm::kBatch;
  o.rate = 3e38f;
  auto data = std::make_shared<const talvo::DataSet>(talvo::DataSet{1, 1, 1, {10.0f}, {1.0f}});
  talvo::Network net = NetHolding(1, 1, 0, 0, {0.0f, 0.0f});
  auto history = std::make_shared<EpochHistory>(net.Weights(), o);
  TrainingWorker worker;
  worker.Load({net, data, o, history, "one.data"});
  worker.Start();
  ASSERT_TRUE(Eventually([&] { return worker.Status().stop.has_value(); }));
  const WorkerStatus s = worker.Status();
  EXPECT_EQ(s.stop, StopReason::kNonFinite);
  ASSERT_TRUE(s.nonFinite.has_value());
  // Batch applies its change at the end of the epoch, so the origin gives row -1 with that note.
  EXPECT_EQ(talvo::NonFiniteOriginText(*s.nonFinite),
            "it began with the weight in epoch 1, row -1, layer 0, neuron 0, weight 0 "
            "(at the end of the epoch)");
  // The overflowing epoch is not recorded; the history stays at epoch 0, the starting weights.
  EXPECT_EQ(history->LastEpoch(), 0);
  EXPECT_FALSE(s.running);
}

}  // namespace
