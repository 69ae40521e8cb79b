/*
 * Backpropagation for single rows and for blocks of rows, with the weight updates and slope sums
 * that use its results. A RowPass keeps one row's layer inputs, each ending in the bias input -1,
 * and every neuron's delta. Forward writes the output deltas, and the hidden deltas are then
 * filled from the last hidden layer back to layer 0. RunBlock does the same for up to kBlockRows
 * rows, reading each weight row once per block. UpdateIncrementally and AddSlopes read InputsOf
 * and DeltasOf after a pass and use WeightIndex offsets into flat weight-order arrays.
 */
#include "model/training/backprop.h"

#include <algorithm>

namespace talvo::training {
// Each neuron takes inputsPerNeuron + 1 slots, with its bias last. For example, two layers of two
// neurons with 3 inputs each give starts {0, 4}, {8, 12} and a count of 16.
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
    // The copy in Forward writes only the first inputCount entries, so the trailing -1 set here
    // stays for every row.
    activations[l].assign(static_cast<std::size_t>(width) + 1, 0.0f);
    activations[l][width] = -1.0f;  // the bias input
    // The kernel's outputs for layer l - 1 land directly in layer l's inputs, with no copy.
    if (l > 0) outputs[l - 1] = activations[l].data();
    if (l < net.layerCount) {
      deltas[l].resize(static_cast<std::size_t>(net.layers[l].neuronCount));
      widest = std::max(widest, deltas[l].size());
    }
  }
  // One buffer, as wide as the widest layer, serves every hidden layer. Only its first neuronCount
  // entries are cleared before each use.
  sums.resize(widest);
}

double RowPass::Forward(const float* inputs, const float* desired, Fault& fault) {
  std::copy(inputs, inputs + net.inputCount, activations[0].begin());
  kernel(net, activations[0].data(), outputs.data());
  double squares = 0.0;
  OutputDeltas(desired, squares, fault);
  return squares;
}

double RowPass::Run(const float* inputs, const float* desired, Fault& fault) {
  const double squares = Forward(inputs, desired, fault);
  // Layer l's deltas need layer l + 1's, so the layers must be done from the back.
  for (int32_t l = net.layerCount - 2; l >= 0; --l) HiddenDeltas(l, fault);
  return squares;
}

void RowPass::RunBlock(RowPass* const* rows, int count, const float* const* inputs,
                       const float* const* desired, double* squares, Fault* faults) {
  for (int r = 0; r < count; ++r) squares[r] = rows[r]->Forward(inputs[r], desired[r], faults[r]);
  const kernels::NetView& net = rows[0]->net;
  for (int32_t l = net.layerCount - 2; l >= 0; --l) {
    const NeuronLayer& next = net.layers[l + 1];
    for (int r = 0; r < count; ++r) {
      // Each row keeps its own sums, so the shared sweep over k below does not mix rows.
      std::fill(rows[r]->sums.begin(), rows[r]->sums.begin() + net.layers[l].neuronCount, 0.0f);
    }
    // Each weight row of the next layer is read once for the whole block.
    for (int32_t k = 0; k < next.neuronCount; ++k) {
      const float* w = next.neurons[k].weights.data();
      for (int r = 0; r < count; ++r) rows[r]->AddNextLayerTerm(l, k, w);
    }
    for (int r = 0; r < count; ++r) rows[r]->DeltasFromSums(l, faults[r]);
  }
}

void RowPass::OutputDeltas(const float* desired, double& squares, Fault& fault) {
  const int32_t last = net.layerCount - 1;
  const int32_t n = net.layers[last].neuronCount;
  const float* y = activations[last + 1].data();
  float* delta = deltas[last].data();
  for (int32_t j = 0; j < n; ++j) {
    // Take y = 0.8 and desired = 1: e = 0.2, squares gains 0.04, and delta = 0.8 * 0.2 * 0.2 =
    // 0.032.
    const float e = desired[j] - y[j];
    squares += static_cast<double>(e) * static_cast<double>(e);
    delta[j] = (y[j] * (1.0f - y[j])) * e;
    // A non-finite error is recorded before any delta check, so it wins over a bad delta in the
    // same row.
    if (!fault.found && NonFinite(e)) fault = {true, last, j, -1, "error"};
  }
  const int32_t bad = FirstNonFinite(delta, n);
  if (!fault.found && bad >= 0) fault = {true, last, bad, -1, "delta"};
}

