// Network.train: talvo::Train with the GIL released, a Python callback
// after every epoch, and NonFiniteError for a NaN or an infinity.
#include <pybind11/pybind11.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "python/arrays.h"
#include "python/bindings.h"
#include "python/errors.h"
#include "python/network_handle.h"
#include "talvo/activation.h"
#include "talvo/network.h"
#include "talvo/reachable_outputs.h"
#include "talvo/training.h"
#include "talvo/training_options.h"

namespace talvo::python {

namespace {

const char kTrainIntro[] =
    "Trains the network on rows of inputs and their desired outputs, 2-D arrays\n"
    "(rows x inputs, rows x outputs) of anything NumPy casts to float32, and\n"
    "returns a TrainingResult. The options are the talvo program's (talvo train\n"
    "--help), given by keyword or in this order, with the same defaults, ranges\n"
    "and messages, and give the same weights bit for bit:\n"
    "\n";

const char kCallbackHelp[] =
    "called after every epoch as callback(epoch,\n"
    "training_error, validation_error) (validation_error NaN\n"
    "without validation rows); returning a false value other\n"
    "than None (False, 0) stops training after that epoch,\n"
    "keeping its weights";

const char kTrainClosing[] =
    "\n"
    "Training runs with the GIL released, taking it back for the callback and,\n"
    "at most every 0.1 s, to let Ctrl-C in. An exception raised in the callback\n"
    "(KeyboardInterrupt too) stops training after that epoch, keeping its\n"
    "weights, and propagates. A NaN or an infinity in an error, a delta or a\n"
    "weight raises NonFiniteError, the network keeping the weights of the last\n"
    "finite epoch. ValueError for arrays that do not fit the network, a NaN or\n"
    "an infinity in them (as in a data file; 'inputs[2, 1] is not finite:\n"
    "nan'), an unknown algorithm or an option out of range, OverflowError for\n"
    "a whole number beyond its option's largest, TypeError for an unknown\n"
    "keyword or a value of the wrong type (the talvo program's messages, the\n"
    "option named as here). For a network whose outputs lie from 0 to 1 (an\n"
    "unscaled logistic, softmax, stepwise or linear-piece output layer), a\n"
    "desired output below 0 or above 1, which its outputs never reach, gets\n"
    "a UserWarning before training naming the first\n"
    "('desired[0, 0] is -1, ...').\n"
    "\n"
    "Desired outputs are in the units evaluate gives outputs in, and so are\n"
    "the errors: with output scaling, training maps the desired outputs into\n"
    "the network's own units, as it maps the inputs.";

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

// A UserWarning, before training, of the first desired output that a
// network whose outputs lie from 0 to 1 (OutputsFromZeroToOne) cannot
// reach ("desired[0, 0] is -1, outside 0 to 1, ..."); with warnings turned
// into errors, that error, and no training. Rows that do not fit the
// network are left to Train to refuse.
void WarnOfUnreachableOutputs(const Network& net, const DataSet& data) {
  if (data.inputCount != net.InputCount() || data.outputCount != net.OutputCount()) return;
  if (!OutputsFromZeroToOne(net)) return;
  const std::optional<UnreachableOutput> first = FirstUnreachableOutput(data);
  if (!first) return;
  const std::string text = "desired[" + std::to_string(first->row) + ", " +
                           std::to_string(first->output) + "] " +
                           UnreachableOutputText(first->value);
  if (PyErr_WarnEx(PyExc_UserWarning, text.c_str(), 1) != 0) throw py::error_already_set();
}

// An option's keyword: its name with '_' for '-'.
std::string KeywordOf(const OptionInfo& option) {
  std::string keyword = option.name;
  for (char& c : keyword) c = c == '-' ? '_' : c;
  return keyword;
}

// The type's name of `value` for a message: "str", "float".
std::string TypeName(const py::handle& value) { return Py_TYPE(value.ptr())->tp_name; }

// ValueError for an option's refused value, OverflowError for a whole
// number beyond the option's largest, as Python's own conversions raise.
[[noreturn]] void Refuse(const std::string& keyword, const OptionCheck& check, bool whole) {
  const std::string message = keyword + ": " + check.message;
  if (whole && check.status == OptionCheck::kAboveRange) throw std::overflow_error(message);
  throw py::value_error(message);
}

bool IsBool(const py::handle& value) {
  const std::string type = TypeName(value);
  return PyBool_Check(value.ptr()) || type == "numpy.bool_" || type == "numpy.bool";
}

// The decimal digits of a whole number's value (int, numpy.int64, ...),
// which the model reads without losing any.
std::string WholeText(const py::handle& value) {
  const py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  if (!index) throw py::error_already_set();
  return py::str(index).cast<std::string>();
}

double RealValue(const py::handle& value) {
  const double number = PyFloat_AsDouble(value.ptr());
  if (number == -1.0 && PyErr_Occurred()) throw py::error_already_set();
  return number;
}

// Whether `value` is of a Python type the option's kind takes: a str for
// an algorithm, a bool (or an int, as a truth value) for a flag, an int
// for a whole number, and for a real any number but a bool.
bool OfKind(const py::handle& value, OptionKind kind) {
  switch (kind) {
    case OptionKind::kAlgorithm: return py::isinstance<py::str>(value);
    case OptionKind::kFlag: return IsBool(value) || PyIndex_Check(value.ptr());
    case OptionKind::kWhole: return !IsBool(value) && PyIndex_Check(value.ptr());
    case OptionKind::kReal:
      return !IsBool(value) && !py::isinstance<py::str>(value) &&
             !py::isinstance<py::bytes>(value);
  }
  return false;
}

const char* KindName(OptionKind kind) {
  switch (kind) {
    case OptionKind::kAlgorithm: return "a str";
    case OptionKind::kFlag: return "a bool";
    case OptionKind::kWhole: return "an int";
    case OptionKind::kReal: return "a number";
  }
  return "";
}

// Sets `option` from `value`; TypeError for a value of another type.
OptionCheck SetFromPython(TrainingOptions& options, const OptionInfo& option,
                          const std::string& keyword, const py::handle& value) {
  if (!OfKind(value, option.kind)) {
    throw py::type_error(keyword + " must be " + KindName(option.kind) + ", not " +
                         TypeName(value));
  }
  switch (option.kind) {
    case OptionKind::kAlgorithm: return SetOption(options, option, value.cast<std::string>());
    case OptionKind::kFlag:
      return SetOption(options, option, PyObject_IsTrue(value.ptr()) == 1 ? "on" : "off");
    case OptionKind::kWhole: return SetOption(options, option, WholeText(value));
    case OptionKind::kReal: return SetOption(options, option, RealValue(value));
  }
  return {};
}

// The arguments after inputs and desired, by position in the table's
// order (then the callback) or by keyword, as TrainingOptions and a
// callback. TypeError names an unknown keyword or one given twice.
struct TrainingArguments {
  TrainingOptions options;
  py::object callback = py::none();
};

TrainingArguments ArgumentsOf(const py::args& args, const py::kwargs& kwargs) {
  const OptionList table = TrainingOptionTable();
  if (args.size() > table.count + 1) {
    throw py::type_error("train() takes at most " + std::to_string(table.count + 3) +
                         " positional arguments, inputs and desired included (" +
                         std::to_string(args.size() + 2) + " given)");
  }
  TrainingArguments parsed;
  std::vector<std::string> given;
  const auto take = [&](const std::string& keyword, const py::handle& value) {
    if (std::find(given.begin(), given.end(), keyword) != given.end()) {
      throw py::type_error("train() got multiple values for argument '" + keyword + "'");
    }
    given.push_back(keyword);
    if (keyword == "callback") {
      parsed.callback = py::reinterpret_borrow<py::object>(value);
      return;
    }
    const auto named = [&keyword](const OptionInfo& o) { return KeywordOf(o) == keyword; };
    const OptionInfo* option = std::find_if(table.begin(), table.end(), named);
    if (option == table.end()) {
      throw py::type_error("train() got an unexpected keyword argument '" + keyword + "'");
    }
    const OptionCheck check = SetFromPython(parsed.options, *option, keyword, value);
    if (!check.ok()) Refuse(keyword, check, option->kind == OptionKind::kWhole);
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    take(i < table.count ? KeywordOf(table.first[i]) : "callback", args[i]);
  }
  for (const auto& [key, value] : kwargs) take(py::str(key).cast<std::string>(), value);
  return parsed;
}

// `value` as a float32 array, as pybind11 would convert an argument;
// TypeError naming `what` when NumPy cannot.
FloatArray ArrayOf(const py::object& value, const char* what) {
  FloatArray array = FloatArray::ensure(value);
  if (!array) {
    throw py::type_error(std::string(what) + " must be an array of numbers that NumPy casts to "
                         "float32, not " + TypeName(value));
  }
  return array;
}

TrainingSummary Train(NetworkHandle& handle, const py::object& inputs,
                      const py::object& desired, const py::args& args,
                      const py::kwargs& kwargs) {
  TrainingArguments arguments = ArgumentsOf(args, kwargs);
  py::object callback = std::move(arguments.callback);
  if (!callback.is_none() && !PyCallable_Check(callback.ptr())) {
    throw py::type_error("callback must be callable or None");
  }
  const DataSet data = FiniteDataSetOf(ArrayOf(inputs, "inputs"), ArrayOf(desired, "desired"));
  TrainingOptions& options = arguments.options;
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

// An option's default as Python writes it: 'rprop', False, 0.7.
std::string PythonDefault(const OptionInfo& option) {
  const std::string value = DefaultText(option);
  if (option.kind == OptionKind::kAlgorithm) return "'" + value + "'";
  if (option.kind == OptionKind::kFlag) return value == "on" ? "True" : "False";
  return value;
}

// The table's help of an option, then its range.
std::string OptionHelp(const OptionInfo& option) {
  std::string help = HelpText(option);
  if (option.kind != OptionKind::kFlag) help += "\nrange: " + RangeText(option);
  return help;
}

// `keyword` in a column of 16, then `help`, its lines indented as far.
std::string Described(const std::string& keyword, const std::string& help) {
  constexpr std::size_t kColumn = 16;
  const std::size_t gap = keyword.size() + 3 < kColumn ? kColumn - 2 - keyword.size() : 1;
  std::string text = "  " + keyword + std::string(gap, ' ');
  for (char c : help) text += c == '\n' ? "\n" + std::string(kColumn, ' ') : std::string(1, c);
  return text + "\n";
}

// The signature, with every option's default, then kTrainIntro, each
// option described, and kTrainClosing.
std::string TrainDoc() {
  std::string signature = "train(self, inputs, desired";
  std::string options;
  for (const OptionInfo& option : TrainingOptionTable()) {
    signature += ", " + KeywordOf(option) + "=" + PythonDefault(option);
    options += Described(KeywordOf(option), OptionHelp(option));
  }
  options += Described("callback", kCallbackHelp);
  return signature + ", callback=None) -> talvo.TrainingResult\n\n" + kTrainIntro + options +
         kTrainClosing;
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

  py::options signatures;
  signatures.disable_function_signatures();
  network.def("train", &Train, py::arg("inputs"), py::arg("desired"), TrainDoc().c_str());
}

}  // namespace talvo::python
