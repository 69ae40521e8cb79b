#ifndef TALVO_PYTHON_NETWORK_ARGUMENTS_H
#define TALVO_PYTHON_NETWORK_ARGUMENTS_H

#include <pybind11/pybind11.h>

#include <cstdint>
#include <vector>

#include "talvo/activation.h"

// The arguments that make a talvo.Network, from Python's objects to the
// model's types. Each raises TypeError for a value of the wrong type and
// ValueError for one no network takes, naming the argument; what the model
// itself refuses (a negative width, no layers) is left to its own message.
namespace talvo::python {

namespace py = pybind11;

// An int as the model's int32_t, Python's int being unbounded: TypeError
// for what is not an int (a bool neither), ValueError above the largest
// and, unless `negativeUnbounded` (then the least), below the least. The
// model refuses a negative or zero width in its own words, with the value.
int32_t WidthOf(const py::handle& value, const char* name, bool negativeUnbounded);

// A size of the four-size form: WidthOf, -1 for every negative value, which
// the model refuses in words that do not give it.
int32_t SizeOf(const py::handle& value, const char* name);

// `layers=`: a sequence of ints (a list, a tuple, a NumPy array), the
// inputs' count first, then each layer's width.
std::vector<int32_t> WidthsOf(const py::handle& layers);

// `hidden_activation=` or `output_activation=`: one of the names the
// model's table offers for that kind of layer.
Activation ActivationOf(const py::handle& name, bool outputLayer);

// `seed=`: an int from 0 to 2^64 - 1.
uint64_t SeedOf(const py::handle& seed);

}  // namespace talvo::python

#endif
