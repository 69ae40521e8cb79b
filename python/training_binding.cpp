// Network.train: talvo::Train with the GIL released, a Python callback
// after every epoch, and NonFiniteError for a NaN or an infinity.
#include <pybind11/pybind11.h>

#include <charconv>
#include <chrono>
#include <exception>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "python/arrays.h"
#include "python/bindings.h"
#include "python/errors.h"
#include "python/network_handle.h"
#include "talvo/reachable_outputs.h"
#include "talvo/training.h"

namespace talvo::python {

namespace {

const char kTrainDoc[] =
    "Trains the network on rows of inputs and their desired outputs, 2-D arrays\n"
    "(rows x inputs, rows x outputs) of anything NumPy casts to float32, and\n"
    "returns a TrainingResult. The options are the talvo program's (talvo train\n"
    "--help), with the same defaults, and give the same weights bit for bit:\n"
    "\n"
    "  algorithm     'incremental' (after every row; rate, momentum), 'batch'\n"
    "                (after every epoch; rate) or 'rprop' (iRPROP-)\n"
    "  rate          learning rate of incremental and batch training\n"
    "  momentum      momentum of incremental training\n"
    "  epochs        the most epochs to run\n"
    "  target_error  stop after an epoch whose mean squared error over the\n"
    "                training rows is at most this\n"
    "  validation    the share of the rows, taken from the end, held out to\n"
    "                measure the validation error after every epoch\n"
    "  patience      with validation rows: stop after this many epochs without\n"
    "                a better validation error, keeping the best epoch's\n"
    "                weights (0: never)\n"
    "  shuffle, seed shuffle the training rows before every epoch, from seed\n"
    "  threads       threads of batch and rprop epochs (0: one per core); the\n"
    "                result is the same for any number\n"
    "  callback      called after every epoch as callback(epoch,\n"
    "                training_error, validation_error) (validation_error NaN\n"
    "                without validation rows); returning a false value other\n"
    "                than None (False, 0) stops training after that epoch,\n"
    "                keeping its weights\n"
    "\n"
    "Training runs with the GIL released, taking it back for the callback and,\n"
    "at most every 0.1 s, to let Ctrl-C in. An exception raised in the callback\n"
    "(KeyboardInterrupt too) stops training after that epoch, keeping its\n"
    "weights, and propagates. A NaN or an infinity in an error, a delta or a\n"
    "weight raises NonFiniteError, the network keeping the weights of the last\n"
    "finite epoch. ValueError for arrays that do not fit the network, a NaN or\n"
    "an infinity in them (as in a data file; 'inputs[2, 1] is not finite:\n"
    "nan'), an unknown algorithm or an option out of range (the talvo\n"
    "program's messages). A desired output below 0 or above 1, which the\n"
    "network's outputs never reach, gets a UserWarning before training naming\n"
    "the first ('desired[0, 0] is -1, ...').";

const char kResultDoc[] =
    "What Network.train did: stop, why it stopped, in the talvo program's words\n"
    "(e.g. 'reached the target error'); epochs, the epochs run; training_error\n"
    "and validation_error, the mean squared errors of the epoch whose weights\n"
    "the network holds (validation_error NaN without validation rows).";

// What Network.train returns (talvo.TrainingResult).
struct TrainingSummary {
  std::string stop;
  int64_t epochs;
  double trainingError;
  double validationError;
};

// The algorithms by the names the talvo program takes.
const std::pair<const char*, TrainingAlgorithm> kAlgorithms[] = {
    {"incremental", TrainingAlgorithm::kIncremental},
    {"batch", TrainingAlgorithm::kBatch},
    {"rprop", TrainingAlgorithm::kRprop},
};

TrainingAlgorithm AlgorithmNamed(const std::string& name) {
  for (const auto& [known, algorithm] : kAlgorithms) {
    if (name == known) return algorithm;
  }
  throw std::invalid_argument("'" + name + "' is not incremental, batch or rprop");
}

const char* AlgorithmName(TrainingAlgorithm algorithm) {
  for (const auto& [name, known] : kAlgorithms) {
    if (algorithm == known) return name;
  }
  return "?";
}

// The shortest decimal of `value` that reads back to the same float, for
// the signature that help() shows.
std::string ShortestText(float value) {
  char text[32];
  const auto [end, error] = std::to_chars(std::begin(text), std::end(text), value);
  return error == std::errc() ? std::string(text, end) : std::string();
}

// After every epoch, on the training thread, which does not hold the GIL:
// calls the callback, and lets a pending signal (Ctrl-C) in. Either's
// exception is kept for the caller to raise and stops training.
class EpochHook {
public:
  explicit EpochHook(py::object callback) : callback(std::move(callback)) {}

  bool operator()(const EpochReport& report) {
    const bool calling = !callback.is_none();
    if (!calling && !SignalCheckDue()) return true;
    py::gil_scoped_acquire held;
    try {
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
      if (!calling) return true;
      const py::object answer =
          callback(report.epoch, report.trainingError, report.validationError);
      return answer.is_none() || py::bool_(answer);
    } catch (...) {
      failure = std::current_exception();
      return false;
    }
  }

  // Raises what the callback or a signal raised, if anything did.
  void RethrowFailure() const {
    if (failure) std::rethrow_exception(failure);
  }

private:
  static constexpr std::chrono::milliseconds kSignalInterval{100};

  bool SignalCheckDue() {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastSignalCheck < kSignalInterval) return false;
    lastSignalCheck = now;
    return true;
  }

