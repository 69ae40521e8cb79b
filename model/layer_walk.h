#ifndef TALVO_MODEL_LAYER_WALK_H
#define TALVO_MODEL_LAYER_WALK_H

#include <cstdint>

#include "model/evaluate_kernels.h"
#include "model/feed_forward_net.h"

// The walk over a network's layers that the network kernels share (see
// NetworkKernel): the first layer reads the inputs, the last writes the
// outputs, and the layers between take turns with x and y. `Layer` is
// called directly, so that a small network, whose evaluation is a few
// hundred instructions, pays no dispatch per layer; the walk is inlined
// into each kernel, which may inline `Layer` in turn.
template <LayerKernel Layer>
inline __attribute__((always_inline)) void WalkLayers(const FeedForwardNet& net, const float* inputs, float* x,
                float* y, float* outputs) {
  const float* in = inputs;
  int32_t width = net.inputCount;
  const int32_t last = net.hiddenLayerCount;
  for (int32_t i = 0; i <= last; ++i) {
    const NeuronLayer& layer = net.layers[i];
    float* out = i == last ? outputs : i % 2 == 0 ? x : y;
    Layer(layer, in, width, out);
    in = out;
    width = layer.neuronCount;
  }
}

#endif
