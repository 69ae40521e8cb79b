#ifndef TALVO_MODEL_FORWARD_PASS_H
#define TALVO_MODEL_FORWARD_PASS_H

#include <vector>

#include "model/evaluate_kernels.h"

class FeedForwardNet;

// Working storage for forward passes on one thread: the activations of the
// layer being read, widened to double once for all its neurons, and the
// sums of the layer being computed. Reused from pass to pass, so a batch
// allocates little beyond its outputs.
class ForwardPass {
public:
  explicit ForwardPass(KernelIsa isa) : isa(isa) {}

  // What FeedForwardNet::Evaluate(inputs) returns: the last layer's
  // outputs, or an empty array when inputs does not hold inputCount values.
  std::vector<float> Run(const FeedForwardNet& net,
                         const std::vector<float>& inputs);

private:
  KernelIsa isa;
  std::vector<double> activations;
  std::vector<float> sums;
};

#endif
