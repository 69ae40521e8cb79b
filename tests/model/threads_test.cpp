// Training and evaluation on the library's threads: the bits of the
// long-hand reference call after call, from several threads at once, and
// in a forked child of a process whose threads have run them, for every
// thread count (0 choosing).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "child_process.h"
#include "reference_eval.h"
#include "reference_net.h"
#include "reference_training.h"
#include "talvo/evaluate_rows.h"
#include "talvo/training.h"
#include "training_support.h"

namespace {

const int32_t kThreadCounts[] = {0, 1, 2, 3, 8};

// Data worth every core, its reference training and evaluation: the
// expected bits, from code that shares nothing with the model.
class Workload {
public:
  Workload()
      : rng(31), weights(RandomWeights(rng, shape)), rows(RandomRows(rng, shape, 64 * 120 + 9)),
        start(NetWith(shape, weights)) {
    ReferenceTrainingOptions o;
    o.algorithm = ReferenceAlgorithm::kRprop;
    o.epochs = 3;
    trained = ReferenceTrain(shape, weights, rows, o).weights;
    data = ToDataSet(rows);
    for (const std::vector<float>& x : rows.inputs) {
      const std::vector<float> y = ReferenceEvaluate(shape, weights, x);
      evaluated.insert(evaluated.end(), y.begin(), y.end());
    }
  }

  // Networks are copied from `start`: making one draws from the model's
  // generator, which is for one thread at a time.
  bool TrainsAsTheReference(int32_t threads) const {
    FeedForwardNet net = start;
    talvo::TrainingOptions options;
    options.maxEpochs = 3;
    options.threads = threads;
    talvo::Train(net, data, options);
    return SameBits(trained, net.ExportWeights());
  }

  bool EvaluatesAsTheReference(int32_t threads) const {
    const FeedForwardNet& net = start;
    std::vector<float> outputs(evaluated.size());
    talvo::EvaluateRows(net, data.inputs.data(), data.rowCount, outputs.data(), threads);
    return SameBits(evaluated, outputs);
  }

  bool AllAsTheReference() const {
    for (const int32_t threads : kThreadCounts) {
      if (!TrainsAsTheReference(threads) || !EvaluatesAsTheReference(threads)) return false;
    }
    return true;
  }

private:
  static bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
  }

  const talvo::NetworkShape shape{12, 3, 2, 24};
  std::mt19937 rng;
  std::vector<float> weights;
  ReferenceRows rows;
  FeedForwardNet start;
  std::vector<float> trained;
  std::vector<float> evaluated;
  talvo::DataSet data;
};

const Workload& TheWorkload() {
  static const Workload workload;
  return workload;
}

}  // namespace

TEST(Threads, TheSameBitsCallAfterCall) {
  for (int call = 0; call < 5; ++call) {
    ASSERT_TRUE(TheWorkload().AllAsTheReference()) << "call " << call;
  }
}

TEST(Threads, TheSameBitsForCallersOnManyThreadsAtOnce) {
  const Workload& workload = TheWorkload();
  std::atomic<int> wrong{0};
  std::vector<std::thread> callers;
  for (int c = 0; c < 6; ++c) {
    callers.emplace_back([&] {
      for (int call = 0; call < 3; ++call) {
        if (!workload.AllAsTheReference()) ++wrong;
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(wrong.load(), 0);
}

// As Python's multiprocessing does: the parent trains and evaluates on its
// threads, then forks; the children do the same on threads of their own.
TEST(Threads, TheSameBitsInAForkedChild) {
  const Workload& workload = TheWorkload();
  ASSERT_TRUE(workload.AllAsTheReference());
  for (int child = 0; child < 3; ++child) {
    EXPECT_EQ(InChild([&] { return workload.AllAsTheReference(); }), "passed");
  }
  EXPECT_TRUE(workload.AllAsTheReference());
}
