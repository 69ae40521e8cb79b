#ifndef TALVO_PYTHON_ARRAYS_H
#define TALVO_PYTHON_ARRAYS_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <vector>

#include "talvo/data_set.h"

// NumPy arrays to and from the model's row-major float arrays.
namespace talvo::python {

namespace py = pybind11;

// A C-contiguous float32 array. As an argument type, pybind11 has NumPy
// hand over such an array as it is, nothing copied, and convert anything
// else NumPy casts to float32 (other dtypes and layouts, lists), raising
// TypeError for what it cannot.
using FloatArray = py::array_t<float, py::array::c_style | py::array::forcecast>;

// `array` ready for the model, which reads floats through a float pointer:
// the very array, or an aligned copy of one at an odd byte offset.
FloatArray Aligned(FloatArray array);

// Rows and columns of a 1-D array (one row) or a 2-D array of rows;
// ValueError naming `what` for any other number of dimensions.
struct RowShape {
  std::size_t rows;
  std::size_t columns;
};
RowShape RowShapeOf(const FloatArray& array, const char* what);

// ValueError naming the first of `values` (row-major, `shape`) that is NaN
// or infinite, as NumPy indexes the array `what` of `dimensions` (1 or 2)
// that holds them: "inputs[2, 1] is not finite: nan". Data files hold no
// such value, and no network trains or evaluates on one.
void RequireFinite(const float* values, RowShape shape, int dimensions, const char* what);

// `inputs` and `desired`, 2-D arrays of as many rows, as a data set;
// ValueError naming them otherwise.
DataSet DataSetOf(const FloatArray& inputs, const FloatArray& desired);

// DataSetOf, refusing a NaN or an infinity as the data files do, naming it
// as RequireFinite does.
DataSet FiniteDataSetOf(const FloatArray& inputs, const FloatArray& desired);

// A float32 array of `shape` that owns `values` (moved in, not copied).
py::array_t<float> ArrayOwning(std::vector<float>&& values, std::vector<py::ssize_t> shape);

}  // namespace talvo::python

#endif
