#ifndef TALVO_MODEL_FORWARD_PASS_H
#define TALVO_MODEL_FORWARD_PASS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/kernels/kernels.h"

namespace talvo {

// Forward passes over one network on one thread: the network's view, its
// kernel, and two buffers of activations, which the layers write in turn.
// Small networks' buffers fit in the object itself; larger ones are on the
// heap, sized once, so a pass allocates nothing. Defined here in full so
// that a small network's pass, a few hundred instructions, costs no calls
// but the kernel's.
class ForwardPass {
public:
  // Passes over `view` with `networkKernel`, by default the active one.
  explicit ForwardPass(const kernels::NetView& view,
                       kernels::NetworkKernel networkKernel = kernels::ActiveNetworkKernel())
      : net(view), kernel(networkKernel) {
    Reserve(WidestLayer(view));
  }
  // The buffer pointers may point into the object itself.
  ForwardPass(const ForwardPass&) = delete;
  ForwardPass& operator=(const ForwardPass&) = delete;

  // The last layer's outputs for inputs[0 .. inputCount) into
  // outputs[0 .. OutputCount(view)).
  void Run(const float* inputs, float* outputs) { kernel(net, inputs, x, y, outputs); }

  // The number of outputs a pass over `view` gives.
  static std::size_t OutputCount(const kernels::NetView& view) {
    return static_cast<std::size_t>(view.layers[view.layerCount - 1].neuronCount);
  }

private:
  static constexpr std::size_t kInline = 64;

  // The most outputs any layer of `view` writes.
  static std::size_t WidestLayer(const kernels::NetView& view) {
    std::size_t widest = 0;
    for (int32_t i = 0; i < view.layerCount; ++i) {
      widest = std::max(widest, static_cast<std::size_t>(view.layers[i].neuronCount));
    }
    return widest;
  }

  // Points x and y at room for `size` values each.
  void Reserve(std::size_t size) {
    if (size <= kInline) {
      x = inlineX;
      y = inlineY;
      return;
    }
    heapX.resize(size);
    heapY.resize(size);
    x = heapX.data();
    y = heapY.data();
  }

  kernels::NetView net;
  kernels::NetworkKernel kernel;
  float* x = nullptr;  // the outputs of even layers
  float* y = nullptr;  // the outputs of odd layers
  float inlineX[kInline];
  float inlineY[kInline];
  std::vector<float> heapX;
  std::vector<float> heapY;
};

}  // namespace talvo

#endif
