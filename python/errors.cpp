#include "python/errors.h"

#include <exception>
#include <string>

#include "talvo/files.h"

namespace talvo::python {

namespace {

const char kNonFiniteDoc[] =
    "Training stopped because a value became NaN or infinite.\n"
    "\n"
    "A subclass of ArithmeticError. Its message is the talvo program's: why it\n"
    "stopped, then where the value began, e.g. \"stopped: a value became NaN or\n"
    "infinite; it began with the weight in epoch 1, row 1, layer 0, neuron 0,\n"
    "weight 0\". The network keeps the weights of the last epoch that ended with\n"
    "every value finite (its weights before training, if none did).\n"
    "\n"
    "Attributes, as in the message: epoch (1 for the first; 0 when the network\n"
    "held the value before training), row (the row's index in the data, -1 when\n"
    "the weights changed at the end of the epoch), layer, neuron, weight (the\n"
    "weight's index in the neuron, -1 for an error or a delta), and quantity\n"
    "(\"error\", \"delta\" or \"weight\").";

// NonFiniteError, kept for the module's lifetime.
py::handle nonFiniteError;

// Message text, possibly holding a file name's raw bytes, as Python text:
// the file system's encoding, undecodable bytes kept as surrogates, as
// Python's own os functions give names.
py::object TextOf(const char* text) {
  return py::reinterpret_steal<py::object>(PyUnicode_DecodeFSDefault(text));
}

// The OSError subclass that Python itself raises for `error`.
py::object OSErrorTypeFor(int error) {
  const py::object probe = py::reinterpret_borrow<py::object>(PyExc_OSError)(error, "");
  return py::type::of(probe);
}

// OSError (of the subclass for the errno) or ValueError for `e`, its
// message exactly the library's: errno is set, but not strerror and
// filename, which would make Python rewrite the message.
void SetFileError(const FileError& e) {
  if (e.systemError() == 0) {
    PyErr_SetObject(PyExc_ValueError, TextOf(e.what()).ptr());
    return;
  }
  const py::object type = OSErrorTypeFor(e.systemError());
  const py::object error = type(TextOf(e.what()));
  error.attr("errno") = e.systemError();
  PyErr_SetObject(type.ptr(), error.ptr());
}

}  // namespace

void BindErrors(py::module_& module) {
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const FileError& e) {
      SetFileError(e);
    }
  });
  nonFiniteError =
      PyErr_NewExceptionWithDoc("talvo.NonFiniteError", kNonFiniteDoc, PyExc_ArithmeticError, nullptr);
  if (!nonFiniteError) throw py::error_already_set();
  module.add_object("NonFiniteError", nonFiniteError);
}

void ThrowNonFinite(const TrainingResult& result) {
  std::string message = StopReasonText(result.reason);
  if (result.nonFinite) message += "; " + NonFiniteOriginText(*result.nonFinite);
  const py::object error = nonFiniteError(message);
  if (const std::optional<NonFiniteOrigin>& o = result.nonFinite) {
    error.attr("epoch") = o->epoch;
    error.attr("row") = o->row;
    error.attr("layer") = o->layer;
    error.attr("neuron") = o->neuron;
    error.attr("weight") = o->weight;
    error.attr("quantity") = o->quantity;
  }
  PyErr_SetObject(nonFiniteError.ptr(), error.ptr());
  throw py::error_already_set();
}

}  // namespace talvo::python
