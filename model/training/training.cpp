// Train, a loop over the epochs of a TrainingSession (training_session.cpp),
// and what it checks before any training.
#include "talvo/training.h"

#include <cmath>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/network/float_environment.h"
#include "model/training/epochs.h"
#include "model/training/training_checks.h"
#include "talvo/training_options.h"
#include "talvo/training_session.h"

namespace talvo {

namespace training {

// Refuses data whose input or output count differs from the network's, naming both pairs in the
// message: data of 3 inputs and 1 output against a network of 2 and 1 is refused for the inputs
// alone.
void RequireMatchingCounts(int32_t inputs, int32_t outputs, const DataSet& data) {
  if (data.inputCount != inputs || data.outputCount != outputs) {
    throw DataRefusal("the data has " + std::to_string(data.inputCount) + " inputs and " +
                      std::to_string(data.outputCount) + " outputs; the network has " +
                      std::to_string(inputs) + " and " + std::to_string(outputs));
  }
}

void RequireValidOptions(const TrainingOptions& options) {
  // Walks the options in table order and throws on the first that fails, so a later bad option
  // goes unreported until the earlier one is corrected; the message is prefixed with the option's
  // name.
  for (const OptionInfo& option : TrainingOptionTable()) {
    const OptionCheck check = CheckOption(options, option);
    if (!check.ok()) throw std::invalid_argument(std::string(option.name) + ": " + check.message);
  }
}

}  // namespace training

void RequireValidTrainingOptions(const TrainingOptions& options) {
  training::RequireValidOptions(options);
}

namespace {

template <class Net>
TrainingResult TrainAll(Net& net, const DataSet& data, const TrainingOptions& options) {
  // The session is built before any epoch runs, so whatever its constructor refuses is refused
  // before the weights change.
  TrainingSession session(net, data, options);
  // All the work is in RunEpoch; the loop only asks each epoch whether to stop.
  while (!session.RunEpoch().stop) {
  }
  return session.Result();
}

}  // namespace

TrainingResult Train(FeedForwardNet& net, const DataSet& data, const TrainingOptions& options) {
  return TrainAll(net, data, options);
}

TrainingResult Train(Network& net, const DataSet& data, const TrainingOptions& options) {
  return TrainAll(net, data, options);
}

double MeanSquaredError(const FeedForwardNet& net, const DataSet& data) {
  training::RequireMatchingCounts(net.inputCount, net.outputCount, data);
  // The counts are checked against the FeedForwardNet's own before it is turned into a Network.
  return MeanSquaredError(Network(net), data);
}

double MeanSquaredError(const Network& net, const DataSet& data) {
  training::RequireMatchingCounts(net.InputCount(), net.OutputCount(), data);
  // Held for the whole function, so every squared error below is computed under the same
  // floating-point environment.
  const network::FloatEnvironment environment;
  std::vector<std::size_t> rows(data.rowCount);
  // Every row once, in order 0 .. rowCount - 1.
  std::iota(rows.begin(), rows.end(), std::size_t{0});
  // The mean over every output value, not every row: 10 rows of 2 outputs divide the summed
  // squares by 20; the product is taken in double.
  return training::SquaredErrors(net, data, rows) /
         (static_cast<double>(data.rowCount) * data.outputCount);
}

const char* StopReasonText(StopReason reason) {
  switch (reason) {
    case StopReason::kMaxEpochs: return "reached the epoch limit";
    case StopReason::kTargetError: return "reached the target error";
    case StopReason::kEarlyStop: return "stopped early: the validation error stopped improving";
    case StopReason::kCallback: return "stopped on request";
    case StopReason::kNonFinite: return "stopped: a value became NaN or infinite";
  }
  // Reached only for a value outside the enumerators above.
  return "stopped";
}

std::string NonFiniteOriginText(const NonFiniteOrigin& o) {
  std::string text = "it began with the " + o.quantity + " in epoch " + std::to_string(o.epoch) +
                     ", row " + std::to_string(o.row) + ", layer " + std::to_string(o.layer) +
                     ", neuron " + std::to_string(o.neuron);
  // Error and delta faults carry weight -1, so the weight appears only for a fault in a weight.
  if (o.weight >= 0) text += ", weight " + std::to_string(o.weight);
  // Epoch 0 is the network as given; a negative row marks a value found after the epoch's rows.
  if (o.epoch == 0) text += " (the network held it before training)";
  else if (o.row < 0) text += " (at the end of the epoch)";
  return text;
}

}  // namespace talvo
