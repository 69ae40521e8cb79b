// talvo.Network: a network's shape, its weights and its evaluation.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "python/arrays.h"
#include "python/bindings.h"
#include "python/network_handle.h"
#include "talvo/evaluate_rows.h"
#include "talvo/feed_forward_net.h"

namespace talvo::python {

namespace {

const char kNetworkDoc[] =
    "A fully connected feed-forward network of logistic neurons.\n"
    "\n"
    "Network(inputs, outputs, hidden_layers, width) makes one with random\n"
    "weights from the model's fixed generator: every process makes the same\n"
    "networks in the same order, on every machine, as the talvo program does.\n"
    "With hidden_layers 0 the outputs read the inputs directly. ValueError when\n"
    "a size is negative or the weight count would not fit in 32 bits.\n"
    "\n"
    "Any number of threads may evaluate a network at once; the GIL is released\n"
    "while it evaluates, trains or is saved. Changing its weights while another\n"
    "thread evaluates or trains it raises RuntimeError, as does reading it from\n"
    "another thread while it is trained.";

const char kWeightsDoc[] =
    "Every weight, as a new read-only float32 array: layers in order, each\n"
    "layer's neurons in order, each neuron's weights in order with its bias\n"
    "weight last (the order of talvo's network files).\n"
    "\n"
    "Assigning a 1-D array of exactly weight_count values (any dtype NumPy\n"
    "casts to float32) replaces them all; ValueError for any other length.";

const char kEvaluateDoc[] =
    "The network's outputs for x: a 1-D row of the network's inputs gives a\n"
    "1-D float32 array of its outputs, a 2-D array of rows a 2-D float32 array\n"
    "(rows x outputs), row by row; 0 rows give an array of shape (0, outputs).\n"
    "Every output is bit for bit what the C++ library gives, on any machine.\n"
    "\n"
    "A C-contiguous float32 array is read where it lies; anything else NumPy\n"
    "can cast to float32 is converted first. The rows run with the GIL\n"
    "released, on `threads` threads (0, the default, chooses: as many of the\n"
    "cores this process may use as the rows are worth); the outputs never\n"
    "depend on it. Do not change x meanwhile. ValueError for a row of the\n"
    "wrong length, an array of another number of dimensions, a negative\n"
    "thread count, or a NaN or an infinity in x (naming it: 'x[2, 1] is not\n"
    "finite: nan'), which no data file holds either.";

// A size argument as the model's int32_t, Python's int being unbounded:
// TypeError for what is not an int, ValueError above the largest.
int32_t SizeOf(const py::object& value, const char* name) {
  if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr())) {
    throw py::type_error(std::string(name) + " must be an int, not " +
                         Py_TYPE(value.ptr())->tp_name);
  }
  int overflow = 0;
  const long long size = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  if (size == -1 && PyErr_Occurred()) throw py::error_already_set();
  if (overflow > 0 || size > std::numeric_limits<int32_t>::max()) {
    throw std::invalid_argument(std::string(name) + " must be at most " +
                                std::to_string(std::numeric_limits<int32_t>::max()));
  }
  // The model refuses every negative size with its own message.
  return overflow < 0 || size < 0 ? -1 : static_cast<int32_t>(size);
}

NetworkHandle MakeNetwork(const py::object& inputs, const py::object& outputs,
                          const py::object& hiddenLayers, const py::object& width) {
  return NetworkHandle(FeedForwardNet(SizeOf(inputs, "inputs"), SizeOf(outputs, "outputs"),
                                      SizeOf(hiddenLayers, "hidden_layers"),
                                      SizeOf(width, "width")));
}

py::tuple ShapeTuple(const NetworkHandle& handle) {
  const NetworkShape shape = handle.Sizes().Shape();
  return py::make_tuple(shape.inputs, shape.outputs, shape.hidden, shape.width);
}

