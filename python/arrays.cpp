#include "python/arrays.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace talvo::python {

namespace {

bool AlignedForFloat(const void* data) {
  return reinterpret_cast<std::uintptr_t>(data) % alignof(float) == 0;
}

// A column count as the model's int32_t count; ValueError beyond it.
int32_t CountOf(std::size_t columns, const char* what) {
  if (columns > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
    throw std::invalid_argument(std::string(what) + " has too many columns");
  }
  return static_cast<int32_t>(columns);
}

// The rows of a 2-D array of rows; ValueError naming `what` otherwise.
RowShape RowsOf(const FloatArray& array, const char* what) {
  if (array.ndim() != 2) {
    throw std::invalid_argument(std::string(what) + " must be a 2-D array of rows, not " +
                                std::to_string(array.ndim()) + "-D");
  }
  return {static_cast<std::size_t>(array.shape(0)), static_cast<std::size_t>(array.shape(1))};
}

// 1 for a NaN or an infinity (every exponent bit set), else 0.
uint32_t NonFinite(const float* value) {
  constexpr uint32_t kExponent = 0x7f800000u;
  uint32_t bits;
  std::memcpy(&bits, value, sizeof bits);
  return (bits & kExponent) == kExponent ? 1u : 0u;
}

// The index of the first value of `values` that is not finite, or `count`.
// Looked for a block at a time, with no early exit inside a block, so that
// the compiler vectorizes the look at arrays that hold none (some 10 GB a
// second on the build machine: about a tenth of an evaluation of 2-3-1).
std::size_t FirstNonFinite(const float* values, std::size_t count) {
  constexpr std::size_t kBlock = 4096;
  for (std::size_t start = 0; start < count; start += kBlock) {
    const std::size_t end = std::min(count, start + kBlock);
    uint32_t found = 0;
    for (std::size_t i = start; i < end; ++i) found |= NonFinite(values + i);
    if (found == 0) continue;
    for (std::size_t i = start;; ++i) {
      if (NonFinite(values + i) != 0) return i;
    }
  }
  return count;
}

std::string FloatRepr(float value) {
  if (std::isnan(value)) return "nan";
  return value < 0 ? "-inf" : "inf";
}

}  // namespace

void RequireFinite(const float* values, RowShape shape, int dimensions, const char* what) {
  const std::size_t count = shape.rows * shape.columns;
  const std::size_t i = FirstNonFinite(values, count);
  if (i == count) return;
  const std::string index = dimensions == 1 ? std::to_string(i)
                                            : std::to_string(i / shape.columns) + ", " +
                                                  std::to_string(i % shape.columns);
  throw std::invalid_argument(std::string(what) + "[" + index + "] is not finite: " +
                              FloatRepr(values[i]));
}

FloatArray Aligned(FloatArray array) {
  if (AlignedForFloat(array.data())) return array;
  // A float32 view at an odd byte offset (np.frombuffer, structured
  // arrays): copied.
  FloatArray aligned(std::vector<py::ssize_t>(array.shape(), array.shape() + array.ndim()));
  std::memcpy(aligned.mutable_data(), array.data(), static_cast<std::size_t>(array.nbytes()));
  return aligned;
}

RowShape RowShapeOf(const FloatArray& array, const char* what) {
  if (array.ndim() == 1) return {1, static_cast<std::size_t>(array.shape(0))};
  if (array.ndim() == 2) {
    return {static_cast<std::size_t>(array.shape(0)), static_cast<std::size_t>(array.shape(1))};
  }
  throw std::invalid_argument(std::string(what) + " must be a 1-D row or a 2-D array of rows, not " +
                              std::to_string(array.ndim()) + "-D");
}

DataSet DataSetOf(const FloatArray& inputs, const FloatArray& desired) {
  const FloatArray in = Aligned(inputs);
  const FloatArray out = Aligned(desired);
  const RowShape inShape = RowsOf(in, "inputs");
  const RowShape outShape = RowsOf(out, "desired");
  if (inShape.rows != outShape.rows) {
    throw std::invalid_argument("inputs has " + std::to_string(inShape.rows) +
                                " rows and desired " + std::to_string(outShape.rows));
  }
  DataSet data;
  data.inputCount = CountOf(inShape.columns, "inputs");
  data.outputCount = CountOf(outShape.columns, "desired");
  data.rowCount = inShape.rows;
  data.inputs.assign(in.data(), in.data() + in.size());
  data.outputs.assign(out.data(), out.data() + out.size());
  return data;
}

DataSet FiniteDataSetOf(const FloatArray& inputs, const FloatArray& desired) {
  DataSet data = DataSetOf(inputs, desired);
  const auto columns = [](int32_t count) { return static_cast<std::size_t>(count); };
  RequireFinite(data.inputs.data(), {data.rowCount, columns(data.inputCount)}, 2, "inputs");
  RequireFinite(data.outputs.data(), {data.rowCount, columns(data.outputCount)}, 2, "desired");
  return data;
}

py::array_t<float> ArrayOwning(std::vector<float>&& values, std::vector<py::ssize_t> shape) {
  auto* owned = new std::vector<float>(std::move(values));
  const py::capsule owner(owned, [](void* p) { delete static_cast<std::vector<float>*>(p); });
  return py::array_t<float>(std::move(shape), owned->data(), owner);
}

}  // namespace talvo::python
