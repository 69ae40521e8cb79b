// talvo.Scaling and a network's scaling: Network.scaling and
// Network.scale_to.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "python/arrays.h"
#include "python/bindings.h"
#include "python/network_handle.h"
#include "talvo/network.h"

namespace talvo::python {

namespace {

const char kScalingDoc[] =
    "Affine maps between your units and a network's own, per input and per\n"
    "output, kept with the network and applied by evaluate and train:\n"
    "\n"
    "    the network reads  x * input_scale + input_offset    (one fma)\n"
    "    evaluate gives     (y - output_offset) / output_scale\n"
    "\n"
    "x being an input as given, y an output of the network's last layer.\n"
    "Training maps each desired output d to d * output_scale + output_offset,\n"
    "as the inputs are mapped, and reports its errors in your units.\n"
    "\n"
    "Scaling(input_scale=None, input_offset=None, output_scale=None,\n"
    "output_offset=None): each a 1-D array of anything NumPy casts to float32,\n"
    "one value per input (per output), or None for no scaling on that side.\n"
    "Assign it to Network.scaling, which checks it against the network, or\n"
    "let Network.scale_to derive one from data. The attributes are read-only\n"
    "float32 arrays, empty for a side without scaling.";

const char kNetworkScalingDoc[] =
    "The network's talvo.Scaling, or None when it has none (a new network's\n"
    "case). Assigning a talvo.Scaling sets it, None removes it; ValueError,\n"
    "changing nothing, for arrays of another length than the inputs (the\n"
    "outputs), a scale that is zero or not finite, or an offset that is not\n"
    "finite, in the model's words. FANN's files carry scaling, which load\n"
    "keeps and save writes.";

const char kScaleToDoc[] =
    "Sets the network's scaling from rows of inputs and desired outputs (2-D\n"
    "arrays of as many rows, as for train), as scikit-learn's scalers fit\n"
    "their data: each input's smallest and largest value over the rows map to\n"
    "-1 and 1, each desired output's to the range of the output layer's\n"
    "activation (model/files/README.md gives the rule for each), a constant\n"
    "column getting scale 1. The weights are kept. Returns the network, so\n"
    "that net.scale_to(x, d).train(x, d) reads as it runs.\n"
    "\n"
    "ValueError for arrays that do not fit the network, no rows, or a NaN or\n"
    "an infinity in them.";

// One side's array as the model holds it: empty for None.
std::vector<float> ValuesOf(const py::object& value, const char* what) {
  // None gives an empty vector, which reads back through the attributes as an empty array.
  if (value.is_none()) return {};
  // array_t::ensure returns a null array instead of raising when the value cannot be converted,
  // which lets the check below raise a TypeError naming the argument.
  const FloatArray array = Aligned(FloatArray::ensure(value));
  if (!array) {
    throw py::type_error(std::string(what) + " must be an array of numbers that NumPy casts to "
                         "float32, not " + Py_TYPE(value.ptr())->tp_name);
  }
  if (array.ndim() != 1) {
    throw std::invalid_argument(std::string(what) + " must be a 1-D array, not " +
                                std::to_string(array.ndim()) + "-D");
  }
  // The values are copied into the vector, so later changes to the NumPy array do not reach the
  // Scaling.
  return std::vector<float>(array.data(), array.data() + array.size());
}

Scaling MakeScaling(const py::object& inputScale, const py::object& inputOffset,
                    const py::object& outputScale, const py::object& outputOffset) {
  // Nothing here compares the four arrays' lengths with each other or with a network; that happens
  // only when the Scaling is assigned.
  return {ValuesOf(inputScale, "input_scale"), ValuesOf(inputOffset, "input_offset"),
          ValuesOf(outputScale, "output_scale"), ValuesOf(outputOffset, "output_offset")};
}

// A read-only float32 copy of `values`.
py::array_t<float> ReadOnlyArray(std::vector<float> values) {
  const auto count = static_cast<py::ssize_t>(values.size());
  py::array_t<float> array = ArrayOwning(std::move(values), {count});
  array.attr("setflags")(py::arg("write") = false);
  return array;
}

// Each value as NumPy prints a float32: the shortest decimal that reads
// back to it.
std::string ValuesText(const std::vector<float>& values) {
  // numpy.float32's str gives the shortest decimal that reads back: 0.1f prints as 0.1, not as the
  // double 0.10000000149011612.
  const py::object float32 = py::module_::import("numpy").attr("float32");
  std::string text = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    text += (i > 0 ? ", " : "") + py::str(float32(values[i])).cast<std::string>();
  }
  return text + "]";
}

std::string Repr(const Scaling& s) {
  const std::pair<const char*, const std::vector<float>*> sides[] = {
      {"input_scale", &s.inputScale},
      {"input_offset", &s.inputOffset},
      {"output_scale", &s.outputScale},
      {"output_offset", &s.outputOffset}};
  std::string text;
  for (const auto& [name, values] : sides) {
    // Sides left empty are omitted, so Scaling() reprs as talvo.Scaling(), and a Scaling with
    // input arrays alone as talvo.Scaling(input_scale=[2.0], input_offset=[-1.0]).
    if (values->empty()) continue;
    text += (text.empty() ? "" : ", ") + std::string(name) + "=" + ValuesText(*values);
  }
  return "talvo.Scaling(" + text + ")";
}

py::object NetworkScaling(const NetworkHandle& handle) {
  const Scaling& scaling = handle.Read().GetScaling();
  // Read() refuses while another thread trains; an empty Scaling is shown to Python as None.
  if (scaling.Empty()) return py::none();
  return py::cast(scaling);
}

void SetNetworkScaling(NetworkHandle& handle, const py::object& value) {
  // The type is checked before Change(), so a wrong type is a TypeError even while the network is
  // being read. None becomes an empty Scaling, which removes the scaling.
  if (!value.is_none() && !py::isinstance<Scaling>(value)) {
    throw py::type_error(std::string("scaling must be a talvo.Scaling or None, not ") +
                         Py_TYPE(value.ptr())->tp_name);
  }
  Scaling scaling = value.is_none() ? Scaling{} : value.cast<Scaling>();
  // Change() refuses while the network is read or trained; SetScaling's own refusals then come in
  // the model's words.
  handle.Change().SetScaling(std::move(scaling));
}

// Takes self as a py::object so that it can return that same object: net.scale_to(x, d) returns
// net itself, not a new handle. The arrays are checked for shape and finite values before
// Change()'s thread check.
py::object ScaleTo(const py::object& self, const FloatArray& inputs, const FloatArray& desired) {
  NetworkHandle& handle = self.cast<NetworkHandle&>();
  const DataSet data = FiniteDataSetOf(inputs, desired);
  Network& net = handle.Change();
  // The scaling is derived from the network's output layer and the data, then set; the weights are
  // not touched.
  net.SetScaling(ScalingFromData(net, data));
  return self;
}

}  // namespace