py::array_t<float> Weights(const NetworkHandle& handle) {
  std::vector<float> weights = handle.Read().ExportWeights();
  const auto count = static_cast<py::ssize_t>(weights.size());
  py::array_t<float> array = ArrayOwning(std::move(weights), {count});
  // A copy: writing into it would change nothing, so it takes no writes.
  array.attr("setflags")(py::arg("write") = false);
  return array;
}

void SetWeights(NetworkHandle& handle, const FloatArray& value) {
  const FloatArray weights = Aligned(value);
  FeedForwardNet& net = handle.Change();
  if (weights.ndim() != 1) {
    throw std::invalid_argument("the weights must be a 1-D array, not " +
                                std::to_string(weights.ndim()) + "-D");
  }
  if (weights.size() != net.CountWeights()) {
    throw std::invalid_argument("the network has " + std::to_string(net.CountWeights()) +
                                " weights, not " + std::to_string(weights.size()));
  }
  // Exactly CountWeights() values: the import cannot fall short.
  [[maybe_unused]] const bool imported =
      net.ImportWeights(std::vector<float>(weights.data(), weights.data() + weights.size()));
  assert(imported);
}

py::array_t<float> Evaluate(NetworkHandle& handle, const FloatArray& x, int32_t threads) {
  if (threads < 0) throw std::invalid_argument("the thread count must not be negative");
  const FloatArray inputs = Aligned(x);
  const RowShape shape = RowShapeOf(inputs, "x");
  NetworkHandle::Reading reading(handle);
  const FeedForwardNet& net = reading.net();
  if (shape.columns != static_cast<std::size_t>(net.inputCount)) {
    throw std::invalid_argument("x has rows of " + std::to_string(shape.columns) +
                                " values; the network has " + std::to_string(net.inputCount) +
                                " inputs");
  }
  const auto rows = static_cast<py::ssize_t>(shape.rows);
  const py::ssize_t outputs = net.outputCount;
  py::array_t<float> result = inputs.ndim() == 1 ? py::array_t<float>(outputs)
                                                 : py::array_t<float>({rows, outputs});
  const float* in = inputs.data();
  float* out = result.mutable_data();
  {
    py::gil_scoped_release released;
    RequireFinite(in, shape, static_cast<int>(inputs.ndim()), "x");
    EvaluateRows(net, in, shape.rows, out, threads);
  }
  return result;
}

std::string Repr(const NetworkHandle& handle) {
  const FeedForwardNet& net = handle.Sizes();
  return "talvo.Network(inputs=" + std::to_string(net.inputCount) +
         ", outputs=" + std::to_string(net.outputCount) +
         ", hidden_layers=" + std::to_string(net.hiddenLayerCount) +
         ", width=" + std::to_string(net.hiddenLayerWidth) + ")";
}

}  // namespace

py::class_<NetworkHandle> BindNetwork(py::module_& module) {
  py::class_<NetworkHandle> network(module, "Network", kNetworkDoc);
  network
      .def(py::init(&MakeNetwork), py::arg("inputs"), py::arg("outputs"),
           py::arg("hidden_layers"), py::arg("width"),
           "A network of these sizes, its weights the model generator's next draws.")
      .def_property_readonly("shape", &ShapeTuple,
                             "The four sizes: (inputs, outputs, hidden_layers, width).")
      .def_property_readonly(
          "weight_count", [](const NetworkHandle& h) { return h.Sizes().CountWeights(); },
          "The number of weights, bias weights included.")
      .def_property("weights", &Weights, &SetWeights, kWeightsDoc)
      .def("evaluate", &Evaluate, py::arg("x"), py::arg("threads") = 0, kEvaluateDoc)
      .def("__repr__", &Repr)
      .def("__copy__", [](const NetworkHandle& h) { return NetworkHandle(h); },
           "A network of the same shape and weights (nothing is drawn).")
      .def("__deepcopy__", [](const NetworkHandle& h, const py::dict&) { return NetworkHandle(h); },
           py::arg("memo"), "As __copy__: a network shares nothing with its copy.");
  return network;
}

}  // namespace talvo::python
