// The block kernel's loops, stamped out once per instruction set by
// layer_kernel.cpp (plain) and layer_kernel_fma.cpp (AVX2 and FMA), each in
// a namespace of its own, from the same code: the two give the same bits,
// std::fma being exact either way. Included inside that namespace, after
// model/network/activation_functions.h and layer_kernel_isas.h.

namespace {

// Inputs transposed into a tile at a time: kTileInputs inputs of every row.
constexpr int kTileInputs = 64;

struct Tile {
  alignas(64) float x[kTileInputs][kBlockRows];
};

// Copies inputs [first, first + count) of `rows` rows into the tile, input
// by input, the rows beyond `rows` zero.
void FillTile(Tile& tile, const float* x, std::size_t xStride, int rows, int32_t first, int count) {
  for (int k = 0; k < count; ++k) {
    for (int r = 0; r < kBlockRows; ++r) {
      tile.x[k][r] =
          r < rows ? x[static_cast<std::size_t>(r) * xStride + static_cast<std::size_t>(first + k)]
                   : 0.0f;
    }
  }
}

// Neurons whose chains run together over a tile: their sums are
// independent, so the processor overlaps their fused multiply-adds.
constexpr int kGroup = 4;

// Continues the chains of `G` neurons, neuron g's weights from w[g], over the
// tile's `count` inputs, one chain a row: acc[g][r] = fma(w[g][k], x_r[k],
// acc[g][r]) for k ascending.
template <int G>
void ChainTile(const Tile& tile, const float* const (&w)[G], int count,
               float (&acc)[G][kBlockRows]) {
  for (int k = 0; k < count; ++k) {
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
      const float wk = w[g][k];
      for (int r = 0; r < kBlockRows; ++r) acc[g][r] = std::fma(wk, tile.x[k][r], acc[g][r]);
    }
  }
}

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

// Neurons j .. j + G - 1 over the tile of inputs [first, first + count):
// their chains start at 0 on the first tile and continue from t after.
template <int G>
void ChainNeurons(const LayerView& layer, const Tile& tile, int32_t j, int32_t first, int count,
                  int rows, float* t, std::size_t tStride) {
  const std::size_t perNeuron = static_cast<std::size_t>(layer.inputs) + 1;
  const float* w[G];
  float acc[G][kBlockRows];
  for (int g = 0; g < G; ++g) {
    w[g] = layer.weights + static_cast<std::size_t>(j + g) * perNeuron + first;
    for (int r = 0; r < kBlockRows; ++r) {
      acc[g][r] = first == 0 || r >= rows ? 0.0f : t[At(r, tStride, j + g)];
    }
  }
  ChainTile<G>(tile, w, count, acc);
  for (int g = 0; g < G; ++g) {
    for (int r = 0; r < rows; ++r) t[At(r, tStride, j + g)] = acc[g][r];
  }
}

}  // namespace

void LayerSums(const LayerView& layer, const float* x, std::size_t xStride, int rows, float* t,
               std::size_t tStride) {
  const int32_t n = layer.inputs;
  const std::size_t perNeuron = static_cast<std::size_t>(n) + 1;
  Tile tile;
  // t holds each chain between tiles; stored and reloaded floats are exact.
  for (int32_t first = 0; first < n; first += kTileInputs) {
    const int count = n - first < kTileInputs ? static_cast<int>(n - first) : kTileInputs;
    FillTile(tile, x, xStride, rows, first, count);
    int32_t j = 0;
    for (; j + kGroup <= layer.neurons; j += kGroup) {
      ChainNeurons<kGroup>(layer, tile, j, first, count, rows, t, tStride);
    }
    for (; j < layer.neurons; ++j) ChainNeurons<1>(layer, tile, j, first, count, rows, t, tStride);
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
