#ifndef TALVO_MODEL_FORWARD_PASS_H
#define TALVO_MODEL_FORWARD_PASS_H

#include <cstddef>
#include <vector>

#include "model/evaluate_kernels.h"

class FeedForwardNet;

// Working storage for forward passes on one thread: the activations a layer
// reads, the activations it writes, and room for its exponentials. Small networks fit in the object
// itself; larger ones use heap buffers that later passes reuse, so a pass
// allocates nothing but its result.
class ForwardPass {
public:
  explicit ForwardPass(KernelIsa isa) : isa(isa) {}
  // The buffer pointers may point into the object itself.
  ForwardPass(const ForwardPass&) = delete;
  ForwardPass& operator=(const ForwardPass&) = delete;

  // What FeedForwardNet::Evaluate(inputs) returns: the last layer's
  // outputs, or an empty array when inputs does not hold inputCount values.
  std::vector<float> Run(const FeedForwardNet& net,
                         const std::vector<float>& inputs);

private:
  static constexpr std::size_t kInline = 64;

  // Points x, y and scratch at room for `size` values each.
  void Reserve(std::size_t size);

  KernelIsa isa;
  float* x = nullptr;  // the activations a layer reads
  float* y = nullptr;  // the activations it writes
  double* scratch = nullptr;
  float inlineX[kInline];
  float inlineY[kInline];
  double inlineScratch[kInline];
  std::vector<float> heapX;
  std::vector<float> heapY;
  std::vector<double> heapScratch;
};

#endif
