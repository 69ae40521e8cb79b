// The epoch history: every epoch's weights and report read back exactly,
// across blocks; the options in force at each epoch; epochs out of order
// refused; a reader while a writer appends.
#include "app/lab/core/epoch_history.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using talvo::EpochReport;
using talvo::lab::EpochHistory;

// Epoch e's weights in these tests: w[i] = e + i / 8, exact in float.
std::vector<float> WeightsOf(int64_t epoch, std::size_t count) {
  // For epoch 3 and count 4 this gives 3, 3.125, 3.25, 3.375, so whole vectors compare equal with
  // EXPECT_EQ.
  std::vector<float> w(count);
  for (std::size_t i = 0; i < count; ++i)
    w[i] = static_cast<float>(epoch) + static_cast<float>(i) / 8;
  return w;
}

// The second field is read back as trainingError, so ReportAt(7) must give 1/7; every call here
// passes an epoch from 1 up.
EpochReport ReportOf(int64_t epoch) { return {epoch, 1.0 / static_cast<double>(epoch), 0.5}; }

TEST(EpochHistory, ReadsBackEveryEpochAcrossBlocks) {
  const std::size_t count = 5;
  EpochHistory history(WeightsOf(0, count), {});
  // The appends run three epochs past twice kBlockEpochs, so the reads below cross two block
  // boundaries.
  const int64_t last = 2 * EpochHistory::kBlockEpochs + 3;
  for (int64_t e = 1; e <= last; ++e) history.Append(ReportOf(e), WeightsOf(e, count));
  EXPECT_EQ(history.LastEpoch(), last);
  EXPECT_EQ(history.WeightCount(), count);
  // Epochs on each side of the first boundary, plus the first two and the last, are read back.
  for (const int64_t e : {int64_t{0}, int64_t{1}, EpochHistory::kBlockEpochs - 1,
                          EpochHistory::kBlockEpochs, EpochHistory::kBlockEpochs + 1, last}) {
    SCOPED_TRACE("epoch " + std::to_string(e));
    EXPECT_EQ(history.WeightsAt(e), WeightsOf(e, count));
  }
  // Epoch 0 comes from the constructor rather than from training, so its report holds NaN as its
  // error.
  EXPECT_TRUE(std::isnan(history.ReportAt(0).trainingError));
  EXPECT_EQ(history.ReportAt(7).trainingError, 1.0 / 7);
  std::vector<EpochReport> reports;
  // Both ends are inclusive: epochs 3 through 6 give four reports.
  history.CopyReports(3, 6, reports);
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports.front().epoch, 3);
  EXPECT_EQ(reports.back().epoch, 6);
  EXPECT_THROW(history.WeightsAt(last + 1), std::out_of_range);
  EXPECT_THROW(history.CopyReports(0, 2, reports), std::out_of_range);
}

TEST(EpochHistory, RefusesEpochsOutOfOrderOrOfAnotherNetwork) {
  EpochHistory history(WeightsOf(0, 3), {});
  // Epoch 2 straight after epoch 0 skips epoch 1, and 4 weights differ from the 3 given at
  // construction; both throw and neither is kept.
  EXPECT_THROW(history.Append(ReportOf(2), WeightsOf(2, 3)), std::logic_error);
  EXPECT_THROW(history.Append(ReportOf(1), WeightsOf(1, 4)), std::logic_error);
  EXPECT_EQ(history.LastEpoch(), 0);
}

TEST(EpochHistory, KnowsTheOptionsOfEveryEpoch) {
  talvo::TrainingOptions first;
  first.rate = 0.5f;
  first.onEpoch = [](const EpochReport&) { return true; };
  EpochHistory history(WeightsOf(0, 2), first);
  for (int64_t e = 1; e <= 3; ++e) history.Append(ReportOf(e), WeightsOf(e, 2));
  talvo::TrainingOptions second = first;
  second.rate = 0.25f;
  history.RecordOptions(4, second);
  talvo::TrainingOptions third = first;
  third.rate = 0.125f;
  history.RecordOptions(4, third);  // before epoch 4 ran: replaces the change
  for (int64_t e = 4; e <= 6; ++e) history.Append(ReportOf(e), WeightsOf(e, 2));
  EXPECT_EQ(history.OptionsAt(0).rate, 0.5f);
  EXPECT_EQ(history.OptionsAt(3).rate, 0.5f);
  EXPECT_EQ(history.OptionsAt(4).rate, 0.125f);
  EXPECT_EQ(history.OptionsAt(6).rate, 0.125f);
  // The constructor's options count as a change at epoch 1, the first epoch trained with them; the
  // two records at epoch 4 appear once.
  EXPECT_EQ(history.OptionChanges(), (std::vector<int64_t>{1, 4}));
  // The callback set on the first options is not stored with them.
  EXPECT_FALSE(history.OptionsAt(1).onEpoch) << "no callback is kept";
}

// A reader sees every epoch whole while the writer appends (and, under
// ThreadSanitizer, shares nothing unlocked).
TEST(EpochHistory, AReaderSeesWholeEpochsWhileAWriterAppends) {
  const std::size_t count = 64;
  EpochHistory history(WeightsOf(0, count), {});
  // Three blocks' worth of epochs, so the reader overlaps appends that cross block boundaries.
  const int64_t last = 3 * EpochHistory::kBlockEpochs;
  std::thread writer([&] {
    for (int64_t e = 1; e <= last; ++e) history.Append(ReportOf(e), WeightsOf(e, count));
  });
  std::vector<float> w;
  int64_t seen = 0;
  while (seen < last) {
    // Each pass copies the newest epoch's weights; a copy mixing two epochs would differ from
    // WeightsOf(seen).
    seen = history.LastEpoch();
    history.CopyWeightsAt(seen, w);
    ASSERT_EQ(w, WeightsOf(seen, count));
    EXPECT_EQ(history.ReportAt(seen).epoch, seen);
  }
  // The writer captures history by reference, so it must finish before history leaves scope.
  writer.join();
}

}  // namespace