// s_j = s_j + w_kj * delta_k for every neuron j of layer l: called for
// k = 0, 1, ... in turn, so each s_j adds its terms in k order.
void RowPass::AddNextLayerTerm(int32_t l, int32_t k, const float* __restrict w) {
  const int32_t n = net.layers[l].neuronCount;
  float* __restrict s = sums.data();
  const float d = deltas[l + 1][k];
  // Run and RunBlock both call this in k order, so a row's sums come out the same either way.
  for (int32_t j = 0; j < n; ++j) s[j] = s[j] + w[j] * d;
}

void RowPass::HiddenDeltas(int32_t l, Fault& fault) {
  const NeuronLayer& next = net.layers[l + 1];
  std::fill(sums.begin(), sums.begin() + net.layers[l].neuronCount, 0.0f);
  for (int32_t k = 0; k < next.neuronCount; ++k) AddNextLayerTerm(l, k, next.neurons[k].weights.data());
  DeltasFromSums(l, fault);
}

void RowPass::DeltasFromSums(int32_t l, Fault& fault) {
  const int32_t n = net.layers[l].neuronCount;
  const float* __restrict s = sums.data();
  const float* __restrict y = activations[l + 1].data();
  float* __restrict delta = deltas[l].data();
  // Like the output deltas, this scales by y(1 - y), here applied to the back-propagated sum.
  for (int32_t j = 0; j < n; ++j) delta[j] = (y[j] * (1.0f - y[j])) * s[j];
  const int32_t bad = FirstNonFinite(delta, n);
  if (!fault.found && bad >= 0) fault = {true, l, bad, -1, "delta"};
}

void UpdateIncrementally(FeedForwardNet& net, const WeightIndex& index, const RowPass& row,
                         float rate, float momentum, float* previous, Fault& fault) {
  for (int32_t l = 0; l < static_cast<int32_t>(net.layers.size()); ++l) {
    NeuronLayer& layer = net.layers[l];
    // The last input is -1, so the bias weight moves by -rate * d plus its momentum term.
    const int32_t count = layer.inputsPerNeuron + 1;
    const float* __restrict x = row.InputsOf(l);
    const float* delta = row.DeltasOf(l);
    for (int32_t j = 0; j < layer.neuronCount; ++j) {
      float* __restrict w = layer.neurons[j].weights.data();
      float* __restrict dw = previous + index.Of(l, j);
      const float d = delta[j];
      // Gathered as an integer, not a bool, so that the loop stays vectorised.
      uint32_t nonFinite = 0;
      for (int32_t i = 0; i < count; ++i) {
        // With rate 0.5, d 0.1, x 2, momentum 0.9 and previous 0.2, the change is 0.1 + 0.18 =
        // 0.28.
        const float change = rate * (d * x[i]) + momentum * dw[i];
        dw[i] = change;
        w[i] = w[i] + change;
        nonFinite |= static_cast<uint32_t>(NonFinite(w[i]));
      }
      // Every weight is still updated; only the first neuron with a bad weight is recorded.
      if (nonFinite != 0 && !fault.found) fault = {true, l, j, FirstNonFinite(w, count), "weight"};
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
    const float* x[RowPass::kBlockRows];
    const float* delta[RowPass::kBlockRows];
    // The arrays hold kBlockRows entries, so count must not exceed it.
    for (int r = 0; r < count; ++r) x[r] = rows[r]->InputsOf(l), delta[r] = rows[r]->DeltasOf(l);
    for (int32_t j = 0; j < layer.neuronCount; ++j) {
      float* const v = slopes + index.Of(l, j);
      // A tile of a neuron's slopes stays in the first-level cache while
      // every row of the block adds to it.
      for (int32_t tile = 0; tile < weights; tile += kSlopeTile) {
        // With 785 weights, the tiles cover 512 and then 273 weights.
        const int32_t n = std::min(kSlopeTile, weights - tile);
        float* __restrict t = v + tile;
        for (int r = 0; r < count; ++r) {
          const float d = delta[r][j];
          const float* __restrict xr = x[r] + tile;
          // For each weight, the rows' terms are added in r order.
          for (int32_t i = 0; i < n; ++i) t[i] = t[i] + d * xr[i];
        }
      }
    }
  }
}

}  // namespace talvo::training
