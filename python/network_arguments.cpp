/*
 * Converts the Python arguments of talvo.Network's constructors into the model's types: widths and
 * sizes to int32_t, a layers sequence to a vector of widths, an activation name to its table
 * entry's Activation, and a seed to uint64_t. Every whole-number argument passes through IsWhole
 * and IndexOf, so ints and objects with __index__ such as NumPy integers are taken, while bools
 * and floats get TypeError. Range problems are thrown as std::invalid_argument, which pybind11
 * turns into ValueError.
 */
#include "python/network_arguments.h"

#include <limits>
#include <stdexcept>
#include <string>

namespace talvo::python {

namespace {

// The C-level type name used in the messages, e.g. 'float' for 1.5.
std::string TypeName(const py::handle& value) { return Py_TYPE(value.ptr())->tp_name; }

bool IsWhole(const py::handle& value) {
  // bool is an int subclass with __index__, so it is excluded by hand: True as a width or a seed
  // is a TypeError rather than 1.
  return !PyBool_Check(value.ptr()) && PyIndex_Check(value.ptr());
}

// `value`, which PyIndex_Check accepts, as Python's int.
py::int_ IndexOf(const py::handle& value) {
  // PyNumber_Index returns a new reference, which reinterpret_steal takes over; on failure the
  // Python error is already set and is rethrown as it is.
  PyObject* index = PyNumber_Index(value.ptr());
  if (index == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::int_>(index);
}

// The table's entry of the activation called `name`, if it has one.
const ActivationInfo* Named(const std::string& name) {
  for (const ActivationInfo& info : Activations()) {
    // Linear search over the model's table; the first entry with exactly this name wins.
    if (name == info.name) return &info;
  }
  return nullptr;
}

}  // namespace

int32_t SizeOf(const py::handle& value, const char* name) {
  const int32_t size = WidthOf(value, name, true);
  // Every negative collapses to -1, and a value below int32_t's range first becomes its least, so
  // -5 and -10**30 both give -1.
  return size < 0 ? -1 : size;
}

int32_t WidthOf(const py::handle& value, const char* name, bool negativeUnbounded) {
  if (!IsWhole(value)) {
    throw py::type_error(std::string(name) + " must be an int, not " + TypeName(value));
  }
  int overflow = 0;
  // overflow becomes +1 or -1 when the int does not fit a long long; the result is then -1 with no
  // error set, so only a real failure leaves PyErr_Occurred.
  const long long size = PyLong_AsLongLongAndOverflow(IndexOf(value).ptr(), &overflow);
  if (size == -1 && PyErr_Occurred()) throw py::error_already_set();
  using Limits = std::numeric_limits<int32_t>;
  // For example, 2**31 gives size 2147483648, above the maximum, and 2**70 sets overflow to 1;
  // both raise 'width must be at most 2147483647'.
  if (overflow > 0 || size > Limits::max()) {
    throw std::invalid_argument(std::string(name) + " must be at most " +
                                std::to_string(Limits::max()));
  }
  if (overflow < 0 || size < Limits::min()) {
    if (negativeUnbounded) return Limits::min();
    throw std::invalid_argument(std::string(name) + " must be at least " +
                                std::to_string(Limits::min()));
  }
  return static_cast<int32_t>(size);
}

std::vector<int32_t> WidthsOf(const py::handle& layers) {
  // A str is a sequence too, of one-letter strs: refused as a whole.
  if (py::isinstance<py::str>(layers) || py::isinstance<py::bytes>(layers) ||
      !PySequence_Check(layers.ptr())) {
    throw py::type_error("layers must be a sequence of ints, not " + TypeName(layers));
  }
  const py::sequence sequence = py::reinterpret_borrow<py::sequence>(layers);
  std::vector<int32_t> widths;
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    const std::string name = "layers[" + std::to_string(i) + "]";
    // false here: a value below int32_t's range is a ValueError, while a negative within range is
    // passed on to the model.
    widths.push_back(WidthOf(sequence[i], name.c_str(), false));
  }
  return widths;
}

Activation ActivationOf(const py::handle& name, bool outputLayer) {
  const char* keyword = outputLayer ? "output_activation" : "hidden_activation";
  if (!py::isinstance<py::str>(name)) {
    throw py::type_error(std::string(keyword) + " must be a str, not " + TypeName(name));
  }
  const std::string text = name.cast<std::string>();
  const ActivationInfo* info = Named(text);
  // A known name not offered for this kind of layer gets the same message as an unknown one,
  // listing the names offered for that kind.
  if (info == nullptr || !(outputLayer ? info->offeredOutput : info->offeredHidden)) {
    throw std::invalid_argument(std::string(keyword) + " must be " +
                                std::string(OfferedActivationsText(outputLayer)) + ", not " +
                                py::repr(name).cast<std::string>());
  }
  return info->activation;
}

uint64_t SeedOf(const py::handle& seed) {
  if (!IsWhole(seed)) throw py::type_error("seed must be an int, not " + TypeName(seed));
  const py::int_ value = IndexOf(seed);
  const unsigned long long bits = PyLong_AsUnsignedLongLong(value.ptr());
  // A negative value or one above 2^64 - 1 returns (unsigned long long)-1 with an error set. That
  // error is cleared and replaced, so -1 and 2**64 raise the same ValueError. Exactly 2^64 - 1
  // returns the same bits with no error and passes.
  if (bits == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
    PyErr_Clear();
    throw std::invalid_argument("seed must be from 0 to " +
                                std::to_string(std::numeric_limits<uint64_t>::max()));
  }
  return bits;
}

}  // namespace talvo::python
