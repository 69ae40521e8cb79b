// The layer kernel's loops, stamped out once per instruction set by
// layer_kernel.cpp (plain, or NEON on AArch64), layer_kernel_fma.cpp (AVX2
// and FMA) and layer_kernel_avx512.cpp, each in a namespace of its own,
// from the same code: every build gives the same bits, a fused
// multiply-add being exact whichever instruction does it. Included inside
// that namespace, after model/network/activation_functions.h,
// layer_kernel_isas.h and the build's product (fma_product-inl.h), with
// kIsa naming the build.

namespace {

inline std::size_t At(int r, std::size_t stride, int32_t j) {
  return static_cast<std::size_t>(r) * stride + static_cast<std::size_t>(j);
}

template <class F>
void Apply(F f, int32_t neurons, const float* t, std::size_t tStride, int rows, float* y,
           std::size_t yStride) {
  const auto width = static_cast<std::size_t>(neurons);
  if (tStride == width && yStride == width) {
    // Rows back to back: one loop over them all, long enough to vectorise
    // however few the neurons.
    for (std::size_t i = 0; i < width * static_cast<std::size_t>(rows); ++i) y[i] = f(t[i]);
    return;
  }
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

// Neurons whose chains one row runs side by side.
constexpr int kRowGroup = 8;

// The sums of one row, straight from the layer's weights: a row fills no
// lanes of rows, so G neurons' chains run side by side instead, each over
// the row's inputs in ascending order, then its bias and steepness.
template <int G>
void RowNeurons(const LayerView& layer, const float* x, int32_t j, float* t) {
  const std::size_t perNeuron = static_cast<std::size_t>(layer.inputs) + 1;
  const float* w = layer.weights + static_cast<std::size_t>(j) * perNeuron;
  float acc[G];
  for (int g = 0; g < G; ++g) acc[g] = 0.0f;
  for (int32_t k = 0; k < layer.inputs; ++k) {
    const float xk = x[k];
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) acc[g] = std::fma(w[g * perNeuron + k], xk, acc[g]);
  }
  for (int g = 0; g < G; ++g) {
    t[j + g] = layer.steepness * (acc[g] - w[g * perNeuron + layer.inputs]);
  }
}

void RowSums(const LayerView& layer, const float* x, float* t) {
  int32_t j = 0;
  for (; j + kRowGroup <= layer.neurons; j += kRowGroup) RowNeurons<kRowGroup>(layer, x, j, t);
  for (; j < layer.neurons; ++j) RowNeurons<1>(layer, x, j, t);
}

void Activate(const LayerView& layer, const float* t, std::size_t tStride, int rows, float* y,
              std::size_t yStride) {
  const int32_t n = layer.neurons;
  switch (layer.activation) {
    case Activation::kLogistic: return Apply(Logistic, n, t, tStride, rows, y, yStride);
    case Activation::kTanh: return Apply(Tanh, n, t, tStride, rows, y, yStride);
    case Activation::kLinear:
      return Apply([](float v) { return v; }, n, t, tStride, rows, y, yStride);
    case Activation::kLinearPiece: return Apply(LinearPiece, n, t, tStride, rows, y, yStride);
    case Activation::kLinearPieceSymmetric:
      return Apply(LinearPieceSymmetric, n, t, tStride, rows, y, yStride);
    case Activation::kRelu: return Apply(Relu, n, t, tStride, rows, y, yStride);
    case Activation::kLeakyRelu: return Apply(LeakyRelu, n, t, tStride, rows, y, yStride);
    case Activation::kStepwise: return Apply(Stepwise, n, t, tStride, rows, y, yStride);
    case Activation::kStepwiseSymmetric:
      return Apply(StepwiseSymmetric, n, t, tStride, rows, y, yStride);
    case Activation::kSoftmax:
      for (int r = 0; r < rows; ++r) SoftmaxRow(t + At(r, tStride, 0), n, y + At(r, yStride, 0));
      return;
  }
}

inline float LogisticSlope(float y) { return y * (1.0f - y); }
inline float TanhSlope(float y) { return std::fma(-y, y, 1.0f); }

// A stepwise piece's output held to its end points' values: beyond them the
// smooth function's slope at the end point stands, not 0.
inline float EndClamped(const Steps& steps, float y) {
  return y < steps.value[0] ? steps.value[0] : (y > steps.value[5] ? steps.value[5] : y);
}

// delta_j = steepness * (f'(t_j, y_j) * g_j) over n values: one loop an
// activation, so that it vectorises.
template <class D>
void BackwardOf(D slope, float steepness, std::size_t n, const float* t, const float* y,
                const float* g, float* delta) {
  for (std::size_t j = 0; j < n; ++j) delta[j] = steepness * (slope(t[j], y[j]) * g[j]);
}

// softmax's Jacobian times g: delta_i = steepness * (y_i * (g_i - sum_k y_k g_k)).
void SoftmaxBackward(const LayerView& layer, const float* y, const float* g, float* delta) {
  float dot = 0.0f;
  for (int32_t k = 0; k < layer.neurons; ++k) dot = std::fma(y[k], g[k], dot);
  for (int32_t i = 0; i < layer.neurons; ++i) {
    delta[i] = layer.steepness * (y[i] * (g[i] - dot));
  }
}

// f'(t) as training uses it, from t and the output y, for every row at
// once but softmax's.
void Backward(const LayerView& layer, const float* t, const float* y, const float* g,
              float* delta, int rows) {
  const auto values = static_cast<std::size_t>(layer.neurons) * static_cast<std::size_t>(rows);
  const auto run = [&](auto slope) { BackwardOf(slope, layer.steepness, values, t, y, g, delta); };
  switch (layer.activation) {
    case Activation::kLogistic: return run([](float, float v) { return LogisticSlope(v); });
    case Activation::kTanh: return run([](float, float v) { return TanhSlope(v); });
    case Activation::kStepwise:
      return run([](float, float v) { return LogisticSlope(EndClamped(kStepwiseSteps, v)); });
    case Activation::kStepwiseSymmetric:
      return run(
          [](float, float v) { return TanhSlope(EndClamped(kStepwiseSymmetricSteps, v)); });
    case Activation::kLinear: return run([](float, float) { return 1.0f; });
    case Activation::kLinearPiece:
      return run([](float u, float) { return u > 0.0f && u < 1.0f ? 1.0f : 0.0f; });
    case Activation::kLinearPieceSymmetric:
      return run([](float u, float) { return u > -1.0f && u < 1.0f ? 1.0f : 0.0f; });
    case Activation::kRelu: return run([](float u, float) { return u > 0.0f ? 1.0f : 0.0f; });
    case Activation::kLeakyRelu:
      return run([](float u, float) { return u > 0.0f ? 1.0f : kLeakySlope; });
    case Activation::kSoftmax:
      for (int r = 0; r < rows; ++r) {
        const std::size_t at = At(r, static_cast<std::size_t>(layer.neurons), 0);
        SoftmaxBackward(layer, y + at, g + at, delta + at);
      }
      return;
  }
}

// A loop the build's vectors run at their full width.
void AddTo(float* __restrict total, const float* __restrict values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) total[i] = total[i] + values[i];
}

}  // namespace

extern const Arithmetic kArithmetic;
const Arithmetic kArithmetic{kIsa,       PackedFloats, Pack,     Chains,   BiasedSums,
                             RowSums,    Activate,     Backward, AddTo};
