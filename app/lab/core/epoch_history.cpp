/*
 * Records one training run's weights, reports and option changes under one mutex, so the worker's
 * Append can run while the window reads. Epoch e's report is reports[e], and its weights sit in
 * block e / kBlockEpochs, each block reserved for kBlockEpochs epochs. Readers get copies made
 * under the lock. Options are kept as (first epoch, options) pairs in ascending order and looked
 * up by binary search. The constructor seeds epoch 0 with the start weights and NaN errors, and
 * seeds options from epoch 1.
 */
#include "app/lab/core/epoch_history.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <stdexcept>

namespace talvo::lab {

EpochHistory::EpochHistory(std::vector<float> startWeights, const TrainingOptions& startOptions)
    : weightCount(startWeights.size()) {
  // Epoch 0 has run no training, so NaN marks its errors as never measured.
  const double none = std::numeric_limits<double>::quiet_NaN();
  reports.push_back({0, none, none});
  blocks.push_back(std::move(startWeights));
  // Epoch 0 opens block 0, so the start weights' vector is reserved for a full block of epochs.
  blocks.back().reserve(static_cast<std::size_t>(kBlockEpochs) * weightCount);
  TrainingOptions kept = startOptions;
  // The callback is cleared, so the stored options never call back and OptionsAt returns copies
  // without one.
  kept.onEpoch = nullptr;
  options.emplace_back(1, std::move(kept));
}

void EpochHistory::Append(const EpochReport& report, const std::vector<float>& weights) {
  const std::lock_guard<std::mutex> lock(mutex);
  // Because reports[e] is epoch e, the size is the number the next epoch must carry.
  const auto epoch = static_cast<int64_t>(reports.size());
  if (report.epoch != epoch || weights.size() != weightCount) {
    throw std::logic_error("an epoch out of order or of another network");
  }
  // A new block is opened when an epoch number is a multiple of 256. Epoch 256 opens block 1, and
  // block 0 holds epochs 0 to 255.
  if (epoch % kBlockEpochs == 0) {
    blocks.emplace_back();
    blocks.back().reserve(static_cast<std::size_t>(kBlockEpochs) * weightCount);
  }
  blocks.back().insert(blocks.back().end(), weights.begin(), weights.end());
  reports.push_back(report);
}

void EpochHistory::RecordOptions(int64_t firstEpoch, const TrainingOptions& next) {
  const std::lock_guard<std::mutex> lock(mutex);
  // Changes must come in epoch order to keep the pairs sorted for upper_bound. Only debug builds
  // check this.
  assert(firstEpoch >= options.back().first);
  TrainingOptions kept = next;
  kept.onEpoch = nullptr;
  // A second change before the same epoch replaces the first, so each first epoch appears once.
  if (options.back().first == firstEpoch) {
    options.back().second = std::move(kept);
  } else {
    options.emplace_back(firstEpoch, std::move(kept));
  }
}

int64_t EpochHistory::LastEpoch() const {
  const std::lock_guard<std::mutex> lock(mutex);
  return static_cast<int64_t>(reports.size()) - 1;
}

// The caller holds the mutex. With 10 weights, epoch 300 is in block 1 at offset (300 % 256) * 10
// = 440.
const float* EpochHistory::WeightsLocked(int64_t epoch) const {
  if (epoch < 0 || epoch >= static_cast<int64_t>(reports.size())) {
    throw std::out_of_range("no such epoch in the history");
  }
  const std::vector<float>& block = blocks[static_cast<std::size_t>(epoch / kBlockEpochs)];
  return block.data() + static_cast<std::size_t>(epoch % kBlockEpochs) * weightCount;
}

void EpochHistory::CopyWeightsAt(int64_t epoch, std::vector<float>& out) const {
  const std::lock_guard<std::mutex> lock(mutex);
  const float* weights = WeightsLocked(epoch);
  out.assign(weights, weights + weightCount);
}

std::vector<float> EpochHistory::WeightsAt(int64_t epoch) const {
  std::vector<float> out;
  CopyWeightsAt(epoch, out);
  return out;
}

EpochReport EpochHistory::ReportAt(int64_t epoch) const {
  const std::lock_guard<std::mutex> lock(mutex);
  if (epoch < 0 || epoch >= static_cast<int64_t>(reports.size())) {
    throw std::out_of_range("no such epoch in the history");
  }
  return reports[static_cast<std::size_t>(epoch)];
}

void EpochHistory::CopyReports(int64_t first, int64_t last, std::vector<EpochReport>& out) const {
  const std::lock_guard<std::mutex> lock(mutex);
  // An empty range returns before the bounds check, so it never throws.
  if (first > last) return;
  // Epoch 0 is excluded, since its report has no errors.
  if (first < 1 || last >= static_cast<int64_t>(reports.size())) {
    throw std::out_of_range("no such epochs in the history");
  }
  out.insert(out.end(), reports.begin() + first, reports.begin() + last + 1);
}

TrainingOptions EpochHistory::OptionsAt(int64_t epoch) const {
  const std::lock_guard<std::mutex> lock(mutex);
  // Epoch 0 is read as epoch 1. upper_bound finds the first change after the epoch, and the entry
  // before it is in force. With changes at 1 and 50, epoch 49 maps to 1 and epoch 50 maps to 50.
  // The first entry is always 1, so prev is always valid.
  const auto after =
      std::upper_bound(options.begin(), options.end(), std::max<int64_t>(epoch, 1),
                       [](int64_t e, const std::pair<int64_t, TrainingOptions>& change) {
                         return e < change.first;
                       });
  return std::prev(after)->second;
}

std::vector<int64_t> EpochHistory::OptionChanges() const {
  const std::lock_guard<std::mutex> lock(mutex);
  std::vector<int64_t> firsts;
  for (const auto& change : options) firsts.push_back(change.first);
  return firsts;
}

}  // namespace talvo::lab
