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

// Training a talvo::Network by backpropagation of squared error:
// incremental, batch and iRPROP-, for every layer form and activation,
// with the network's own arithmetic (talvo/network.h) in the forward pass.
//
// Conventions. A row has inputs x and desired outputs d in the user's
// units; the forward pass is Evaluate's, giving every layer's t (steepness
// x sum) and y, and the outputs y' in the network's units, y descaled.
//   error of output j:   e_j = d_j - y_j, in the outputs' own units
//   output signal:       g_j = d'_j - y'_j, with d' = fma(d, outputScale,
//                        outputOffset) (d' = d, g = e without scaling)
//   hidden signal:       g_j = sum over the next layer's neurons k of
//                        w_kj * delta_k, w_kj neuron k's weight for input j
//   delta of neuron j:   steepness * f'(t_j) * g_j, softmax's the product
//                        of its Jacobian with g (network::Backward; the
//                        derivative of each activation and the order of its
//                        rounding are in model/network/README.md)
//   slope of weight i of neuron j: delta_j * x_i, x_i the neuron's input i
//                        in the network's units, and -1 for its bias weight.
//   mean squared error of a set of rows: sum of e^2 / (rows * outputs).
//
// Rounding. Every operation is on floats, correctly rounded, in the order
// written, none contracted or reassociated:
//   hidden signal:   g_j = 0;  g_j = fma(w_kj, delta_k, g_j) for k = 0, 1, ...
//   slope sums:      v = 0;  v = fma(delta_j, x_i, v) for each row in turn
// Sums over rows run in fixed chunks of kTrainingChunkRows consecutive
// rows: within a chunk, row by row from zero; then the chunks' sums added
// to a running total in chunk order (v_total = v_total + v_chunk). Squared
// errors are summed that way in double: each row's e^2 = double(e) *
// double(e) (exact) summed from zero in output order, then the rows' sums
// as above. Errors are kept in double because the sum of many
// rows' squares in float would lose the small errors of a trained network
// and make the stops of target error and validation depend on the data's
// size; their products being exact, the sum's order alone fixes its bits.
// So a result depends on the rows and never on how many threads share them.
//
// Algorithms, per weight w with slope (or summed slope) v:
//   incremental, after each row:  dw = fma(rate, v, momentum * dw_previous)
//                                 (dw_previous 0 at start);  w = w + dw
//   batch, after each epoch:      w = fma(c, v, w),  c = float(rate / rows)
//                                 rounded once from double
//   iRPROP-, after each epoch, with the previous epoch's summed slope p
//   (0 at start) and step (0.1 at start):
//     if p * v >= 0:  step = min(step * 1.2, 50)
//     else:           step = max(step * 0.5, 0);  v = 0
//     w = w + step if v > 0;  w = w - step if v < 0;  p = v
// In each row, every delta is computed before any weight changes; weights
// change in weight order. Every thread that runs this arithmetic sets the
// floating-point state talvo/network.h assumes and restores its own.
//
// FeedForwardNet. Train, TrainingSession and MeanSquaredError for a
// FeedForwardNet are adapters onto this one engine: the network is taken
// as the Network of the same function (logistic layers at steepness 1, no
// scaling, the same weights in the same order: FANN's sigmoid at steepness
// 0.5 with its linear error function), trained by the rules above, and its
// weights written back after every epoch (before onEpoch sees it). One
// engine for both kinds of network means one set of rules to test and one
// place for the losses and optimizers to come; what FeedForwardNet fixes
// is its Evaluate, not how it is trained. Evaluate keeps its own rule
// (talvo/feed_forward_net.h), so after training a FeedForwardNet its
// Evaluate and the training's forward pass, which is the Network's,
// differ in the last bits of the outputs, and so may its MeanSquaredError
// and a sum of squares over Evaluate's outputs.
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
// Train for a talvo::Network of any layers, activations and scaling.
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
