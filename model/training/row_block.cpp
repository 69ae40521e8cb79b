#include "model/training/row_block.h"

#include <algorithm>
#include <cmath>

#include "model/network/layer_kernel_isas.h"
#include "model/product/fma_product.h"
#include "model/training/fma_clones.h"

namespace talvo::training {
namespace {

// v[i] = fma(d, x[i], 0) for i in 0 .. n - 1.
TALVO_FMA_CLONES void Scaled(float* __restrict v, float d, const float* __restrict x, int32_t n) {
  for (int32_t i = 0; i < n; ++i) v[i] = std::fma(d, x[i], 0.0f);
}

// g[j] = fma(w[j], d, g[j]) for j in 0 .. n - 1: one term k of every g_j.
TALVO_FMA_CLONES void AddTerm(float* __restrict g, const float* __restrict w, float d,
                              int32_t n) {
  for (int32_t j = 0; j < n; ++j) g[j] = std::fma(w[j], d, g[j]);
}

// Rows narrower than this are copied column by column: a short row's copy
// would be a call to memmove each.
constexpr int32_t kNarrowCopy = 16;

// Row r of `rows` rows of `width` values, from row(r) to dst + r * dstStride.
template <class Row>
void CopyRows(Row row, int32_t width, int rows, float* dst, std::size_t dstStride) {
  if (width >= kNarrowCopy) {
    for (int r = 0; r < rows; ++r) std::copy(row(r), row(r) + width, dst + r * dstStride);
    return;
  }
  for (int32_t j = 0; j < width; ++j) {
    for (int r = 0; r < rows; ++r) dst[r * dstStride + static_cast<std::size_t>(j)] = row(r)[j];
  }
}

}  // namespace

RowBlock::RowBlock(const Network& network)
    : net(network), arithmetic(network::ActiveArithmetic()) {
  const int32_t layers = static_cast<int32_t>(net.Layers().size());
  int32_t widest = 0;
  for (int32_t l = 0; l < layers; ++l) {
    views.push_back(network::ViewOf(net, l));
    widest = std::max(widest, views.back().neurons);
  }
  packed.resize(static_cast<std::size_t>(layers));
  x.resize(static_cast<std::size_t>(layers) + 1);
  for (int32_t l = 0; l <= layers; ++l) {
    x[l].assign(Offset(kBlockRows, Width(l) + 1), 0.0f);
    for (int r = 0; r < kBlockRows; ++r) X(l, r)[Width(l)] = -1.0f;
  }
  for (const network::LayerView& view : views) {
    t.emplace_back(Offset(kBlockRows, view.neurons));
    y.emplace_back(Offset(kBlockRows, view.neurons));
    delta.emplace_back(Offset(kBlockRows, view.neurons));
  }
  for (int32_t l = 0; l + 1 < layers; ++l) {
    nextPacked.emplace_back(arithmetic.packedFloats(views[l + 1].neurons, views[l].neurons));
  }
  int32_t widestSlopes = 0;
  for (int32_t l = 0; l < layers; ++l) {
    widestSlopes = std::max(widestSlopes, views[l].inputs + 1);
  }
  packedB.resize(arithmetic.packedFloats(kBlockRows, widestSlopes));
  signal.resize(Offset(kBlockRows, widest));
  outputSignal.resize(Offset(kBlockRows, OutputCount()));
  outputs.resize(Offset(kBlockRows, OutputCount()));
  desiredScaled.resize(Offset(kBlockRows, OutputCount()));
  desiredGiven.resize(Offset(kBlockRows, OutputCount()));
  errors.resize(Offset(kBlockRows, OutputCount()));
  Repack();
}

void RowBlock::Repack() {
  for (int32_t l = 0; l < LayerCount(); ++l) {
    views[l] = network::ViewOf(net, l);
    packed[l].Pack(views[l]);
  }
  // B of layer l's signals: layer l + 1's weights without their bias
  // column, its neurons by layer l's.
  for (int32_t l = 0; l + 1 < LayerCount(); ++l) {
    const network::LayerView& next = views[l + 1];
    const int32_t n = views[l].neurons;
    arithmetic.pack(next.weights, static_cast<std::size_t>(n) + 1, 1, next.neurons, n,
                    nextPacked[static_cast<std::size_t>(l)].data());
  }
}

void RowBlock::Forward(const float* const* inputs, int rows) {
  count = rows;
  const int32_t n = net.InputCount();
  CopyRows([&](int r) { return inputs[r]; }, n, rows, X(0, 0), static_cast<std::size_t>(n) + 1);
  const std::size_t stride0 = static_cast<std::size_t>(n) + 1;
  network::ScaleInputs(net.GetScaling(), n, X(0, 0), stride0, rows);
  for (int32_t l = 0; l < LayerCount(); ++l) {
    // The weights may have changed since the last block of one row.
    views[l] = network::ViewOf(net, l);
    const network::LayerView& view = views[l];
    const auto xStride = static_cast<std::size_t>(view.inputs) + 1;
    const auto tStride = static_cast<std::size_t>(view.neurons);
    network::LayerSums(view, packed[l], X(l, 0), xStride, rows, t[l].data(), tStride);
    // Activated with the rows back to back, in one loop however few the
    // neurons, then set out as the next layer's inputs.
    network::Activate(view, t[l].data(), tStride, rows, y[l].data(), tStride);
    const float* yl = y[l].data();
    CopyRows([&](int r) { return yl + Offset(r, view.neurons); }, view.neurons, rows, X(l + 1, 0),
             tStride + 1);
  }
  const int32_t m = OutputCount();
  // The last layer's outputs, rows back to back already.
  std::copy(y.back().data(), y.back().data() + Offset(rows, m), outputs.data());
  network::DescaleOutputs(net.GetScaling(), m, outputs.data(), static_cast<std::size_t>(m), rows);
}

void RowBlock::SquaredErrorSignal(const float* const* desired, double* squares, Fault* faults) {
  const int32_t m = OutputCount();
  const auto stride = static_cast<std::size_t>(m);
  const std::size_t values = Offset(count, m);
  CopyRows([&](int r) { return desired[r]; }, m, count, desiredGiven.data(), stride);
  const float* dNet = desiredGiven.data();
  if (!net.GetScaling().outputScale.empty()) {
    std::copy(desiredGiven.data(), desiredGiven.data() + values, desiredScaled.data());
    network::ScaleDesired(net.GetScaling(), m, desiredScaled.data(), stride, count);
    dNet = desiredScaled.data();
  }
  // The block's errors and signals, rows back to back, in loops over all.
  const float* yNet = y.back().data();
  float* g = outputSignal.data();
  for (std::size_t i = 0; i < values; ++i) {
    errors[i] = desiredGiven[i] - outputs[i];
    g[i] = dNet[i] - yNet[i];
  }
  for (int r = 0; r < count; ++r) {
    const float* e = errors.data() + Offset(r, m);
    double sum = 0.0;
    for (int32_t j = 0; j < m; ++j) sum += static_cast<double>(e[j]) * static_cast<double>(e[j]);
    squares[r] = sum;
  }
  const auto n = static_cast<int32_t>(values);
  if (FirstNonFinite(errors.data(), n) < 0 && FirstNonFinite(g, n) < 0) return;
  for (int r = 0; r < count; ++r) {
    for (int32_t j = 0; j < m && !faults[r].found; ++j) {
      const std::size_t i = Offset(r, m) + static_cast<std::size_t>(j);
      if (NonFinite(errors[i]) || NonFinite(g[i])) {
        faults[r] = {true, LayerCount() - 1, j, -1, "error"};
      }
    }
  }
}

void RowBlock::HiddenSignals(int32_t l) {
  const network::LayerView& next = views[l + 1];
  const int32_t n = views[l].neurons;
  if (count > 1) {
    // signal = delta of the next layer times its weights without their
    // bias column, each g_j one chain over the next layer's neurons.
    const auto k = static_cast<std::size_t>(next.neurons);
    arithmetic.chains({count, n, next.neurons, delta[l + 1].data(), k, 1,
                       nextPacked[static_cast<std::size_t>(l)].data(), next.neurons,
                       signal.data(), static_cast<std::size_t>(n)},
                      false);
    return;
  }
  std::fill(signal.begin(), signal.begin() + static_cast<std::ptrdiff_t>(Offset(count, n)), 0.0f);
  // Each weight row of the next layer is read once for the whole block.
  for (int32_t k = 0; k < next.neurons; ++k) {
    const float* w = next.weights + Offset(k, n + 1);
    for (int r = 0; r < count; ++r) {
      const float d = delta[l + 1][Offset(r, next.neurons) + static_cast<std::size_t>(k)];
      AddTerm(signal.data() + Offset(r, n), w, d, n);
    }
  }
}

void RowBlock::Backward(Fault* faults) {
  const int32_t last = LayerCount() - 1;
  for (int32_t l = last; l >= 0; --l) {
    const int32_t n = views[l].neurons;
    if (l < last) HiddenSignals(l);
    const float* signals = l < last ? signal.data() : outputSignal.data();
    network::Backward(views[l], t[l].data(), y[l].data(), signals, delta[l].data(), count);
    if (FirstNonFinite(delta[l].data(), n * count) < 0) continue;
    for (int r = 0; r < count; ++r) {
      const int32_t bad = faults[r].found ? -1 : FirstNonFinite(delta[l].data() + Offset(r, n), n);
      if (bad >= 0) faults[r] = {true, l, bad, -1, "delta"};
    }
  }
}

void RowBlock::BlockSlopes(float* slopes) const {
  for (int32_t l = 0; l < LayerCount(); ++l) {
    // A layer's slopes, neurons by weights: delta transposed times the
    // layer's inputs (with the bias input), each slope one chain over the
    // rows.
    const int32_t n = views[l].neurons;
    const int32_t weights = views[l].inputs + 1;
    const auto xStride = static_cast<std::size_t>(Width(l)) + 1;
    arithmetic.pack(X(l, 0), xStride, 1, count, weights, packedB.data());
    arithmetic.chains({n, weights, count, delta[l].data(), 1, static_cast<std::size_t>(n),
                       packedB.data(), count, slopes, static_cast<std::size_t>(weights)},
                      false);
    slopes += static_cast<std::size_t>(n) * static_cast<std::size_t>(weights);
  }
}

void RowBlock::RowSlopes(int r, float* slopes) const {
  for (int32_t l = 0; l < LayerCount(); ++l) {
    const int32_t n = views[l].neurons;
    const int32_t weights = views[l].inputs + 1;
    const float* d = delta[l].data() + Offset(r, n);
    for (int32_t j = 0; j < n; ++j, slopes += weights) Scaled(slopes, d[j], X(l, r), weights);
  }
}

}  // namespace talvo::training
