#ifndef TALVO_PYTHON_BINDINGS_H
#define TALVO_PYTHON_BINDINGS_H

#include <pybind11/pybind11.h>

#include <string>

#include "python/network_handle.h"

// The parts of the module talvo, each added by a function of its own, in
// the order talvo_module.cpp calls them: the errors, the Network class,
// its scaling, its training, then the files.
namespace talvo::python {

namespace py = pybind11;

py::class_<NetworkHandle> BindNetwork(py::module_& module);
void BindScaling(py::module_& module, py::class_<NetworkHandle>& network);
void BindTraining(py::module_& module, py::class_<NetworkHandle>& network);
void BindFiles(py::module_& module, py::class_<NetworkHandle>& network);

// A path argument (str, bytes or os.PathLike) as the bytes the system
// takes, as os.fsencode gives them; TypeError for anything else.
std::string PathOf(const py::object& path);

}  // namespace talvo::python

#endif
