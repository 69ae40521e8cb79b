// The kernel table, the choice of kernel, and the plain kernel, which is the
// rule itself.
#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "model/kernels/evaluate_rule.h"
#include "model/kernels/kernels.h"
#include "model/kernels/layer_walk.h"
#include "model/kernels/x86/x86_kernels.h"
#include "talvo/feed_forward_net.h"

namespace talvo::kernels {
namespace {

// Each neuron's sum comes from RuleSum over x[0 .. n), with its bias weight at index n, and passes
// through the logistic with gain 1. The plain kernel is therefore the rule itself.
void PlainLayer(const NetView& net, int32_t layer, const float* x, int32_t n, float* out) {
  const NeuronLayer& neurons = net.layers[layer];
  for (int32_t i = 0; i < neurons.neuronCount; ++i) {
    out[i] = FeedForwardNet::Logistic(RuleSum(neurons.neurons[i].weights.data(), x, n), 1.0f);
  }
}

// WalkLayers calls PlainLayer directly for each layer, alternating x and y between layers, so no
// function pointer is followed per layer.
void PlainNetwork(const NetView& net, const float* inputs, float* x, float* y, float* outputs) {
  WalkLayers<PlainLayer>(net, inputs, x, y, outputs);
}

void PlainLogistics(const float* sums, int32_t count, float* out) {
  for (int32_t i = 0; i < count; ++i) out[i] = FeedForwardNet::Logistic(sums[i], 1.0f);
}

// Every kernel of this build, indexed by KernelIsa.
constexpr Kernel kKernels[] = {
    {KernelIsa::kPlain, PlainNetwork, PlainLogistics},
#if TALVO_X86_KERNELS
    {KernelIsa::kAvx2, avx2::Network, avx2::Logistics},
    {KernelIsa::kAvx512, avx512::Network, avx512::Logistics},
#endif
};

// All three names are listed whether or not this build has the x86 kernels, so TALVO_KERNEL
// accepts each of them. The cap is applied later by taking the minimum.
constexpr KernelIsa kIsas[] = {KernelIsa::kPlain, KernelIsa::kAvx2, KernelIsa::kAvx512};

KernelIsa DetectIsa() {
#if TALVO_X86_KERNELS
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")) {
    return KernelIsa::kAvx512;
  }
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
    return KernelIsa::kAvx2;
  }
#endif
  return KernelIsa::kPlain;
}

// When the variable is unset there is no cap, because kAvx512 is the widest set and taking the
// minimum leaves the supported set unchanged.
KernelIsa IsaFromEnvironment() {
  const char* value = std::getenv("TALVO_KERNEL");
  return value == nullptr ? KernelIsa::kAvx512 : ParseKernelIsa(value);
}

// The widest kernel evaluations may use; lowered only by the hook.
std::atomic<KernelIsa> isaLimit{KernelIsa::kAvx512};

// The network kernel for the active instruction set, once known; set on
// first use (every thread computes the same value) and by the hook.
std::atomic<NetworkKernel> activeKernel{nullptr};

#ifndef NDEBUG
// The public fields agree: the four sizes, the layers and every neuron's
// weights (feed_forward_net.h, neuron_layer.h, neuron.h).
void AssertSizesDescribeLayers(const FeedForwardNet& net) {
  assert(net.hiddenLayerCount >= 0);
  assert(net.layers.size() == static_cast<size_t>(net.hiddenLayerCount) + 1);
  assert(net.layers.front().inputsPerNeuron == net.inputCount);
  assert(net.layers.back().neuronCount == net.outputCount);
  for (size_t i = 0; i < net.layers.size(); ++i) {
    const NeuronLayer& layer = net.layers[i];
    assert(i == 0 || layer.inputsPerNeuron == net.layers[i - 1].neuronCount);
    assert(i + 1 == net.layers.size() || layer.neuronCount == net.hiddenLayerWidth);
    assert(layer.neurons.size() == static_cast<size_t>(layer.neuronCount));
    for (const Neuron& neuron : layer.neurons) {
      assert(neuron.weightCount == layer.inputsPerNeuron + 1);
      assert(neuron.weights.size() == static_cast<size_t>(neuron.weightCount));
    }
  }
}
#endif

}  // namespace

// Only the pointer to the layers and two counts are taken. By the debug assertions, layerCount is
// hiddenLayerCount + 1.
NetView ViewOf(const FeedForwardNet& net) {
#ifndef NDEBUG
  AssertSizesDescribeLayers(net);
#endif
  return {net.layers.data(), net.inputCount, static_cast<int32_t>(net.layers.size())};
}

const Kernel* KernelFor(KernelIsa isa) {
  // The comparison relies on KernelIsa being ordered narrowest first. For example, on a processor
  // with only AVX2, kAvx512 gives nullptr even though its kernels are built.
  if (isa > SupportedKernelIsa()) return nullptr;
  for (const Kernel& kernel : kKernels) {
    if (kernel.isa == isa) return &kernel;
  }
  return nullptr;
}

KernelIsa SupportedKernelIsa() {
  static const KernelIsa supported = DetectIsa();
  return supported;
}

const char* KernelIsaName(KernelIsa isa) {
  switch (isa) {
    case KernelIsa::kAvx512: return "avx512";
    case KernelIsa::kAvx2: return "avx2";
    case KernelIsa::kPlain: break;
  }
  return "plain";
}

KernelIsa ParseKernelIsa(const char* value) {
  for (const KernelIsa isa : kIsas) {
    if (std::strcmp(value, KernelIsaName(isa)) == 0) return isa;
  }
  throw std::invalid_argument("TALVO_KERNEL is \"" + std::string(value) +
                              "\"; it takes plain, avx2 or avx512");
}

KernelIsa AvailableKernelIsa() {
  // Supported avx512 with TALVO_KERNEL=avx2 gives avx2, while supported avx2 with avx512 gives
  // avx2. If parsing throws, the static stays uninitialised, so the next call reads the variable
  // again.
  static const KernelIsa available = std::min(SupportedKernelIsa(), IsaFromEnvironment());
  return available;
}

KernelIsa ActiveKernelIsa() {
  return std::min(AvailableKernelIsa(), isaLimit.load(std::memory_order_relaxed));
}

// The result is never null: the active set is at most the supported one, and every set up to the
// supported one has an entry in kKernels.
const Kernel& ActiveKernel() { return *KernelFor(ActiveKernelIsa()); }

NetworkKernel ActiveNetworkKernel() {
  // Relaxed ordering is enough here. A stale or null read only leads to recomputing the kernel,
  // and threads that race store the same pointer.
  NetworkKernel kernel = activeKernel.load(std::memory_order_relaxed);
  if (kernel == nullptr) {
    kernel = KernelFor(ActiveKernelIsa())->network;
    activeKernel.store(kernel, std::memory_order_relaxed);
  }
  return kernel;
}

// Exchanging saves the outer limit so that limits can nest. Clearing the cached kernel makes the
// next ActiveNetworkKernel choose again under the new limit.
ScopedKernelIsaLimit::ScopedKernelIsaLimit(KernelIsa limit)
    : previous(isaLimit.exchange(limit)) {
  activeKernel.store(nullptr);
}

// The restored limit invalidates the cache in the same way.
ScopedKernelIsaLimit::~ScopedKernelIsaLimit() {
  isaLimit.store(previous);
  activeKernel.store(nullptr);
}

}  // namespace talvo::kernels
