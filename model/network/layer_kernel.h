#ifndef TALVO_MODEL_NETWORK_LAYER_KERNEL_H
#define TALVO_MODEL_NETWORK_LAYER_KERNEL_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "talvo/activation.h"
#include "talvo/network.h"

// The arithmetic of talvo/network.h as the operations that evaluation and
// training are built from, each over a block of rows held row-major. Every
// function gives the bits the header's rule gives, row by row, whatever
// the number of rows; none allocates. The caller sets the floating-point
// environment (FloatEnvironment) around them.
namespace talvo::network {

// Rows an evaluation runs through its layers at a time. Rows never change
// a value; a block big enough that packing and calls are a small part, and
// small enough that its layers stay in the second-level cache.
inline constexpr int kBlockRows = 64;

// One layer's geometry and weights: neuron j's weights at
// weights[j * (inputs + 1)], its bias weight last.
struct LayerView {
  int32_t inputs;
  int32_t neurons;
  Activation activation;
  float steepness;
  const float* weights;
};

// The view of layer `layer` of `net`.
LayerView ViewOf(const Network& net, int32_t layer);

struct Arithmetic;

// A layer's weights packed for LayerSums of more than one row, by the
// kernel in use when packed (kernels::ActiveKernelIsa()).
class PackedLayer {
public:
  // Packs the weights `layer` holds now; allocates only to grow.
  void Pack(const LayerView& layer);

private:
  friend void LayerSums(const LayerView& layer, const PackedLayer& packed, const float* x,
                        std::size_t xStride, int rows, float* t, std::size_t tStride);
  const Arithmetic* arithmetic = nullptr;
  std::vector<float> floats;
};

// t = steepness * s for every neuron of `rows` rows: row r's inputs at
// x + r * xStride (layer.inputs of them), its sums to t + r * tStride
// (layer.neurons of them). One row is summed from layer.weights; more from
// `packed`, which must hold the same weights (packed from `layer`).
void LayerSums(const LayerView& layer, const PackedLayer& packed, const float* x,
               std::size_t xStride, int rows, float* t, std::size_t tStride);

// y = f(t) for every neuron of `rows` rows, f the layer's activation;
// softmax over each row's neurons. y may be t.
void Activate(const LayerView& layer, const float* t, std::size_t tStride, int rows, float* y,
              std::size_t yStride);

// The back-propagated signal at the sums s of `rows` rows, from the signal
// g at the outputs y (g_j = dE/dy_j with its sign flipped, the output error
// d - y at the output layer): delta_j = steepness * f'(t_j) * g_j, for
// softmax its Jacobian's product with g. t and y are the rows' values of
// the forward pass; every array holds the rows back to back, a row the
// layer's neurons. The order of the rounding and the derivative each
// activation uses are in model/network/README.md.
void Backward(const LayerView& layer, const float* t, const float* y, const float* g,
              float* delta, int rows);

// total[i] = total[i] + values[i] for i < count, each one rounding; the
// arrays do not overlap.
void AddTo(float* total, const float* values, std::size_t count);

// The scaling of talvo/network.h, in place, for `rows` rows.
void ScaleInputs(const Scaling& scaling, int32_t inputs, float* x, std::size_t stride, int rows);
void DescaleOutputs(const Scaling& scaling, int32_t outputs, float* y, std::size_t stride,
                    int rows);
// Desired outputs into the network's units: d' = fma(d, outputScale, outputOffset).
void ScaleDesired(const Scaling& scaling, int32_t outputs, float* d, std::size_t stride, int rows);

}  // namespace talvo::network

#endif