void BindScaling(py::module_& module, py::class_<NetworkHandle>& network) {
  // __eq__ compares through Scaling's ==; with py::is_operator, comparing with something that is
  // not a Scaling returns NotImplemented, so Python falls back instead of raising.
  py::class_<Scaling>(module, "Scaling", kScalingDoc)
      .def(py::init(&MakeScaling), py::kw_only(), py::arg("input_scale") = py::none(),
           py::arg("input_offset") = py::none(), py::arg("output_scale") = py::none(),
           py::arg("output_offset") = py::none(),
           "Scaling of these arrays, each None (none on that side) or 1-D.")
      .def_property_readonly(
          "input_scale", [](const Scaling& s) { return ReadOnlyArray(s.inputScale); },
          "What each input is multiplied by.")
      .def_property_readonly(
          "input_offset", [](const Scaling& s) { return ReadOnlyArray(s.inputOffset); },
          "What is added to each input after its scale.")
      .def_property_readonly(
          "output_scale", [](const Scaling& s) { return ReadOnlyArray(s.outputScale); },
          "What each output of the network is divided by, after its offset.")
      .def_property_readonly(
          "output_offset", [](const Scaling& s) { return ReadOnlyArray(s.outputOffset); },
          "What is taken from each output of the network first.")
      .def("__eq__", [](const Scaling& a, const Scaling& b) { return a == b; }, py::is_operator())
      .def("__repr__", &Repr);
  network.def_property("scaling", &NetworkScaling, &SetNetworkScaling, kNetworkScalingDoc);
  network.def("scale_to", &ScaleTo, py::arg("inputs"), py::arg("desired"), kScaleToDoc);
}

}  // namespace talvo::python
