#ifndef TALVO_TRAINING_H
#define TALVO_TRAINING_H

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "talvo/data_set.h"
#include "talvo/feed_forward_net.h"
#include "talvo/network.h"

// Training a FeedForwardNet by backpropagation: incremental, batch and
// iRPROP-, the logistic being FANN's at steepness 0.5 and the error
// function linear.
//
// Conventions. A row has inputs x and desired outputs d; y are the
// outputs of the forward pass, which is exactly Evaluate's, and y_j of a
// hidden neuron is its output in that pass.
//   output neuron j:  e_j = d_j - y_j,  delta_j = g_j * e_j
//   hidden neuron j:  delta_j = g_j * s_j,  s_j = sum over the next
//                     layer's neurons k of w_kj * delta_k
//   where g_j = y_j * (1 - y_j), and w_kj is neuron k's weight for input j.
//   slope of weight i of neuron j:  delta_j * x_i, x_i being the neuron's
//                     input i, and -1 for its bias weight (the last).
//   mean squared error of a set of rows: sum of e^2 / (rows * outputs).
//
// Rounding. Every operation is on floats, rounded to float, in the order
// written, never contracted into a fused multiply-add or reassociated:
//   g_j = y_j * (1 - y_j);  delta_j = g_j * e_j  or  g_j * s_j;
//   s_j = ((0 + w_0j * delta_0) + w_1j * delta_1) + ..., k ascending;
//   slope = delta_j * x_i.
// Sums over rows run in fixed chunks of kTrainingChunkRows consecutive
// rows: within a chunk, row by row from zero; then the chunks' sums added
// to a running total in chunk order. Squared errors are summed that way in
// double: each row's e^2 = double(e) * double(e) (exact) summed from zero
// in output order, then the rows' sums as above; slopes in float. So a result depends on the rows and
// never on how many threads share them.
//
// Algorithms, per weight w with slope (or summed slope) v:
//   incremental, after each row:  dw = rate * v + momentum * dw_previous
//                                 (dw_previous 0 at start);  w = w + dw
//   batch, after each epoch:      w = w + c * v,  c = float(rate / rows)
//                                 rounded once from double
//   iRPROP-, after each epoch, with the previous epoch's summed slope p
//   (0 at start) and step (0.1 at start):
//     if p * v >= 0:  step = min(step * 1.2, 50)
//     else:           step = max(step * 0.5, 0);  v = 0
//     w = w + step if v > 0;  w = w - step if v < 0;  p = v
// In each row, every delta is computed before any weight changes; weights
// change layer by layer, neuron by neuron, weight by weight.
namespace talvo {

// Rows per chunk of the sums over rows (see above).
inline constexpr int64_t kTrainingChunkRows = 64;

enum class TrainingAlgorithm { kIncremental, kBatch, kRprop };

// What one epoch gave: its number (1 for the first), the mean squared
// error over the training rows during the epoch (for incremental training,
// each row's error before its own update), and that over the validation
// rows after it (NaN without validation rows).
struct EpochReport {
  int64_t epoch;
  double trainingError;
  double validationError;
};

struct TrainingOptions {
  TrainingAlgorithm algorithm = TrainingAlgorithm::kRprop;
  float rate = 0.7f;      // incremental and batch
  float momentum = 0.0f;  // incremental
  int64_t maxEpochs = 1000;
  // Training stops after an epoch whose training error is at most this.
  double targetError = 0.0;
  // The share of the rows, taken from the end, held out for validation:
  // floor(rows * validationFraction) rows, in [0, 1).
  double validationFraction = 0.0;
  // With validation rows: stop after this many epochs without a better
  // validation error, giving back the weights of the best epoch. 0 never
  // stops early.
  int64_t patience = 10;
  // Shuffle the training rows before every epoch, from `seed`, with a
  // generator of training's own (never the weights' generator).
  bool shuffle = false;
  uint64_t seed = 0;
  // Threads for batch and iRPROP- epochs; 0 chooses: as many of the usable
  // cores (UsableCores) as the epoch's rows are worth, one for small data.
  // Incremental training runs on the calling thread. The threads are the
  // library's own, kept from epoch to epoch and call to call. The result
  // never depends on the count.
  int32_t threads = 0;
  // Called after every epoch, on the calling thread; returning false stops
  // training, keeping that epoch's weights.
  std::function<bool(const EpochReport&)> onEpoch;
};

enum class StopReason {
  kMaxEpochs,    // maxEpochs epochs ran
  kTargetError,  // an epoch's training error reached targetError
  kEarlyStop,    // patience epochs without a better validation error
  kCallback,     // onEpoch returned false
  kNonFinite,    // a weight, delta or error became NaN or infinite
};

// Where a non-finite value first appeared: in epoch `epoch` (1 for the
// first), row `row` of the epoch's training order (its index in the data
// set), the neuron `neuron` of layer `layer`; `weight` is the weight's
// index in that neuron when a weight became non-finite, -1 when its delta
// or (for an output neuron) its error did. For batch and iRPROP-, whose
// weights change at the end of the epoch, a weight's row is -1. A weight
// that was not finite before training is reported as epoch 0, row -1.
struct NonFiniteOrigin {
  int64_t epoch;
  int64_t row;
  int32_t layer;
  int32_t neuron;
  int32_t weight;
  std::string quantity;  // "error", "delta" or "weight"
};

struct TrainingResult {
  StopReason reason;
  int64_t epochs;  // epochs run to completion
  // The errors of the epoch whose weights the network holds (NaN when no
  // epoch completed).
  double trainingError;
  double validationError;
  std::optional<NonFiniteOrigin> nonFinite;  // with kNonFinite
};

// What Train and TrainingSession throw, changing nothing, when the data
// cannot be trained on as asked: counts that do not match the network's,
// no rows, or a validation share that holds out no row or every row.
// what() says so without naming the data's file, which a front end puts
// in front of it.
class DataRefusal : public std::invalid_argument {
public:
  using std::invalid_argument::invalid_argument;
};

// Trains `net` on `data`, whose counts must match the network's (else
// DataRefusal, changing nothing). With kNonFinite, the network
// holds the weights it had at the end of the last epoch that completed
// with every value finite (its weights at the call, if none did).
TrainingResult Train(FeedForwardNet& net, const DataSet& data, const TrainingOptions& options);
// Train for a talvo::Network of any layers and activations, by the rules
// above with the network's own arithmetic (talvo/network.h).
TrainingResult Train(Network& net, const DataSet& data, const TrainingOptions& options);

// The mean squared error of `net` over every row of `data`, summed as
// above (NaN for no rows); std::invalid_argument when the counts do not
// match.
double MeanSquaredError(const FeedForwardNet& net, const DataSet& data);
double MeanSquaredError(const Network& net, const DataSet& data);

// Throws std::invalid_argument, naming the option, for options that Train
// refuses whatever the network and data (a rate that is not finite, a
// negative epoch limit, a validation fraction outside [0, 1), ...).
void RequireValidTrainingOptions(const TrainingOptions& options);

// A short English description of `reason`, as the talvo program prints it.
const char* StopReasonText(StopReason reason);

// Where a non-finite value began, in words and with every field, as the
// talvo program prints it: "it began with the weight in epoch 3, row -1,
// layer 1, neuron 0, weight 2 (at the end of the epoch)".
std::string NonFiniteOriginText(const NonFiniteOrigin& origin);

}  // namespace talvo

#endif
