#ifndef TALVO_MODEL_FORWARD_PASS_H
#define TALVO_MODEL_FORWARD_PASS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/evaluate_kernels.h"
#include "model/feed_forward_net.h"

// Working storage for forward passes on one thread: two buffers of
// activations, which the layers write in turn. Small networks fit in the
// object itself; larger ones use heap buffers that later passes reuse, so a
// pass allocates nothing. Defined here in full so that a small network's
// pass, a few hundred instructions, costs no calls but the kernel's.
class ForwardPass {
public:
  // A pass with `networkKernel`, by default the active one.
  explicit ForwardPass(NetworkKernel networkKernel = ActiveNetworkKernel())
      : kernel(networkKernel) {}
  // The buffer pointers may point into the object itself.
  ForwardPass(const ForwardPass&) = delete;
  ForwardPass& operator=(const ForwardPass&) = delete;

  // The last layer's outputs for inputs[0 .. inputCount) into
  // outputs[0 .. OutputCount(net)).
  void RunInto(const FeedForwardNet& net, const float* inputs, float* outputs) {
    Reserve(WidestLayer(net));
    kernel(net, inputs, x, y, outputs);
  }

  // The number of outputs a pass over `net` gives.
  static std::size_t OutputCount(const FeedForwardNet& net) {
    return static_cast<std::size_t>(net.layers[net.hiddenLayerCount].neuronCount);
  }

private:
  static constexpr std::size_t kInline = 64;

  // The most outputs any layer of `net` writes.
  static std::size_t WidestLayer(const FeedForwardNet& net) {
    std::size_t widest = 0;
    for (int32_t i = 0; i <= net.hiddenLayerCount; ++i) {
      widest = std::max(widest, static_cast<std::size_t>(net.layers[i].neuronCount));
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
    if (heapX.size() < size) {
      heapX.resize(size);
      heapY.resize(size);
    }
    x = heapX.data();
    y = heapY.data();
  }

  NetworkKernel kernel;
  float* x = nullptr;  // the outputs of even layers
  float* y = nullptr;  // the outputs of odd layers
  float inlineX[kInline];
  float inlineY[kInline];
  std::vector<float> heapX;
  std::vector<float> heapY;
};

#endif
