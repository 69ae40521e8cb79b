// TrainingSession: the epoch loop's state, its stops, validation and the
// restoring of weights; the epochs themselves are in epochs.cpp.
#include "talvo/training_session.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/network/float_environment.h"
#include "model/training/epochs.h"
#include "model/training/updates.h"
#include "model/training/shuffle.h"
#include "model/training/training_checks.h"
#include "talvo/number_text.h"

namespace talvo {
namespace {

using training::Fault;
using training::PassResult;

constexpr double kNoError = std::numeric_limits<double>::quiet_NaN();
constexpr EpochReport kNoEpoch{0, kNoError, kNoError};

// The weights of the network at some moment, to go back to.
class Snapshot {
public:
  void Take(const Network& net) { weights = net.Weights(); }
  void Restore(Network& net) const { net.ImportWeights(weights); }

private:
  std::vector<float> weights;
};

// The rows of a data set of `rows` rows as `validationFraction` splits
// them: the training rows in data order, then the held-out ones (the
// last floor(rows * validationFraction)).
struct RowSplit {
  std::vector<std::size_t> training;
  std::vector<std::size_t> validation;
};

// Refuses a split that leaves no row to train on, or that holds out none
// for a share above 0, naming the rows and the share.
void RequireRowsOnBothSides(std::size_t rows, std::size_t held, double validationFraction) {
  const std::string share = "the validation share " + ShortestText(validationFraction);
  const std::string count = std::to_string(rows) + (rows == 1 ? " row" : " rows");
  if (rows == 0) throw DataRefusal("the data has no rows to train on");
  if (held == rows) {
    throw DataRefusal(share + " holds out all " + count + ", leaving none to train on");
  }
  if (held == 0 && validationFraction > 0.0) {
    throw DataRefusal(share + " holds out no row: " + count + " times " +
                                ShortestText(validationFraction) + ", rounded down, is 0");
  }
}

RowSplit SplitRows(std::size_t rows, double validationFraction) {
  const auto held =
      static_cast<std::size_t>(std::floor(static_cast<double>(rows) * validationFraction));
  RequireRowsOnBothSides(rows, held, validationFraction);
  RowSplit split;
  split.training.resize(rows - held);
  std::iota(split.training.begin(), split.training.end(), std::size_t{0});
  split.validation.resize(held);
  std::iota(split.validation.begin(), split.validation.end(), split.training.size());
  return split;
}

}  // namespace

class TrainingSession::State {
public:
  State(Network& net, const DataSet& data, const TrainingOptions& options)
      : net(net), data(data), options(options), threads(options.threads),
        shuffler(options.seed), rows(SplitRows(data.rowCount, options.validationFraction)) {
    const auto weights = static_cast<std::size_t>(net.CountWeights());
    previous.assign(weights, 0.0f);
    slopes.assign(weights, 0.0f);
    previousSlopes.assign(weights, 0.0f);
    steps.assign(weights, 0.1f);
  }

  // A FeedForwardNet that is given the network's weights after every
  // epoch, and before onEpoch sees it, so that its readers see them.
  void MirrorInto(FeedForwardNet* target) { mirror = target; }

  EpochOutcome RunEpoch();
  void SetOptions(const TrainingOptions& next);
  TrainingResult Result() const {
    return {lastStop.value_or(StopReason::kMaxEpochs), epochs, held.trainingError,
            held.validationError, nonFinite};
  }

  const TrainingOptions& Options() const { return options; }
  int64_t Epochs() const { return epochs; }
  std::size_t TrainingRowCount() const { return rows.training.size(); }

private:
  PassResult Epoch();
  // The epoch `epoch` and its errors, in the floating-point state of the
  // rules; none, recording where, when a value became NaN or infinite.
  std::optional<EpochReport> TrainedEpoch(int64_t epoch);
  double ValidationError();
  // The stop after a finite epoch, if any.
  std::optional<StopReason> StopAfter(const EpochReport& report);
  // No epoch runs: the last epoch's report and why.
  EpochOutcome Refusal(StopReason reason) {
    lastStop = reason;
    return {false, latest, reason, nonFinite};
  }

  void UpdateMirror() {
    if (mirror != nullptr) mirror->ImportWeights(net.Weights());
  }

