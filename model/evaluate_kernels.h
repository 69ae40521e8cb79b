#ifndef TALVO_MODEL_EVALUATE_KERNELS_H
#define TALVO_MODEL_EVALUATE_KERNELS_H

#include <cstdint>

#include "model/neuron_layer.h"

class FeedForwardNet;

// The inner loop of FeedForwardNet::Evaluate, one layer at a time, in plain
// code or with AVX2 or AVX-512 vectors, whichever the processor has. Every
// kernel gives the same bits as the rule in feed_forward_net.h; only the
// speed differs (see evaluate_x86.cpp).

// Instruction sets a kernel can be built for, narrowest first.
enum class KernelIsa { kPlain, kAvx2, kAvx512 };

// The widest kernel this processor and operating system can run.
KernelIsa SupportedKernelIsa();

// The kernel evaluations use: the supported one, narrowed by any live
// ScopedKernelIsaLimit.
KernelIsa ActiveKernelIsa();

// A layer kernel: for each of the first layer.neuronCount neurons of
// `layer`, Logistic(sum, 1.0f) of its sum over the inputCount activations
// x, bias included, written to out[0 .. neuronCount). Each neuron must hold
// inputCount + 1 weights; out must not overlap x.
using LayerKernel = void (*)(const NeuronLayer& layer, const float* x,
                             int32_t inputCount, float* out);

// A network kernel: the last layer's outputs for the activations
// inputs[0 .. net.inputCount) into outputs[0 .. its neuronCount). x and y
// are working storage for the layers between, each with room for the
// widest layer. No two of the four arrays may overlap.
using NetworkKernel = void (*)(const FeedForwardNet& net, const float* inputs,
                               float* x, float* y, float* outputs);

// The network kernel for `isa`, or for the widest supported one when isa
// is wider than SupportedKernelIsa().
NetworkKernel SelectNetworkKernel(KernelIsa isa);

// SelectNetworkKernel(ActiveKernelIsa()), kept at hand: a small network's
// whole pass costs about as much as selecting a kernel afresh.
NetworkKernel ActiveNetworkKernel();

// Test and benchmark hook: while alive, evaluations use no kernel wider
// than `limit`. Limits nest; destroying one restores the limit that was in
// force when it was made. Meant for one thread; the programs never use it.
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
