#ifndef TALVO_PYTHON_ERRORS_H
#define TALVO_PYTHON_ERRORS_H

#include <pybind11/pybind11.h>

#include "talvo/training.h"

// The library's exceptions as Python exceptions, each with the library's
// message:
//   talvo::FileError with an errno    OSError, the subclass Python picks for
//                                      that errno (FileNotFoundError, ...),
//                                      errno set
//   talvo::FileError without          ValueError (the file's contents)
//   std::invalid_argument             ValueError (pybind11's own mapping)
//   std::runtime_error                RuntimeError (pybind11's own mapping)
// and NonFiniteError, the module's own, for a training stopped by a NaN or
// an infinity.
namespace talvo::python {

namespace py = pybind11;

// Registers the translation of talvo::FileError and adds NonFiniteError
// to `module`.
void BindErrors(py::module_& module);

// Raises NonFiniteError for `result` (whose reason is kNonFinite), with the
// talvo program's words for it and the origin's fields as attributes.
[[noreturn]] void ThrowNonFinite(const TrainingResult& result);

}  // namespace talvo::python

#endif
