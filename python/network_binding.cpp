// talvo.Network: making a network, its layers, its weights and its
// evaluation.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "python/arrays.h"
#include "python/bindings.h"
#include "python/network_arguments.h"
#include "python/network_handle.h"
#include "talvo/activation.h"
#include "talvo/network.h"

namespace talvo::python {

namespace {

const char kNetworkDoc[] =
    "A fully connected feed-forward network: any number of layers of any\n"
    "widths, each with an activation and a steepness, and optional scaling of\n"
    "its inputs and outputs.\n"
    "\n"
    "Network(layers=[2, 16, 8, 1], hidden_activation='tanh',\n"
    "output_activation='linear', seed=0) makes one of these widths, inputs\n"
    "first, its weights drawn from the seed; Network(inputs, outputs,\n"
    "hidden_layers, width) the logistic network of the talvo program's four\n"
    "sizes, its weights the model's shared generator's next draws.\n"
    "\n"
    "Every output is a fixed sequence of single-precision operations, so it is\n"
    "bit for bit the same on every machine and thread count.\n"
    "\n"
    "Any number of threads may evaluate a network at once; the GIL is released\n"
    "while it evaluates, trains or is saved. Changing its weights or scaling\n"
    "while another thread evaluates or trains it raises RuntimeError, as does\n"
    "reading it from another thread while it is trained.";

const char kFourSizeDoc[] =
    "A network of logistic layers: `inputs` inputs, `hidden_layers` hidden\n"
    "layers of `width` neurons, `outputs` outputs, every steepness 1 and no\n"
    "scaling, as 'talvo new' makes it from the same four sizes. Its weights\n"
    "are the model's shared generator's next draws: every process makes the\n"
    "same networks in the same order, on every machine. With hidden_layers 0\n"
    "the outputs read the inputs directly. ValueError when a size is negative,\n"
    "a layer would have no neuron (no outputs, or hidden layers of width 0)\n"
    "or the weight count would not fit in 32 bits, TypeError for a size that\n"
    "is not an int.";

// The layers= constructor's docstring, with the activations the model's
// table offers.
std::string LayersDoc() {
  // Built at bind time from the model's table, so the names it lists are the ones ActivationOf
  // accepts. BindNetwork passes its c_str(), and the temporary string lives until the end of that
  // binding statement.
  return "A network of the widths in `layers` (a sequence of ints: the number of\n"
         "inputs, then each layer's width, the output layer's last), the hidden\n"
         "layers with `hidden_activation`, the output layer with\n"
         "`output_activation`, every steepness 1 and no scaling.\n"
         "\n"
         "The weights are drawn from `seed` (0 to 2**64 - 1) by the model's own\n"
         "generator, uniform Glorot for logistic, tanh, linear and softmax layers\n"
         "and uniform He for the ReLUs: the same seed makes the same network on\n"
         "every machine, and no other network's draws change it.\n"
         "\n"
         "Activations by name, for hidden layers: " +
         std::string(OfferedActivationsText(false)) + ";\nfor the output layer: " +
         std::string(OfferedActivationsText(true)) +
         ".\n\n"
         "ValueError for another name, a width of 0 or below, layers holding\n"
         "fewer than two values, or more weights than 32 bits count; TypeError\n"
         "for an argument of the wrong type.";
}

const char kShapeDoc[] =
    "The four sizes (inputs, outputs, hidden_layers, width) of a network the\n"
    "four-size constructor makes: logistic layers at steepness 1, the hidden\n"
    "ones of one width, no scaling. None for every other network; layers and\n"
    "activations describe every network.";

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

NetworkHandle FourSizeNetwork(const py::object& inputs, const py::object& outputs,
                              const py::object& hiddenLayers, const py::object& width) {
  // Each size goes through SizeOf, which turns every negative into -1 for the model to refuse. As
  // constructor arguments, the four conversions run in unspecified order, so with two bad sizes
  // either one may be reported.
  return NetworkHandle(Network(SizeOf(inputs, "inputs"), SizeOf(outputs, "outputs"),
                               SizeOf(hiddenLayers, "hidden_layers"), SizeOf(width, "width")));
}

NetworkHandle LayeredNetwork(const py::object& layers, const py::object& hiddenActivation,
                             const py::object& outputActivation, const py::object& seed) {
  // Named locals fix the order of checks: layers, then hidden_activation, then output_activation,
  // with the seed last as the one converting argument; the first bad one is reported.
  const std::vector<int32_t> widths = WidthsOf(layers);
  const Activation hidden = ActivationOf(hiddenActivation, false);
  const Activation output = ActivationOf(outputActivation, true);
  return NetworkHandle(Network::FromWidths(widths, hidden, output, SeedOf(seed)));
}

py::object ShapeTuple(const NetworkHandle& handle) {
  // Uses Sizes, with no thread check; Shape() decides whether the four-size form describes this
  // network, and None is returned otherwise.
  const std::optional<NetworkShape> shape = handle.Sizes().Shape();
  if (!shape) return py::none();
  return py::make_tuple(shape->inputs, shape->outputs, shape->hidden, shape->width);
}

py::tuple Widths(const NetworkHandle& handle) {
  const Network& net = handle.Sizes();
  py::list widths;
  // The input count first, then each layer's width: Network(layers=[2, 16, 1]) gives (2, 16, 1).
  widths.append(net.InputCount());
  for (const Layer& layer : net.Layers()) widths.append(layer.width);
  return py::tuple(widths);
}

py::tuple ActivationNames(const NetworkHandle& handle) {
  py::list names;
  for (const Layer& layer : handle.Sizes().Layers()) names.append(ActivationName(layer.activation));
  return py::tuple(names);
}

py::tuple Steepness(const NetworkHandle& handle) {
  py::list steepness;
  for (const Layer& layer : handle.Sizes().Layers()) steepness.append(layer.steepness);
  return py::tuple(steepness);
}

py::array_t<float> Weights(const NetworkHandle& handle) {
  // Read() refuses while another thread trains; the returned vector is moved into a NumPy array
  // that owns it.
  std::vector<float> weights = handle.Read().Weights();
  const auto count = static_cast<py::ssize_t>(weights.size());
  py::array_t<float> array = ArrayOwning(std::move(weights), {count});
  // A copy: writing into it would change nothing, so it takes no writes.
  array.attr("setflags")(py::arg("write") = false);
  return array;
}

void SetWeights(NetworkHandle& handle, const FloatArray& value) {
  // Conversion first, then Change(), whose thread check runs before the shape checks. A wrong
  // length is refused before any weight changes: for a network of 9 weights given 8 values, 'the
  // network has 9 weights, not 8'.
  const FloatArray weights = Aligned(value);
  Network& net = handle.Change();
  if (weights.ndim() != 1) {
    throw std::invalid_argument("the weights must be a 1-D array, not " +
                                std::to_string(weights.ndim()) + "-D");
  }
  // size() is the total element count; a 1-D array has already been required, so it is the length.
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
  // The thread count is checked first, then the conversion and the row shape, all before Reading
  // counts a reader, so these errors never touch the handle's counts.
  const FloatArray inputs = Aligned(x);
  const RowShape shape = RowShapeOf(inputs, "x");
  NetworkHandle::Reading reading(handle);
  const Network& net = reading.net();
  // For a network of 2 inputs, an x of shape (5, 3) raises 'x has rows of 3 values; the network
  // has 2 inputs'.
  if (shape.columns != static_cast<std::size_t>(net.InputCount())) {
    throw std::invalid_argument("x has rows of " + std::to_string(shape.columns) +
                                " values; the network has " + std::to_string(net.InputCount()) +
                                " inputs");
  }
  const auto rows = static_cast<py::ssize_t>(shape.rows);
  const py::ssize_t outputs = net.OutputCount();
  // A 1-D x is one row and gives a 1-D result of outputs values; a 2-D x of 0 rows gives shape (0,
  // outputs). The array is allocated here, with the GIL held, since only raw pointers are used
  // once it is released.
  py::array_t<float> result = inputs.ndim() == 1 ? py::array_t<float>(outputs)
                                                 : py::array_t<float>({rows, outputs});
  const float* in = inputs.data();
  float* out = result.mutable_data();
  {
    py::gil_scoped_release released;
    // The finite check runs on the raw buffer with the GIL released. A C++ exception from it or
    // from EvaluateRows unwinds released first, so the GIL is held again when pybind11 translates
    // it, and reading's destructor then lowers the reader count.
    RequireFinite(in, shape, static_cast<int>(inputs.ndim()), "x");
    EvaluateRows(net, in, shape.rows, out, threads);
  }
  return result;
}

// Python's repr of each of `values`, between `open` and `close`.
template <typename Values>
std::string ListText(const Values& values, const char* open, const char* close) {
  std::string text = open;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ", ";
    // Each element's Python repr, so the steepness values print as Python floats, e.g. [1.0, 0.5].
    text += py::repr(values[i]).template cast<std::string>();
  }
  return text + close;
}

// Whether the layers= constructor makes networks of this form: every
// hidden layer of one activation it offers for them, an output activation
// it offers, every steepness 1 and no scaling.
bool MadeByLayers(const Network& net) {
  const std::vector<Layer>& layers = net.Layers();
  const auto offered = [](const Layer& layer, bool output) {
    // Looks up the layer's table entry by the activation's numeric value.
    const ActivationInfo& info = Activations().first[static_cast<std::size_t>(layer.activation)];
    return layer.steepness == 1.0f && (output ? info.offeredOutput : info.offeredHidden);
  };
  // Every layer but the last must have an offered hidden activation equal to the first layer's.
  // With one layer, the loop does nothing and only the output layer is checked.
  for (std::size_t i = 0; i + 1 < layers.size(); ++i) {
    if (!offered(layers[i], false) || layers[i].activation != layers[0].activation) return false;
  }
  return offered(layers.back(), true) && net.GetScaling().Empty();
}

// The constructor call that makes a network of this form (its weights
// aside); for one that no call makes (activations differing between hidden
// layers, a steepness other than 1, scaling), its form in angle brackets.
std::string Repr(const NetworkHandle& handle) {
  const Network& net = handle.Sizes();
  // The four-size form is tried first, so a network it describes always reprs as that call, even
  // when a layers= call could make it too.
  if (const std::optional<NetworkShape> shape = net.Shape()) {
    return "talvo.Network(inputs=" + std::to_string(shape->inputs) +
           ", outputs=" + std::to_string(shape->outputs) +
           ", hidden_layers=" + std::to_string(shape->hidden) +
           ", width=" + std::to_string(shape->width) + ")";
  }
  const std::string widths = ListText(Widths(handle), "[", "]");
  const py::tuple names = ActivationNames(handle);
  if (MadeByLayers(net)) {
    std::string text = "talvo.Network(layers=" + widths;
    // hidden_activation is written only when there are hidden layers, that is, more than one name.
    // Layers (2, 1) with a 'linear' output give talvo.Network(layers=[2, 1],
    // output_activation='linear').
    if (names.size() > 1) text += ", hidden_activation=" + py::repr(names[0]).cast<std::string>();
    return text + ", output_activation=" + py::repr(names[names.size() - 1]).cast<std::string>() +
           ")";
  }
  // For any other network, a form in angle brackets, e.g. <talvo.Network layers=[2, 3, 1]
  // activations=['tanh', 'logistic'] steepness=[1.0, 1.0]>, with ' scaled' added when scaling is
  // set.
  return "<talvo.Network layers=" + widths + " activations=" + ListText(names, "[", "]") +
         " steepness=" + ListText(Steepness(handle), "[", "]") +
         (net.GetScaling().Empty() ? "" : " scaled") + ">";
}

}  // namespace

