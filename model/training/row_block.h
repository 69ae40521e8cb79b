#ifndef TALVO_MODEL_TRAINING_ROW_BLOCK_H
#define TALVO_MODEL_TRAINING_ROW_BLOCK_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/network/layer_kernel.h"
#include "model/network/layer_kernel_isas.h"
#include "talvo/network.h"
#include "talvo/training.h"

// The steps of training one block of rows, by the rules of
// talvo/training.h, each its own function so that an algorithm composes
// them: the forward pass of the block, the output signal from the loss,
// the backward pass, and the sum of the slopes. The caller sets the
// floating-point environment (network::FloatEnvironment) around them.
namespace talvo::training {

// Rows a block holds at most: a whole chunk, so that each of its products
// runs once a chunk.
inline constexpr int kBlockRows = static_cast<int>(kTrainingChunkRows);

// The first value of a row that was not finite: an error or delta of
// neuron `neuron` of layer `layer` (weight -1), or weight `weight` of it.
struct Fault {
  bool found = false;
  int32_t layer = 0;
  int32_t neuron = 0;
  int32_t weight = -1;
  const char* quantity = "";
};

// One thread's working storage for blocks of rows of one network. Every
// layer's inputs are held row by row with the bias input -1 after them,
// so that a layer's slopes are one product over its weights. Sized once;
// no step allocates. The weights are packed for the block's products when
// it is made and at each Repack: blocks of more than one row run on those,
// so after the network's weights change, Repack comes before the next such
// block; a block of one row reads them as they are at the call.
class RowBlock {
public:
  explicit RowBlock(const Network& net);
  RowBlock(const RowBlock&) = delete;
  RowBlock& operator=(const RowBlock&) = delete;

  // Packs the network's weights as they are now, in the storage it has.
  void Repack();
  // Whether the block's packs are for the kernel build now active.
  bool ForActiveKernels() const { return &arithmetic == &network::ActiveArithmetic(); }

  // The forward pass of rows 0 .. count - 1 (count <= kBlockRows), row r's
  // inputs in the user's units at inputs[r].
  void Forward(const float* const* inputs, int count);

  // Squared error: for row r with desired outputs desired[r] (the user's
  // units), the error e = d - y (y descaled), squares[r] = the sum of
  // double(e)^2 in output order, and the output signal d' - y' in the
  // network's units. Records in faults[r] the first output whose error or
  // signal is not finite.
  void SquaredErrorSignal(const float* const* desired, double* squares, Fault* faults);

  // Every layer's deltas from the output signal, from the last layer
  // back; records in faults[r] (if nothing is there yet) the first delta
  // of row r that is not finite, layer by layer from the last.
  void Backward(Fault* faults);

  // The block's slopes of every weight in weight order, each a chain from
  // 0 over the block's rows in turn: slopes[i] = fma(delta, x, slopes[i]).
  void BlockSlopes(float* slopes) const;
  // Row r's own slopes, slopes[i] = fma(delta, x, 0): what BlockSlopes
  // gives for a block of that row alone.
  void RowSlopes(int r, float* slopes) const;

  // Row r's outputs of the last Forward, in the user's units.
  const float* Outputs(int r) const { return outputs.data() + Offset(r, OutputCount()); }
  int Count() const { return count; }

private:
  int32_t LayerCount() const { return static_cast<int32_t>(views.size()); }
  int32_t OutputCount() const { return views.back().neurons; }
  static std::size_t Offset(int r, int32_t stride) {
    return static_cast<std::size_t>(r) * static_cast<std::size_t>(stride);
  }
  // Layer l's inputs (l = LayerCount(): the network's outputs), with the
  // bias input last: a row's stride is their count + 1.
  float* X(int32_t l, int r) { return x[l].data() + Offset(r, Width(l) + 1); }
  const float* X(int32_t l, int r) const { return x[l].data() + Offset(r, Width(l) + 1); }
  int32_t Width(int32_t l) const { return l == 0 ? net.InputCount() : views[l - 1].neurons; }
  // g_j of hidden layer l for every row: the sum over the next layer's k
  // of w_kj * delta_k, an fma chain from zero in ascending k.
  void HiddenSignals(int32_t l);

  const Network& net;
  std::vector<network::LayerView> views;
  const network::Arithmetic& arithmetic;    // the kernel build the packs are for
  std::vector<network::PackedLayer> packed;  // each layer's weights, for the forward pass
  std::vector<std::vector<float>> nextPacked;  // layer l + 1's weights, for l's signals
  std::vector<std::vector<float>> x;      // LayerCount() + 1 blocks of inputs
  std::vector<std::vector<float>> t;      // each layer's steepness x sums
  std::vector<std::vector<float>> y;      // each layer's outputs, rows back to back
  std::vector<std::vector<float>> delta;  // each layer's deltas
  std::vector<float> signal;              // the block's signals at a hidden layer
  std::vector<float> outputSignal;        // the block's signals at the outputs
  std::vector<float> outputs;             // the block's outputs, descaled
  std::vector<float> desiredGiven;        // the block's desired outputs, as given
  std::vector<float> desiredScaled;       // the same scaled, when the outputs are
  std::vector<float> errors;              // the block's errors, in the user's units
  mutable std::vector<float> packedB;     // a block's inputs, packed for its slopes
  int count = 0;
};

// Whether a float is NaN or infinite, from its bits.
inline bool NonFinite(float v) {
  uint32_t bits;
  __builtin_memcpy(&bits, &v, sizeof bits);
  return (bits & 0x7f800000u) == 0x7f800000u;
}

// The index of the first value of v[0 .. n) that is not finite, or -1:
// whether there is one first, in a loop that vectorises. An exponent of
// all ones plus one carries into the sign bit; no other exponent does.
inline int32_t FirstNonFinite(const float* v, int32_t n) {
  uint32_t carries = 0;
  for (int32_t i = 0; i < n; ++i) {
    uint32_t bits;
    __builtin_memcpy(&bits, &v[i], sizeof bits);
    carries |= (bits & 0x7f800000u) + 0x00800000u;
  }
  if ((carries & 0x80000000u) == 0) return -1;
  for (int32_t i = 0; i < n; ++i) {
    if (NonFinite(v[i])) return i;
  }
  return -1;
}

}  // namespace talvo::training

#endif
