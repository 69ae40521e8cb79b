#ifndef TALVO_MODEL_TRAINING_EPOCHS_H
#define TALVO_MODEL_TRAINING_EPOCHS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/kernels/kernels.h"
#include "model/training/backprop.h"
#include "talvo/data_set.h"
#include "talvo/feed_forward_net.h"

// One epoch of each kind, over the rows in `order` (indices into the data
// set), with sums over rows chunk by chunk as talvo/training.h says.
namespace talvo::training {

// What an epoch's pass over its rows gave.
struct PassResult {
  double squares = 0.0;  // the sum of squared errors
  Fault fault;           // the first value that was not finite, if any
  int64_t faultRow = -1; // the data set's row it came from
};

// An incremental epoch: each row's pass, then its update. `previous` holds
// the last change of every weight, in ExportWeights order.
PassResult IncrementalEpoch(FeedForwardNet& net, const WeightIndex& index, const DataSet& data,
                            const std::vector<std::size_t>& order, float rate, float momentum,
                            std::vector<float>& previous);

// The threads SlopeEpoch runs `rows` rows of `view` on for `requested`
// (0 choosing).
int32_t SlopeEpochThreads(const kernels::NetView& view, std::size_t rows, int32_t requested);

// The summed slopes of every weight over the rows in `order`, into
// `slopes` (ExportWeights order), on up to `threads` threads.
PassResult SlopeEpoch(const FeedForwardNet& net, const WeightIndex& index, const DataSet& data,
                      const std::vector<std::size_t>& order, int32_t threads,
                      std::vector<float>& slopes);

// The sum of squared errors of the forward passes over the rows in
// `order`, chunk by chunk.
double SquaredErrors(const FeedForwardNet& net, const DataSet& data,
                     const std::vector<std::size_t>& order);

// Batch training's update: w = w + c * v. Records the first weight that is
// not finite.
void ApplyBatch(FeedForwardNet& net, const WeightIndex& index, const std::vector<float>& slopes,
                float c, Fault& fault);

// iRPROP-'s state and update.
struct RpropState {
  std::vector<float> previousSlopes;
  std::vector<float> steps;
};
void ApplyRprop(FeedForwardNet& net, const WeightIndex& index, std::vector<float>& slopes,
                RpropState& state, Fault& fault);

}  // namespace talvo::training

#endif