  py::object callback;
  std::exception_ptr failure;
  std::chrono::steady_clock::time_point lastSignalCheck = std::chrono::steady_clock::now();
};

// DataSetOf, refusing a NaN or an infinity as the data files do.
DataSet FiniteDataSetOf(const FloatArray& inputs, const FloatArray& desired) {
  DataSet data = DataSetOf(inputs, desired);
  const auto columns = [](int32_t count) { return static_cast<std::size_t>(count); };
  RequireFinite(data.inputs.data(), {data.rowCount, columns(data.inputCount)}, 2, "inputs");
  RequireFinite(data.outputs.data(), {data.rowCount, columns(data.outputCount)}, 2, "desired");
  return data;
}

// A UserWarning, before training, of the first desired output the network
// cannot reach ("desired[0, 0] is -1, outside 0 to 1, ..."); with warnings
// turned into errors, that error, and no training. Rows that do not fit
// the network are left to Train to refuse.
void WarnOfUnreachableOutputs(const FeedForwardNet& net, const DataSet& data) {
  if (data.inputCount != net.inputCount || data.outputCount != net.outputCount) return;
  const std::optional<UnreachableOutput> first = FirstUnreachableOutput(data);
  if (!first) return;
  const std::string text = "desired[" + std::to_string(first->row) + ", " +
                           std::to_string(first->output) + "] " +
                           UnreachableOutputText(first->value);
  if (PyErr_WarnEx(PyExc_UserWarning, text.c_str(), 1) != 0) throw py::error_already_set();
}

TrainingOptions OptionsOf(const std::string& algorithm, float rate, float momentum,
                          int64_t epochs, double targetError, double validation, int64_t patience,
                          bool shuffle, uint64_t seed, int32_t threads) {
  TrainingOptions options;
  options.algorithm = AlgorithmNamed(algorithm);
  options.rate = rate;
  options.momentum = momentum;
  options.maxEpochs = epochs;
  options.targetError = targetError;
  options.validationFraction = validation;
  options.patience = patience;
  options.shuffle = shuffle;
  options.seed = seed;
  options.threads = threads;
  return options;
}

TrainingSummary Train(NetworkHandle& handle, const FloatArray& inputs, const FloatArray& desired,
                      const std::string& algorithm, float rate, float momentum, int64_t epochs,
                      double targetError, double validation, int64_t patience, bool shuffle,
                      uint64_t seed, int32_t threads, py::object callback) {
  if (!callback.is_none() && !PyCallable_Check(callback.ptr())) {
    throw py::type_error("callback must be callable or None");
  }
  const DataSet data = FiniteDataSetOf(inputs, desired);
  TrainingOptions options = OptionsOf(algorithm, rate, momentum, epochs, targetError, validation,
                                      patience, shuffle, seed, threads);
  RequireValidTrainingOptions(options);
  WarnOfUnreachableOutputs(handle.Sizes(), data);
  EpochHook hook(std::move(callback));
  // The options may be copied; the hook, which holds Python objects, never is.
  options.onEpoch = [&hook](const EpochReport& report) { return hook(report); };
  TrainingResult result;
  {
    NetworkHandle::Training training(handle);
    py::gil_scoped_release released;
    result = talvo::Train(training.net(), data, options);
  }
  hook.RethrowFailure();
  if (result.reason == StopReason::kNonFinite) ThrowNonFinite(result);
  return {StopReasonText(result.reason), result.epochs, result.trainingError,
          result.validationError};
}

std::string Repr(const TrainingSummary& s) {
  return "talvo.TrainingResult(stop=" + py::repr(py::str(s.stop)).cast<std::string>() +
         ", epochs=" + std::to_string(s.epochs) +
         ", training_error=" + py::repr(py::float_(s.trainingError)).cast<std::string>() +
         ", validation_error=" + py::repr(py::float_(s.validationError)).cast<std::string>() + ")";
}

}  // namespace

void BindTraining(py::module_& module, py::class_<NetworkHandle>& network) {
  py::class_<TrainingSummary>(module, "TrainingResult", kResultDoc)
      .def_readonly("stop", &TrainingSummary::stop, "Why training stopped, in words.")
      .def_readonly("epochs", &TrainingSummary::epochs, "The epochs run to completion.")
      .def_readonly("training_error", &TrainingSummary::trainingError,
                    "The mean squared error over the training rows.")
      .def_readonly("validation_error", &TrainingSummary::validationError,
                    "The mean squared error over the validation rows (NaN without).")
      .def("__repr__", &Repr);

  // The defaults are the library's, as the talvo program's are; help()
  // shows the floats as written rather than as their double values.
  const TrainingOptions defaults;
  const std::string rate = ShortestText(defaults.rate);
  const std::string momentum = ShortestText(defaults.momentum);
  network.def("train", &Train, py::arg("inputs"), py::arg("desired"),
              py::arg("algorithm") = AlgorithmName(defaults.algorithm),
              py::arg_v("rate", defaults.rate, rate.c_str()),
              py::arg_v("momentum", defaults.momentum, momentum.c_str()),
              py::arg("epochs") = defaults.maxEpochs,
              py::arg("target_error") = defaults.targetError,
              py::arg("validation") = defaults.validationFraction,
              py::arg("patience") = defaults.patience, py::arg("shuffle") = defaults.shuffle,
              py::arg("seed") = defaults.seed, py::arg("threads") = defaults.threads,
              py::arg("callback") = py::none(), kTrainDoc);
}

}  // namespace talvo::python
