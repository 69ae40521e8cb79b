#ifndef TALVO_MODEL_TRAINING_EPOCHS_H
#define TALVO_MODEL_TRAINING_EPOCHS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/training/row_block.h"
#include "talvo/data_set.h"
#include "talvo/network.h"

// The passes of an epoch over the rows in `order` (indices into the data
// set), with sums over rows chunk by chunk as talvo/training.h says. Each
// thread that runs them sets its own floating-point environment.
namespace talvo::training {

// What an epoch's pass over its rows gave.
struct PassResult {
  double squares = 0.0;  // the sum of squared errors
  Fault fault;           // the first value that was not finite, if any
  int64_t faultRow = -1; // the data set's row it came from
};

// The working storage of a session's epochs, kept from one epoch to the
// next so that an epoch allocates nothing: each share's RowBlock and the
// ring of slots in which units' sums wait their turn. One epoch at a time.
class EpochStorage {
public:
  explicit EpochStorage(const Network& net);
  EpochStorage(const EpochStorage&) = delete;
  EpochStorage& operator=(const EpochStorage&) = delete;
  ~EpochStorage();

  struct Parts;
  Parts& Get() { return *parts; }

private:
  std::unique_ptr<Parts> parts;
};

// An incremental epoch: each row's pass, then its update. `previous` holds
// the last change of every weight, in weight order.
PassResult IncrementalEpoch(Network& net, const DataSet& data,
                            const std::vector<std::size_t>& order, float rate, float momentum,
                            std::vector<float>& previous, EpochStorage& storage);

// The threads SlopeEpoch runs `rows` rows of `net` on for `requested`
// (0 choosing).
int32_t SlopeEpochThreads(const Network& net, std::size_t rows, int32_t requested);

// The summed slopes of every weight over the rows in `order`, into
// `slopes` (weight order), on up to `threads` threads.
PassResult SlopeEpoch(const Network& net, const DataSet& data,
                      const std::vector<std::size_t>& order, int32_t threads,
                      std::vector<float>& slopes, EpochStorage& storage);

// The sum of squared errors of the forward passes over the rows in
// `order`, chunk by chunk, in the outputs' own units.
double SquaredErrors(const Network& net, const DataSet& data,
                     const std::vector<std::size_t>& order);
// The same for the network `storage` is for, in that storage.
double SquaredErrors(const DataSet& data, const std::vector<std::size_t>& order,
                     EpochStorage& storage);

}  // namespace talvo::training

#endif
