// Train: the epoch loop, its stops, validation and the restoring of
// weights; the epochs themselves are in epochs.cpp.
#include "talvo/training.h"

#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "model/kernels/kernels.h"
#include "model/training/backprop.h"
#include "model/training/epochs.h"
#include "model/training/shuffle.h"

namespace talvo {
namespace {

using training::Fault;
using training::PassResult;

constexpr double kNoError = std::numeric_limits<double>::quiet_NaN();

void RequireMatchingCounts(const FeedForwardNet& net, const DataSet& data) {
  if (data.inputCount != net.inputCount || data.outputCount != net.outputCount) {
    throw std::invalid_argument("the data has " + std::to_string(data.inputCount) + " inputs and " +
                                std::to_string(data.outputCount) + " outputs; the network has " +
                                std::to_string(net.inputCount) + " and " +
                                std::to_string(net.outputCount));
  }
}

void RequireValidOptions(const TrainingOptions& o) {
  const auto fail = [](const char* what) { throw std::invalid_argument(what); };
  if (!std::isfinite(o.rate)) fail("the learning rate must be finite");
  if (!std::isfinite(o.momentum)) fail("the momentum must be finite");
  if (o.maxEpochs < 0) fail("the epoch limit must not be negative");
  if (!(o.targetError >= 0.0)) fail("the target error must not be negative");
  if (!(o.validationFraction >= 0.0 && o.validationFraction < 1.0)) {
    fail("the validation fraction must be at least 0 and below 1");
  }
  if (o.patience < 0) fail("the patience must not be negative");
  if (o.threads < 0) fail("the thread count must not be negative");
}

int32_t ThreadCount(int32_t requested) {
  if (requested > 0) return requested;
  return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

// The weights of the network at some moment, to go back to.
class Snapshot {
public:
  void Take(const FeedForwardNet& net) { weights = net.ExportWeights(); }
  void Restore(FeedForwardNet& net) const { net.ImportWeights(weights); }

private:
  std::vector<float> weights;
};

// The state of one run of Train.
class Trainer {
public:
  Trainer(FeedForwardNet& net, const DataSet& data, const TrainingOptions& options)
      : net(net), data(data), options(options), index(kernels::ViewOf(net)),
        threads(ThreadCount(options.threads)), shuffler(options.seed) {
    const auto held = static_cast<std::size_t>(
        std::floor(static_cast<double>(data.rowCount) * options.validationFraction));
    order.resize(data.rowCount - held);
    std::iota(order.begin(), order.end(), std::size_t{0});
    validation.resize(held);
    std::iota(validation.begin(), validation.end(), order.size());
    if (order.empty()) throw std::invalid_argument("the data has no rows to train on");
    const std::size_t weights = index.Count();
    if (options.algorithm == TrainingAlgorithm::kIncremental) previous.assign(weights, 0.0f);
    if (options.algorithm != TrainingAlgorithm::kIncremental) slopes.assign(weights, 0.0f);
    if (options.algorithm == TrainingAlgorithm::kRprop) {
      rprop.previousSlopes.assign(weights, 0.0f);
      rprop.steps.assign(weights, 0.1f);
    }
  }

  TrainingResult Run();

private:
  PassResult Epoch();
  double ValidationError() const;
  // The stop after a finite epoch, if any.
  std::optional<StopReason> StopAfter(const EpochReport& report);
  TrainingResult NonFiniteStop(int64_t epoch, const PassResult& pass);

  FeedForwardNet& net;
  const DataSet& data;
  const TrainingOptions& options;
  training::WeightIndex index;
  int32_t threads;
  training::Shuffler shuffler;
  std::vector<std::size_t> order;       // the training rows, in this epoch's order
  std::vector<std::size_t> validation;  // the held-out rows
  std::vector<float> previous;          // incremental: each weight's last change
  std::vector<float> slopes;            // batch, iRPROP-: the epoch's summed slopes
  training::RpropState rprop;
  Snapshot lastFinite;
  Snapshot best;
  double bestValidation = std::numeric_limits<double>::infinity();
  EpochReport bestReport{0, kNoError, kNoError};
  int64_t sinceBest = 0;
  EpochReport last{0, kNoError, kNoError};
};

PassResult Trainer::Epoch() {
  if (options.shuffle) shuffler.Shuffle(order);
  if (options.algorithm == TrainingAlgorithm::kIncremental) {
    return training::IncrementalEpoch(net, index, data, order, options.rate, options.momentum,
                                      previous);
  }
  PassResult pass = training::SlopeEpoch(net, index, data, order, threads, slopes);
  if (pass.fault.found) return pass;
  if (options.algorithm == TrainingAlgorithm::kBatch) {
    const auto c = static_cast<float>(static_cast<double>(options.rate) /
                                      static_cast<double>(order.size()));
    training::ApplyBatch(net, index, slopes, c, pass.fault);
  } else {
    training::ApplyRprop(net, index, slopes, rprop, pass.fault);
  }
  return pass;  // a weight's fault keeps faultRow -1
}

double Trainer::ValidationError() const {
  if (validation.empty()) return kNoError;
  return training::SquaredErrors(net, data, validation) /
         (static_cast<double>(validation.size()) * data.outputCount);
}

std::optional<StopReason> Trainer::StopAfter(const EpochReport& report) {
  if (!validation.empty()) {
    if (report.validationError < bestValidation) {
      bestValidation = report.validationError;
      bestReport = report;
      best.Take(net);
      sinceBest = 0;
    } else {
      ++sinceBest;
    }
  }
  const bool carryOn = !options.onEpoch || options.onEpoch(report);
  if (report.trainingError <= options.targetError) return StopReason::kTargetError;
  if (!validation.empty() && options.patience > 0 && sinceBest >= options.patience) {
    best.Restore(net);
    last = bestReport;
    return StopReason::kEarlyStop;
  }
  if (!carryOn) return StopReason::kCallback;
  if (report.epoch >= options.maxEpochs) return StopReason::kMaxEpochs;
  return std::nullopt;
}

TrainingResult Trainer::NonFiniteStop(int64_t epoch, const PassResult& pass) {
  lastFinite.Restore(net);
  const Fault& f = pass.fault;
  return {StopReason::kNonFinite, epoch - 1, last.trainingError, last.validationError,
          NonFiniteOrigin{epoch, pass.faultRow, f.layer, f.neuron, f.weight, f.quantity}};
}

// The first weight of `net` that is not finite, in weight order.
Fault FirstNonFiniteWeight(const FeedForwardNet& net) {
  for (int32_t l = 0; l < static_cast<int32_t>(net.layers.size()); ++l) {
    const NeuronLayer& layer = net.layers[l];
    for (int32_t j = 0; j < layer.neuronCount; ++j) {
      const std::vector<float>& w = layer.neurons[j].weights;
      const int32_t bad = training::FirstNonFinite(w.data(), static_cast<int32_t>(w.size()));
      if (bad >= 0) return {true, l, j, bad, "weight"};
    }
  }
  return {};
}

TrainingResult Trainer::Run() {
  const Fault given = FirstNonFiniteWeight(net);
  if (given.found) {
    return {StopReason::kNonFinite, 0, kNoError, kNoError,
            NonFiniteOrigin{0, -1, given.layer, given.neuron, given.weight, given.quantity}};
  }
  if (options.maxEpochs == 0) return {StopReason::kMaxEpochs, 0, kNoError, kNoError, {}};
  for (int64_t epoch = 1;; ++epoch) {
    lastFinite.Take(net);
    const PassResult pass = Epoch();
    if (pass.fault.found) return NonFiniteStop(epoch, pass);
    const double trainingError =
        pass.squares / (static_cast<double>(order.size()) * data.outputCount);
    last = {epoch, trainingError, ValidationError()};
    if (const std::optional<StopReason> stop = StopAfter(last)) {
      return {*stop, epoch, last.trainingError, last.validationError, {}};
    }
  }
}

}  // namespace

TrainingResult Train(FeedForwardNet& net, const DataSet& data, const TrainingOptions& options) {
  RequireMatchingCounts(net, data);
  RequireValidOptions(options);
  return Trainer(net, data, options).Run();
}

double MeanSquaredError(const FeedForwardNet& net, const DataSet& data) {
  RequireMatchingCounts(net, data);
  std::vector<std::size_t> rows(data.rowCount);
  std::iota(rows.begin(), rows.end(), std::size_t{0});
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
  return "stopped";
}

std::string NonFiniteOriginText(const NonFiniteOrigin& o) {
  std::string text = "it began with the " + o.quantity + " in epoch " + std::to_string(o.epoch) +
                     ", row " + std::to_string(o.row) + ", layer " + std::to_string(o.layer) +
                     ", neuron " + std::to_string(o.neuron);
  if (o.weight >= 0) text += ", weight " + std::to_string(o.weight);
  if (o.epoch == 0) text += " (the network held it before training)";
  else if (o.row < 0) text += " (at the end of the epoch)";
  return text;
}

}  // namespace talvo
