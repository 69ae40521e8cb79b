#ifndef TALVO_APP_LAB_EPOCH_HISTORY_H
#define TALVO_APP_LAB_EPOCH_HISTORY_H

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "talvo/training.h"

// Every epoch of one training: its errors and the weights it left, and
// the options in force, from epoch 0 (the weights training starts from)
// to the last one run. One thread appends (the training worker) while
// others read; every call takes the history's lock, briefly.
//
// Memory: 4 bytes a weight an epoch, in blocks of kBlockEpochs epochs
// (lab_limits.h gives the sums for the largest network the lab allows),
// plus an EpochReport (24 bytes) an epoch.
namespace talvo::lab {

class EpochHistory {
public:
  // Epochs a block of weights holds.
  static constexpr int64_t kBlockEpochs = 256;

  // Epoch 0: the weights before training, `options` in force from epoch 1.
  EpochHistory(std::vector<float> startWeights, const TrainingOptions& options);

  // Appends epoch LastEpoch() + 1 (report.epoch must be that, and
  // `weights` as many as at the start).
  void Append(const EpochReport& report, const std::vector<float>& weights);
  // `options` in force from epoch `firstEpoch` on (LastEpoch() + 1 at the
  // time of the call), replacing any recorded from that epoch.
  void RecordOptions(int64_t firstEpoch, const TrainingOptions& options);

  int64_t LastEpoch() const;
  std::size_t WeightCount() const { return weightCount; }

  // The weights after `epoch` (0 .. LastEpoch()), into `out` (resized).
  void CopyWeightsAt(int64_t epoch, std::vector<float>& out) const;
  std::vector<float> WeightsAt(int64_t epoch) const;
  // Epoch `epoch`'s report (1 .. LastEpoch()); epoch 0's has NaN errors.
  EpochReport ReportAt(int64_t epoch) const;
  // Appends the reports of epochs first .. last (each within 1 ..
  // LastEpoch()) to `out`.
  void CopyReports(int64_t first, int64_t last, std::vector<EpochReport>& out) const;
  // The options epoch `epoch` ran with (those of epoch 1 for epoch 0).
  TrainingOptions OptionsAt(int64_t epoch) const;
  // The first epochs of every recorded change of options, ascending; the
  // first is 1.
  std::vector<int64_t> OptionChanges() const;

private:
  const float* WeightsLocked(int64_t epoch) const;

  mutable std::mutex mutex;
  const std::size_t weightCount;
  // Epoch e's weights: blocks[e / kBlockEpochs], at (e % kBlockEpochs) *
  // weightCount.
  std::vector<std::vector<float>> blocks;
  std::vector<EpochReport> reports;  // reports[e] is epoch e's
  std::vector<std::pair<int64_t, TrainingOptions>> options;
};

}  // namespace talvo::lab

#endif