py::class_<NetworkHandle> BindNetwork(py::module_& module) {
  // The class object is returned so that the file and scaling bindings can add save, scaling and
  // scale_to to it.
  py::class_<NetworkHandle> network(module, "Network", kNetworkDoc);
  // pybind11 tries the two py::init overloads in order: Network(2, 1, 1, 4) matches the positional
  // four-size form, and layers= is reached only through keywords. __copy__ and __deepcopy__ both
  // use the copy constructor, which reads through Read()'s thread check.
  network
      .def(py::init(&FourSizeNetwork), py::arg("inputs"), py::arg("outputs"),
           py::arg("hidden_layers"), py::arg("width"), kFourSizeDoc)
      .def(py::init(&LayeredNetwork), py::kw_only(), py::arg("layers"),
           py::arg("hidden_activation") = "logistic", py::arg("output_activation") = "logistic",
           py::arg("seed") = 0, LayersDoc().c_str())
      .def_property_readonly("shape", &ShapeTuple, kShapeDoc)
      .def_property_readonly("layers", &Widths,
                             "The widths, inputs first: (inputs, first hidden layer's width, "
                             "..., outputs).")
      .def_property_readonly("activations", &ActivationNames,
                             "Each layer's activation by name, first hidden layer first, "
                             "output layer last.")
      .def_property_readonly("steepness", &Steepness,
                             "Each layer's steepness, the factor its sums are multiplied by "
                             "before its activation (1 unless a file set it).")
      .def_property_readonly(
          "weight_count", [](const NetworkHandle& h) { return h.Sizes().CountWeights(); },
          "The number of weights, bias weights included.")
      .def_property("weights", &Weights, &SetWeights, kWeightsDoc)
      .def("evaluate", &Evaluate, py::arg("x"), py::arg("threads") = 0, kEvaluateDoc)
      .def("__repr__", &Repr)
      .def("__copy__", [](const NetworkHandle& h) { return NetworkHandle(h); },
           "A network of the same layers, scaling and weights (nothing is drawn).")
      .def("__deepcopy__", [](const NetworkHandle& h, const py::dict&) { return NetworkHandle(h); },
           py::arg("memo"), "As __copy__: a network shares nothing with its copy.");
  return network;
}

}  // namespace talvo::python
