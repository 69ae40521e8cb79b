#ifndef TALVO_MODEL_KERNELS_LAYER_WALK_H
#define TALVO_MODEL_KERNELS_LAYER_WALK_H

#include <cstdint>

#include "model/kernels/kernels.h"

namespace talvo::kernels {

// A layer kernel: for each neuron of layer `layer` of `net`,
// Logistic(sum, 1.0f) of its sum over the inputCount activations x, bias
// included, written to out[0 .. neuronCount). out must not overlap x.
using LayerKernel = void (*)(const NetView& net, int32_t layer, const float* x,
                             int32_t inputCount, float* out);

// The walk over a network's layers that the network kernels share (see
// NetworkKernel): the first layer reads the inputs, the last writes the
// outputs, and the layers between take turns with x and y. `Layer` is
// called directly, so that a small network, whose evaluation is a few
// hundred instructions, pays no dispatch per layer; the walk is inlined
// into each kernel, which may inline `Layer` in turn.
template <LayerKernel Layer>
inline __attribute__((always_inline)) void WalkLayers(const NetView& net, const float* inputs,
                                                      float* x, float* y, float* outputs) {
  const float* in = inputs;
  int32_t width = net.inputCount;
  const int32_t last = net.layerCount - 1;
  for (int32_t i = 0; i <= last; ++i) {
    float* out = i == last ? outputs : i % 2 == 0 ? x : y;
    Layer(net, i, in, width, out);
    in = out;
    width = net.layers[i].neuronCount;
  }
}

}  // namespace talvo::kernels

#endif
