#ifndef TALVO_MODEL_FORWARD_PASS_H
#define TALVO_MODEL_FORWARD_PASS_H

#include <cstddef>
#include <vector>

#include "model/evaluate_kernels.h"

class FeedForwardNet;

// Working storage for forward passes on one thread: two buffers of
// activations, which the layers write in turn. Small networks fit in the
// object itself; larger ones use heap buffers that later passes reuse, so a
// pass allocates nothing but its result.
class ForwardPass {
public:
  explicit ForwardPass(KernelIsa isa) : kernel(SelectLayerKernel(isa)) {}
  // The buffer pointers may point into the object itself.
  ForwardPass(const ForwardPass&) = delete;
  ForwardPass& operator=(const ForwardPass&) = delete;

  // What FeedForwardNet::Evaluate(inputs) returns: the last layer's
  // outputs, or an empty array when inputs does not hold inputCount values.
  std::vector<float> Run(const FeedForwardNet& net,
                         const std::vector<float>& inputs);

  // The last layer's outputs for inputs[0 .. inputCount) into
  // outputs[0 .. OutputCount(net)).
  void RunInto(const FeedForwardNet& net, const float* inputs, float* outputs);

  // The number of outputs a pass over `net` gives.
  static std::size_t OutputCount(const FeedForwardNet& net);

private:
  static constexpr std::size_t kInline = 64;

  // Points x and y at room for `size` values each.
  void Reserve(std::size_t size);

  LayerKernel kernel;
  float* x = nullptr;  // the outputs of even layers
  float* y = nullptr;  // the outputs of odd layers
  float inlineX[kInline];
  float inlineY[kInline];
  std::vector<float> heapX;
  std::vector<float> heapY;
};

#endif
