#include "model/training/backprop.h"

#include <algorithm>

namespace talvo::training {
namespace {

// The index of the first value of v[0 .. n) that is not finite, or -1.
int32_t FirstNonFinite(const float* v, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (NonFinite(v[i])) return i;
  }
  return -1;
}

}  // namespace

WeightIndex::WeightIndex(const kernels::NetView& net) : starts(net.layerCount) {
  for (int32_t l = 0; l < net.layerCount; ++l) {
    const NeuronLayer& layer = net.layers[l];
    starts[l].resize(static_cast<std::size_t>(layer.neuronCount));
    for (int32_t j = 0; j < layer.neuronCount; ++j) {
      starts[l][j] = count;
      count += static_cast<std::size_t>(layer.inputsPerNeuron) + 1;
    }
  }
}

RowPass::RowPass(const kernels::NetView& view, kernels::LayersKernel layersKernel)
    : net(view), kernel(layersKernel), activations(view.layerCount + 1),
      outputs(view.layerCount), deltas(view.layerCount) {
  std::size_t widest = 0;
  for (int32_t l = 0; l <= net.layerCount; ++l) {
    const int32_t width = l == 0 ? net.inputCount : net.layers[l - 1].neuronCount;
    activations[l].assign(static_cast<std::size_t>(width) + 1, 0.0f);
    activations[l][width] = -1.0f;  // the bias input
    if (l > 0) outputs[l - 1] = activations[l].data();
    if (l < net.layerCount) {
      deltas[l].resize(static_cast<std::size_t>(net.layers[l].neuronCount));
      widest = std::max(widest, deltas[l].size());
    }
  }
  sums.resize(widest);
}

double RowPass::Run(const float* inputs, const float* desired, Fault& fault) {
  std::copy(inputs, inputs + net.inputCount, activations[0].begin());
  kernel(net, activations[0].data(), outputs.data());
  double squares = 0.0;
  OutputDeltas(desired, squares, fault);
  for (int32_t l = net.layerCount - 2; l >= 0; --l) HiddenDeltas(l, fault);
  return squares;
}

void RowPass::OutputDeltas(const float* desired, double& squares, Fault& fault) {
  const int32_t last = net.layerCount - 1;
  const int32_t n = net.layers[last].neuronCount;
  const float* y = activations[last + 1].data();
  float* delta = deltas[last].data();
  for (int32_t j = 0; j < n; ++j) {
    const float e = desired[j] - y[j];
    squares += static_cast<double>(e) * static_cast<double>(e);
    delta[j] = (y[j] * (1.0f - y[j])) * e;
    if (!fault.found && NonFinite(e)) fault = {true, last, j, -1, "error"};
  }
  const int32_t bad = FirstNonFinite(delta, n);
  if (!fault.found && bad >= 0) fault = {true, last, bad, -1, "delta"};
}

// s_j = sum over the next layer's neurons k, ascending, of w_kj * delta_k;
// the loop over j is the inner one, so each s_j adds its terms in k order.
void RowPass::HiddenDeltas(int32_t l, Fault& fault) {
  const NeuronLayer& next = net.layers[l + 1];
  const int32_t n = net.layers[l].neuronCount;
  float* __restrict s = sums.data();
  std::fill(s, s + n, 0.0f);
  const float* nextDelta = deltas[l + 1].data();
  for (int32_t k = 0; k < next.neuronCount; ++k) {
    const float* __restrict w = next.neurons[k].weights.data();
    const float d = nextDelta[k];
    for (int32_t j = 0; j < n; ++j) s[j] = s[j] + w[j] * d;
  }
  const float* __restrict y = activations[l + 1].data();
  float* __restrict delta = deltas[l].data();
  for (int32_t j = 0; j < n; ++j) delta[j] = (y[j] * (1.0f - y[j])) * s[j];
  const int32_t bad = FirstNonFinite(delta, n);
  if (!fault.found && bad >= 0) fault = {true, l, bad, -1, "delta"};
}

void UpdateIncrementally(FeedForwardNet& net, const WeightIndex& index, const RowPass& row,
                         float rate, float momentum, float* previous, Fault& fault) {
  for (int32_t l = 0; l < static_cast<int32_t>(net.layers.size()); ++l) {
    NeuronLayer& layer = net.layers[l];
    const int32_t count = layer.inputsPerNeuron + 1;
    const float* __restrict x = row.InputsOf(l);
    const float* delta = row.DeltasOf(l);
    for (int32_t j = 0; j < layer.neuronCount; ++j) {
      float* __restrict w = layer.neurons[j].weights.data();
      float* __restrict dw = previous + index.Of(l, j);
      const float d = delta[j];
      uint32_t exponents = 0;
      for (int32_t i = 0; i < count; ++i) {
        const float change = rate * (d * x[i]) + momentum * dw[i];
        dw[i] = change;
        w[i] = w[i] + change;
        uint32_t bits;
        __builtin_memcpy(&bits, &w[i], sizeof bits);
        exponents |= (bits & 0x7f800000u) == 0x7f800000u;
      }
      if (exponents != 0 && !fault.found) fault = {true, l, j, FirstNonFinite(w, count), "weight"};
    }
  }
}

namespace {

constexpr int32_t kSlopeTile = 512;

}  // namespace

void AddSlopes(const kernels::NetView& net, const WeightIndex& index, const RowPass* const* rows,
               int count, float* slopes) {
  for (int32_t l = 0; l < net.layerCount; ++l) {
    const NeuronLayer& layer = net.layers[l];
    const int32_t weights = layer.inputsPerNeuron + 1;
    const float* x[kSlopeBlockRows];
    const float* delta[kSlopeBlockRows];
    for (int r = 0; r < count; ++r) x[r] = rows[r]->InputsOf(l), delta[r] = rows[r]->DeltasOf(l);
    for (int32_t j = 0; j < layer.neuronCount; ++j) {
      float* const v = slopes + index.Of(l, j);
      // A tile of a neuron's slopes stays in the first-level cache while
      // every row of the block adds to it.
      for (int32_t tile = 0; tile < weights; tile += kSlopeTile) {
        const int32_t n = std::min(kSlopeTile, weights - tile);
        float* __restrict t = v + tile;
        for (int r = 0; r < count; ++r) {
          const float d = delta[r][j];
          const float* __restrict xr = x[r] + tile;
          for (int32_t i = 0; i < n; ++i) t[i] = t[i] + d * xr[i];
        }
      }
    }
  }
}

}  // namespace talvo::training
