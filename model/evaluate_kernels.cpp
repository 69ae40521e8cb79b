// Kernel selection and the plain kernel, which is the rule itself.
#include "model/evaluate_kernels.h"

#include <algorithm>
#include <atomic>

#include "model/evaluate_rule.h"
#include "model/layer_walk.h"
#include "model/evaluate_x86.h"

namespace {

// The widest kernel evaluations may use; lowered only by the hook.
std::atomic<KernelIsa> isaLimit{KernelIsa::kAvx512};

// The network kernel for the active instruction set, once known; set on
// first use (every thread computes the same value) and by the hook.
std::atomic<NetworkKernel> activeKernel{nullptr};

void PlainLayer(const NeuronLayer& layer, const float* x, int32_t n,
                float* out) {
  for (int32_t i = 0; i < layer.neuronCount; ++i) {
    out[i] = RuleLogistic(RuleSum(layer.neurons[i].weights.data(), x, n));
  }
}

void PlainNetwork(const FeedForwardNet& net, const float* inputs, float* x,
                  float* y, float* outputs) {
  WalkLayers<PlainLayer>(net, inputs, x, y, outputs);
}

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

}  // namespace

KernelIsa SupportedKernelIsa() {
  static const KernelIsa supported = DetectIsa();
  return supported;
}

KernelIsa ActiveKernelIsa() {
  return std::min(SupportedKernelIsa(), isaLimit.load(std::memory_order_relaxed));
}

NetworkKernel SelectNetworkKernel(KernelIsa isa) {
  switch (std::min(isa, SupportedKernelIsa())) {
#if TALVO_X86_KERNELS
    case KernelIsa::kAvx512:
      return Avx512Network;
    case KernelIsa::kAvx2:
      return Avx2Network;
#endif
    default:
      return PlainNetwork;
  }
}

NetworkKernel ActiveNetworkKernel() {
  NetworkKernel kernel = activeKernel.load(std::memory_order_relaxed);
  if (kernel == nullptr) {
    kernel = SelectNetworkKernel(ActiveKernelIsa());
    activeKernel.store(kernel, std::memory_order_relaxed);
  }
  return kernel;
}

ScopedKernelIsaLimit::ScopedKernelIsaLimit(KernelIsa limit)
    : previous(isaLimit.exchange(limit)) {
  activeKernel.store(nullptr);
}

ScopedKernelIsaLimit::~ScopedKernelIsaLimit() {
  isaLimit.store(previous);
  activeKernel.store(nullptr);
}