  Network& net;
  FeedForwardNet* mirror = nullptr;
  const DataSet& data;
  TrainingOptions options;
  int32_t threads;
  training::Shuffler shuffler;
  RowSplit rows;                // training rows in this epoch's order; the held-out ones
  training::EpochStorage storage{net};  // the epochs' working storage
  std::vector<float> previous;  // incremental: each weight's last change
  std::vector<float> slopes;    // batch, iRPROP-: the epoch's summed slopes
  std::vector<float> previousSlopes;  // iRPROP-: the last epoch's summed slopes
  std::vector<float> steps;           // iRPROP-: each weight's step
  Snapshot lastFinite;
  Snapshot best;
  double bestValidation = std::numeric_limits<double>::infinity();
  EpochReport bestReport = kNoEpoch;
  int64_t sinceBest = 0;
  int64_t epochs = 0;
  bool givenWeightsChecked = false;
  EpochReport latest = kNoEpoch;  // the last completed epoch's own errors
  EpochReport held = kNoEpoch;    // the errors of the epoch whose weights the network holds
  std::optional<StopReason> lastStop;
  std::optional<NonFiniteOrigin> nonFinite;
};

PassResult TrainingSession::State::Epoch() {
  std::vector<std::size_t>& order = rows.training;
  if (options.shuffle) shuffler.Shuffle(order);
  if (options.algorithm == TrainingAlgorithm::kIncremental) {
    return training::IncrementalEpoch(net, data, order, options.rate, options.momentum,
                                      previous, storage);
  }
  PassResult pass = training::SlopeEpoch(net, data, order, threads, slopes, storage);
  if (pass.fault.found) return pass;
  if (options.algorithm == TrainingAlgorithm::kBatch) {
    const auto c = static_cast<float>(static_cast<double>(options.rate) /
                                      static_cast<double>(order.size()));
    training::BatchUpdate(net.MutableWeights(), slopes.data(), slopes.size(), c);
  } else {
    training::RpropUpdate(net.MutableWeights(), slopes.data(), previousSlopes.data(),
                          steps.data(), slopes.size());
  }
  pass.fault = training::FirstNonFiniteWeight(net);
  return pass;  // a weight's fault keeps faultRow -1
}

std::optional<EpochReport> TrainingSession::State::TrainedEpoch(int64_t epoch) {
  // Not around onEpoch, which runs in the caller's own state.
  const network::FloatEnvironment environment;
  const PassResult pass = Epoch();
  if (pass.fault.found) {
    lastFinite.Restore(net);
    UpdateMirror();
    const Fault& f = pass.fault;
    nonFinite = NonFiniteOrigin{epoch, pass.faultRow, f.layer, f.neuron, f.weight, f.quantity};
    return std::nullopt;
  }
  const double trainingError =
      pass.squares / (static_cast<double>(rows.training.size()) * data.outputCount);
  return EpochReport{epoch, trainingError, ValidationError()};
}

double TrainingSession::State::ValidationError() {
  if (rows.validation.empty()) return kNoError;
  return training::SquaredErrors(data, rows.validation, storage) /
         (static_cast<double>(rows.validation.size()) * data.outputCount);
}

std::optional<StopReason> TrainingSession::State::StopAfter(const EpochReport& report) {
  const bool validating = !rows.validation.empty();
  if (validating) {
    if (report.validationError < bestValidation) {
      bestValidation = report.validationError;
      bestReport = report;
      best.Take(net);
      sinceBest = 0;
    } else {
      ++sinceBest;
    }
  }
  UpdateMirror();
  const bool carryOn = !options.onEpoch || options.onEpoch(report);
  if (report.trainingError <= options.targetError) return StopReason::kTargetError;
  if (validating && options.patience > 0 && sinceBest >= options.patience) {
    best.Restore(net);
    held = bestReport;
    return StopReason::kEarlyStop;
  }
  if (!carryOn) return StopReason::kCallback;
  if (report.epoch >= options.maxEpochs) return StopReason::kMaxEpochs;
  return std::nullopt;
}

EpochOutcome TrainingSession::State::RunEpoch() {
  if (nonFinite) return Refusal(StopReason::kNonFinite);
  if (!givenWeightsChecked) {
    givenWeightsChecked = true;
    const Fault given = training::FirstNonFiniteWeight(net);
    if (given.found) {
      nonFinite = NonFiniteOrigin{0, -1, given.layer, given.neuron, given.weight, given.quantity};
      return Refusal(StopReason::kNonFinite);
    }
  }
  if (epochs >= options.maxEpochs) return Refusal(StopReason::kMaxEpochs);

  const int64_t epoch = epochs + 1;
  lastFinite.Take(net);
  const std::optional<EpochReport> ran = TrainedEpoch(epoch);
  if (!ran) return Refusal(StopReason::kNonFinite);
  const EpochReport& report = *ran;
  epochs = epoch;
  latest = report;
  held = report;
  lastStop = StopAfter(report);
  UpdateMirror();
  return {true, report, lastStop, std::nullopt};
}

void TrainingSession::State::SetOptions(const TrainingOptions& next) {
  training::RequireValidOptions(next);
  if (next.validationFraction != options.validationFraction) {
    rows = SplitRows(data.rowCount, next.validationFraction);
    bestValidation = std::numeric_limits<double>::infinity();
    bestReport = kNoEpoch;
    sinceBest = 0;
  }
  if (next.seed != options.seed) shuffler = training::Shuffler(next.seed);
  threads = next.threads;
  options = next;
}

// A FeedForwardNet is trained as the Network of the same function, which
// the session owns; the FeedForwardNet is given its weights after every
// epoch.
struct TrainingSession::Adapted {
  explicit Adapted(const FeedForwardNet& net) : network(net) {}
  Network network;
};

TrainingSession::TrainingSession(FeedForwardNet& net, const DataSet& data,
                                 const TrainingOptions& options) {
  training::RequireMatchingCounts(net.inputCount, net.outputCount, data);
  training::RequireValidOptions(options);
  adapted = std::make_unique<Adapted>(net);
  state = std::make_unique<State>(adapted->network, data, options);
  state->MirrorInto(&net);
}

TrainingSession::TrainingSession(Network& net, const DataSet& data,
                                 const TrainingOptions& options) {
  training::RequireMatchingCounts(net.InputCount(), net.OutputCount(), data);
  training::RequireValidOptions(options);
  state = std::make_unique<State>(net, data, options);
}

TrainingSession::~TrainingSession() = default;

EpochOutcome TrainingSession::RunEpoch() { return state->RunEpoch(); }
void TrainingSession::SetOptions(const TrainingOptions& options) { state->SetOptions(options); }
const TrainingOptions& TrainingSession::Options() const { return state->Options(); }
int64_t TrainingSession::Epochs() const { return state->Epochs(); }
std::size_t TrainingSession::TrainingRowCount() const { return state->TrainingRowCount(); }
TrainingResult TrainingSession::Result() const { return state->Result(); }

}  // namespace talvo
