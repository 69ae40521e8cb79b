#ifndef TALVO_MODEL_KERNELS_KERNELS_H
#define TALVO_MODEL_KERNELS_KERNELS_H

#include <cstdint>

#include "talvo/neuron_layer.h"

class FeedForwardNet;

// The inner loop of FeedForwardNet::Evaluate, in plain code or with AVX2 or
// AVX-512 vectors, whichever the processor has. Every kernel gives the bits
// of the rule in feed_forward_net.h; only the speed differs. Why the vector
// kernels are exact: kernels/README.md.
namespace talvo::kernels {

// Instruction sets a kernel can be built for, narrowest first.
enum class KernelIsa { kPlain, kAvx2, kAvx512 };

// What a kernel reads of a network: its input count and its layers, first
// hidden layer first, output layer last. Layer i reads layer i - 1's
// outputs, layer 0 the inputs; each neuron holds one weight per input and
// its bias weight last. Sixteen bytes, so that a view is passed and
// returned in two registers rather than through memory, where a copy of
// it, read whole just after its fields were written one by one, waits on
// the store buffer at the start of every pass.
struct NetView {
  const NeuronLayer* layers;
  int32_t inputCount;
  int32_t layerCount;
};
static_assert(sizeof(NetView) == 16);

// The view of `net`; asserts, in debug builds, that its sizes describe its
// layers.
NetView ViewOf(const FeedForwardNet& net);

// The way a kernel evaluates a part of a network (kernels/README.md).
enum class Path {
  kRule,         // the plain kernel: the rule, term by term
  kTiny,         // the whole network with its activations in a register
  kShort,        // a small layer's neurons, each a float chain checked once
  kLong,         // a small layer's neurons, each a float chain checked per term
  kWideChecked,  // a chunk of a wide layer: float chains checked per term
  kWideExact,    // a chunk of a wide layer: exact double terms
};

// Tiny networks: every layer of at most this many inputs and neurons.
inline constexpr int32_t kTinyWidth = 4;
// Small layers: neurons of at most this many inputs are short.
inline constexpr int32_t kShortNeuron = 16;
// Wide layers run in chunks of up to kChunkGroups groups of kLanes neurons.
inline constexpr int32_t kLanes = 8;
inline constexpr int32_t kChunkGroups = 8;
inline constexpr int32_t kChunk = kLanes * kChunkGroups;
// Chunks of at most this many groups take the checked float chains on
// AVX-512: there the exact terms would wait on their long chains, and
// beyond, the converters are busy either way.
inline constexpr int32_t kCheckedGroups = 4;

// Whether every layer of `net` has at most kTinyWidth inputs and neurons.
inline bool IsTiny(const NetView& net) {
  if (net.inputCount > kTinyWidth) return false;
  for (int32_t i = 0; i < net.layerCount; ++i) {
    if (net.layers[i].neuronCount > kTinyWidth) return false;
  }
  return true;
}

// The path the kernel for `isa` takes through neurons first ..
// first + kChunk - 1 of layer `layer` of `net`: the one choice every kernel
// makes, and what the kernel tests check their cases against. A tiny
// network is tiny in all its layers; a small layer takes one path in all
// its neurons.
inline Path ChoosePath(KernelIsa isa, const NetView& net, int32_t layer, int32_t first) {
  if (isa == KernelIsa::kPlain) return Path::kRule;
  if (IsTiny(net)) return Path::kTiny;
  const int32_t neurons = net.layers[layer].neuronCount;
  const int32_t inputs = layer == 0 ? net.inputCount : net.layers[layer - 1].neuronCount;
  // A layer too small to fill vector lanes is quicker one neuron at a time.
  const bool wide = neurons >= 3 && int64_t{neurons} * (int64_t{inputs} + 1) >= 64;
  if (!wide) return inputs <= kShortNeuron ? Path::kShort : Path::kLong;
  const int32_t count = neurons - first < kChunk ? neurons - first : kChunk;
  const int32_t groups = (count + kLanes - 1) / kLanes;
  return isa == KernelIsa::kAvx512 && groups <= kCheckedGroups ? Path::kWideChecked
                                                               : Path::kWideExact;
}

// A network kernel: the last layer's outputs for the activations
// inputs[0 .. net.inputCount) into outputs[0 .. its neuronCount). x and y
// are working storage for the layers between, each with room for the
// widest layer. No two of the four arrays may overlap.
using NetworkKernel = void (*)(const NetView& net, const float* inputs, float* x, float* y,
                               float* outputs);

// A logistics kernel: out[i] = Logistic(sums[i], 1.0f) for i < count; out
// may be sums.
using LogisticsKernel = void (*)(const float* sums, int32_t count, float* out);

// What an instruction set's kernels are.
struct Kernel {
  KernelIsa isa;
  NetworkKernel network;
  LogisticsKernel logistics;
};

// The kernels for `isa`; nullptr for an instruction set this build or this
// processor lacks.
const Kernel* KernelFor(KernelIsa isa);

// The widest kernel this processor and operating system can run.
KernelIsa SupportedKernelIsa();

// The widest kernel evaluations may use: the supported one, capped by the
// environment variable TALVO_KERNEL ("plain", "avx2" or "avx512"), which is
// read the first time this is called. Throws std::invalid_argument for any
// other value.
KernelIsa AvailableKernelIsa();

// The name of `isa` as TALVO_KERNEL spells it: "plain", "avx2", "avx512".
const char* KernelIsaName(KernelIsa isa);

// The instruction set that TALVO_KERNEL's `value` names; throws
// std::invalid_argument, with a message naming the variable and the
// values it takes, for anything else.
KernelIsa ParseKernelIsa(const char* value);

// The kernel evaluations use: the available one, narrowed by any live
// ScopedKernelIsaLimit.
KernelIsa ActiveKernelIsa();

// The kernels of ActiveKernelIsa().
const Kernel& ActiveKernel();

// The network kernel of ActiveKernelIsa(), kept at hand: a small network's
// whole pass costs about as much as choosing a kernel afresh.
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

}  // namespace talvo::kernels

#endif
