// The portable kernel: plain loops that compilers vectorise across the rows
// of a block, every sum still its own chain of fused multiply-adds over the
// inputs in ascending order.
#include "model/network/layer_kernel.h"

#include <cmath>
#include <cstddef>

#include "model/network/activation_functions.h"

namespace talvo::network {
namespace {

// Inputs transposed into a tile at a time: kTileInputs inputs of every row.
constexpr int kTileInputs = 64;

struct Tile {
  alignas(64) float x[kTileInputs][kBlockRows];
};

// Copies inputs [first, first + count) of `rows` rows into the tile, input
// by input, the rows beyond `rows` zero.
void FillTile(Tile& tile, const float* x, std::size_t xStride, int rows, int32_t first,
              int count) {
  for (int k = 0; k < count; ++k) {
    for (int r = 0; r < kBlockRows; ++r) {
      tile.x[k][r] = r < rows ? x[static_cast<std::size_t>(r) * xStride +
                                  static_cast<std::size_t>(first + k)]
                              : 0.0f;
    }
  }
}

// Continues neuron `w`'s chains over the tile's `count` inputs, one chain a
// row: acc[r] = fma(w[k], x_r[k], acc[r]) for k ascending.
void ChainTile(const Tile& tile, const float* w, int count, float (&acc)[kBlockRows]) {
  for (int k = 0; k < count; ++k) {
    const float wk = w[k];
    for (int r = 0; r < kBlockRows; ++r) acc[r] = std::fma(wk, tile.x[k][r], acc[r]);
  }
}

std::size_t At(int r, std::size_t stride, int32_t j) {
  return static_cast<std::size_t>(r) * stride + static_cast<std::size_t>(j);
}

template <class F>
void Apply(F f, int32_t neurons, const float* t, std::size_t tStride, int rows, float* y,
           std::size_t yStride) {
  for (int r = 0; r < rows; ++r) {
    for (int32_t j = 0; j < neurons; ++j) y[At(r, yStride, j)] = f(t[At(r, tStride, j)]);
  }
}

// softmax over one row of n values; y may be t.
void SoftmaxRow(const float* t, int32_t n, float* y) {
  float c = t[0];
  for (int32_t k = 1; k < n; ++k) c = t[k] > c ? t[k] : c;
  float sum = 0.0f;
  for (int32_t k = 0; k < n; ++k) {
    y[k] = E(t[k] - c);
    sum = sum + y[k];
  }
  for (int32_t k = 0; k < n; ++k) y[k] = y[k] / sum;
}

// f'(t) as training uses it, from t and the output y.
float Derivative(Activation activation, float t, float y) {
  switch (activation) {
    case Activation::kLogistic:
    case Activation::kStepwise:
      return y * (1.0f - y);
    case Activation::kTanh:
    case Activation::kStepwiseSymmetric:
      return std::fma(-y, y, 1.0f);
    case Activation::kLinear:
      return 1.0f;
    case Activation::kLinearPiece:
      return t > 0.0f && t < 1.0f ? 1.0f : 0.0f;
    case Activation::kLinearPieceSymmetric:
      return t > -1.0f && t < 1.0f ? 1.0f : 0.0f;
    case Activation::kRelu:
      return t > 0.0f ? 1.0f : 0.0f;
    case Activation::kLeakyRelu:
      return t > 0.0f ? 1.0f : kLeakySlope;
    case Activation::kSoftmax:
      break;
  }
  return 0.0f;
}

// softmax's Jacobian times g: delta_i = steepness * (y_i * (g_i - sum_k y_k g_k)).
void SoftmaxBackward(const LayerView& layer, const float* y, const float* g, float* delta) {
  float dot = 0.0f;
  for (int32_t k = 0; k < layer.neurons; ++k) dot = std::fma(y[k], g[k], dot);
  for (int32_t i = 0; i < layer.neurons; ++i) {
    delta[i] = layer.steepness * (y[i] * (g[i] - dot));
  }
}

void MapScaled(const std::vector<float>& scale, const std::vector<float>& offset, int32_t count,
               float* v, std::size_t stride, int rows) {
  if (scale.empty()) return;
  for (int r = 0; r < rows; ++r) {
    for (int32_t i = 0; i < count; ++i) {
      float& value = v[At(r, stride, i)];
      value = std::fma(value, scale[static_cast<std::size_t>(i)],
                       offset[static_cast<std::size_t>(i)]);
    }
  }
}

}  // namespace

LayerView ViewOf(const Network& net, int32_t layer) {
  const Layer& l = net.Layers()[static_cast<std::size_t>(layer)];
  return {net.InputsOf(layer), l.width, l.activation, l.steepness,
          net.Weights().data() + net.WeightStart(layer)};
}

void LayerSums(const LayerView& layer, const float* x, std::size_t xStride, int rows, float* t,
               std::size_t tStride) {
  const int32_t n = layer.inputs;
  const std::size_t perNeuron = static_cast<std::size_t>(n) + 1;
  Tile tile;
  // t holds each chain between tiles; stored and reloaded floats are exact.
  for (int32_t first = 0; first < n; first += kTileInputs) {
    const int count = n - first < kTileInputs ? static_cast<int>(n - first) : kTileInputs;
    FillTile(tile, x, xStride, rows, first, count);
    for (int32_t j = 0; j < layer.neurons; ++j) {
      float acc[kBlockRows];
      for (int r = 0; r < kBlockRows; ++r) acc[r] = first == 0 || r >= rows ? 0.0f : t[At(r, tStride, j)];
      ChainTile(tile, layer.weights + static_cast<std::size_t>(j) * perNeuron + first, count, acc);
      for (int r = 0; r < rows; ++r) t[At(r, tStride, j)] = acc[r];
    }
  }
  for (int32_t j = 0; j < layer.neurons; ++j) {
    const float bias = layer.weights[static_cast<std::size_t>(j) * perNeuron + n];
    for (int r = 0; r < rows; ++r) {
      const float s = n == 0 ? 0.0f : t[At(r, tStride, j)];
      t[At(r, tStride, j)] = layer.steepness * (s - bias);
    }
  }
}

void Activate(const LayerView& layer, const float* t, std::size_t tStride, int rows, float* y,
              std::size_t yStride) {
  const int32_t n = layer.neurons;
  switch (layer.activation) {
    case Activation::kLogistic:
      return Apply(Logistic, n, t, tStride, rows, y, yStride);
    case Activation::kTanh:
      return Apply(Tanh, n, t, tStride, rows, y, yStride);
    case Activation::kLinear:
      return Apply([](float v) { return v; }, n, t, tStride, rows, y, yStride);
    case Activation::kLinearPiece:
      return Apply(LinearPiece, n, t, tStride, rows, y, yStride);
    case Activation::kLinearPieceSymmetric:
      return Apply(LinearPieceSymmetric, n, t, tStride, rows, y, yStride);
    case Activation::kRelu:
      return Apply(Relu, n, t, tStride, rows, y, yStride);
    case Activation::kLeakyRelu:
      return Apply(LeakyRelu, n, t, tStride, rows, y, yStride);
    case Activation::kStepwise:
      return Apply(Stepwise, n, t, tStride, rows, y, yStride);
    case Activation::kStepwiseSymmetric:
      return Apply(StepwiseSymmetric, n, t, tStride, rows, y, yStride);
    case Activation::kSoftmax:
      for (int r = 0; r < rows; ++r) SoftmaxRow(t + At(r, tStride, 0), n, y + At(r, yStride, 0));
      return;
  }
}

void Backward(const LayerView& layer, const float* t, const float* y, const float* g,
              float* delta) {
  if (layer.activation == Activation::kSoftmax) return SoftmaxBackward(layer, y, g, delta);
  for (int32_t j = 0; j < layer.neurons; ++j) {
    delta[j] = layer.steepness * (Derivative(layer.activation, t[j], y[j]) * g[j]);
  }
}

void ScaleInputs(const Scaling& scaling, int32_t inputs, float* x, std::size_t stride, int rows) {
  MapScaled(scaling.inputScale, scaling.inputOffset, inputs, x, stride, rows);
}

void DescaleOutputs(const Scaling& scaling, int32_t outputs, float* y, std::size_t stride,
                    int rows) {
  if (scaling.outputScale.empty()) return;
  for (int r = 0; r < rows; ++r) {
    for (int32_t j = 0; j < outputs; ++j) {
      float& value = y[At(r, stride, j)];
      const auto i = static_cast<std::size_t>(j);
      value = (value - scaling.outputOffset[i]) / scaling.outputScale[i];
    }
  }
}

void ScaleDesired(const Scaling& scaling, int32_t outputs, float* d, std::size_t stride,
                  int rows) {
  MapScaled(scaling.outputScale, scaling.outputOffset, outputs, d, stride, rows);
}

}  // namespace talvo::network
