#ifndef TALVO_MODEL_EVALUATE_KERNELS_H
#define TALVO_MODEL_EVALUATE_KERNELS_H

#include <cstdint>

#include "model/neuron_layer.h"

// The inner loops of FeedForwardNet::Evaluate: the bias-adjusted sums of one
// layer, computed by the rule in feed_forward_net.h, and their logistics;
// in plain code or with AVX2 or AVX-512 vectors, whichever the processor
// has. Every kernel gives the same bits; only the speed differs.

// Instruction sets a kernel can be built for, narrowest first.
enum class KernelIsa { kPlain, kAvx2, kAvx512 };

// The widest kernel this processor and operating system can run.
KernelIsa SupportedKernelIsa();

// The kernel evaluations use: the supported one, narrowed by any live
// ScopedKernelIsaLimit.
KernelIsa ActiveKernelIsa();

// The outputs of one layer: for each of its first layer.neuronCount
// neurons, FeedForwardNet::Logistic(sum, 1.0f) of its sum over the
// inputCount inputs x (float activations widened to double), bias
// included, widened to double and written to out[0 .. neuronCount). Each
// neuron must hold inputCount + 1 weights; `sums` is room for neuronCount
// floats; out must not overlap x. An isa above SupportedKernelIsa() runs
// the widest supported kernel.
void ComputeLayer(KernelIsa isa, const NeuronLayer& layer, const double* x,
                  int32_t inputCount, float* sums, double* out);

// Test hook: while alive, evaluations use no kernel wider than `limit`.
// Limits nest; destroying one restores the limit that was in force when it
// was made. Meant for tests on one thread; the programs never use it.
class ScopedKernelIsaLimit {
public:
  explicit ScopedKernelIsaLimit(KernelIsa limit);
  ~ScopedKernelIsaLimit();
  ScopedKernelIsaLimit(const ScopedKernelIsaLimit&) = delete;
  ScopedKernelIsaLimit& operator=(const ScopedKernelIsaLimit&) = delete;

private:
  KernelIsa previous;
};

#endif
