#ifndef TALVO_MODEL_TRAINING_BACKPROP_H
#define TALVO_MODEL_TRAINING_BACKPROP_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/kernels/kernels.h"
#include "talvo/feed_forward_net.h"

// One row of backpropagation, by the rules of talvo/training.h: the
// forward pass, the deltas, and what the algorithms do with them.
namespace talvo::training {

// The first value of a row that was not finite: an error or delta of
// neuron `neuron` of layer `layer` (weight -1), or weight `weight` of it.
struct Fault {
  bool found = false;
  int32_t layer = 0;
  int32_t neuron = 0;
  int32_t weight = -1;
  const char* quantity = "";
};

// Where each neuron's weights start in ExportWeights order.
class WeightIndex {
public:
  explicit WeightIndex(const kernels::NetView& net);
  std::size_t Of(int32_t layer, int32_t neuron) const { return starts[layer][neuron]; }
  std::size_t Count() const { return count; }

private:
  std::vector<std::vector<std::size_t>> starts;
  std::size_t count = 0;
};

// One thread's working storage for rows of one network: every layer's
// inputs, each followed by the bias input -1, and every neuron's delta.
class RowPass {
public:
  RowPass(const kernels::NetView& net, kernels::LayersKernel kernel);
  RowPass(const RowPass&) = delete;
  RowPass& operator=(const RowPass&) = delete;

  // The forward pass of `inputs`, then every delta for the desired outputs
  // `desired`. Returns the row's sum of squared errors, in double in
  // output order; records in `fault` the first error or delta that is not
  // finite (errors first, then deltas from the last layer back).
  double Run(const float* inputs, const float* desired, Fault& fault);

  // Run for rows[0 .. count) (count <= kBlockRows), each row in its own
  // pass, the hidden layers' deltas of all of them computed in one sweep
  // over each layer's weights: squares[r] and faults[r] are row r's.
  static void RunBlock(RowPass* const* rows, int count, const float* const* inputs,
                       const float* const* desired, double* squares, Fault* faults);

  // Layer i's inputs, in [0 .. its input count), and -1 after them.
  const float* InputsOf(int32_t layer) const { return activations[layer].data(); }
  const float* DeltasOf(int32_t layer) const { return deltas[layer].data(); }

  // Rows that RunBlock and AddSlopes take at a time.
  static constexpr int kBlockRows = 8;

private:
  // The forward pass and the output layer's deltas.
  double Forward(const float* inputs, const float* desired, Fault& fault);
  void OutputDeltas(const float* desired, double& squares, Fault& fault);
  // s_j of layer l from the next layer's weights and deltas, into sums.
  void AddNextLayerTerm(int32_t l, int32_t k, const float* w);
  void HiddenDeltas(int32_t layer, Fault& fault);
  void DeltasFromSums(int32_t layer, Fault& fault);

  kernels::NetView net;
  kernels::LayersKernel kernel;
  std::vector<std::vector<float>> activations;  // layerCount + 1 of them
  std::vector<float*> outputs;                  // into activations[1 ..]
  std::vector<std::vector<float>> deltas;
  std::vector<float> sums;                      // s_j of a hidden layer
};

// Incremental training's update after a row: for every weight,
// dw = rate * slope + momentum * previous;  previous = dw;  w = w + dw.
// `previous` is in ExportWeights order. Records in `fault` the first weight
// that is not finite.
void UpdateIncrementally(FeedForwardNet& net, const WeightIndex& index, const RowPass& row,
                         float rate, float momentum, float* previous, Fault& fault);

// For every weight (in ExportWeights order), slopes = slopes + slope for
// each of rows[0 .. count) in turn (count <= RowPass::kBlockRows): the
// sums row by row, each slope loaded and stored once for the whole block.
void AddSlopes(const kernels::NetView& net, const WeightIndex& index, const RowPass* const* rows,
               int count, float* slopes);

// Whether a float is NaN or infinite, from its bits.
inline bool NonFinite(float v) {
  uint32_t bits;
  __builtin_memcpy(&bits, &v, sizeof bits);
  return (bits & 0x7f800000u) == 0x7f800000u;
}

// The index of the first value of v[0 .. n) that is not finite, or -1.
inline int32_t FirstNonFinite(const float* v, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (NonFinite(v[i])) return i;
  }
  return -1;
}

}  // namespace talvo::training

#endif
