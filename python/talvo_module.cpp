// The Python module talvo: the model library's networks, training and
// files, with NumPy arrays for rows of numbers.
#include <pybind11/pybind11.h>

#include "python/bindings.h"
#include "python/errors.h"

namespace {

// Module docstring shown by help(talvo) and talvo.__doc__, kept in an unnamed namespace so the
// symbol stays local to this file.
const char kModuleDoc[] =
    "Feed-forward networks of any layers and activations: make, evaluate,\n"
    "train, save and load them, and read and write training data, with NumPy\n"
    "arrays.\n"
    "\n"
    "    import numpy as np, talvo\n"
    "    net = talvo.Network(layers=[2, 3, 1])\n"
    "    x = np.array([[0, 0], [0, 1], [1, 0], [1, 1]], dtype=np.float32)\n"
    "    d = np.array([[0], [1], [1], [0]], dtype=np.float32)\n"
    "    result = net.train(x, d, target_error=0.0001)\n"
    "    print(result.stop, net.evaluate(x))\n"
    "\n"
    "This is the talvo C++ library itself, so outputs, trained weights and\n"
    "files are bit for bit those of the talvo program with the same options:\n"
    "a network trained here and one trained by 'talvo train' are the same.\n"
    "Every output is a fixed sequence of single-precision operations, the\n"
    "same bits on every machine and thread count. Networks of layers= draw\n"
    "their weights from their seed; the four-size form draws from the model's\n"
    "shared generator, so a process makes the same networks in the same order\n"
    "on every machine, as 'talvo new' does.\n"
    "\n"
    "Evaluating, training and the files run with the GIL released, so other\n"
    "Python threads run meanwhile, evaluating networks too. Making a network\n"
    "(Network, load) keeps it, the four-size networks drawing from the one\n"
    "generator.";

}  // namespace

// The name talvo must match the extension's file name, because Python finds the module's init
// function by that name on import.
PYBIND11_MODULE(talvo, module) {
  namespace python = talvo::python;
  module.doc() = kModuleDoc;
  // Exposed as talvo.__version__, the attribute users and packaging tools conventionally read.
  module.attr("__version__") = TALVO_VERSION;
  python::BindErrors(module);
  // BindNetwork must run before the three binders below: it returns the class_ handle for Network,
  // and each of them adds its methods and types onto that same handle.
  pybind11::class_<python::NetworkHandle> network = python::BindNetwork(module);
  python::BindScaling(module, network);
  python::BindTraining(module, network);
  python::BindFiles(module, network);
}
