#ifndef TALVO_MODEL_NETWORK_LAYER_KERNEL_ISAS_H
#define TALVO_MODEL_NETWORK_LAYER_KERNEL_ISAS_H

#include <cstddef>

#include "model/network/layer_kernel.h"

// The block kernel's loops (layer_kernel-inl.h) as each instruction set's
// build of them: plain code, and code for processors with AVX2 and FMA,
// where std::fma is one instruction and the loops over rows vectorise.
// layer_kernel.h's LayerSums and Activate choose between them.
namespace talvo::network {

namespace plain {
void LayerSums(const LayerView& layer, const float* x, std::size_t xStride, int rows, float* t,
               std::size_t tStride);
void Activate(const LayerView& layer, const float* t, std::size_t tStride, int rows, float* y,
              std::size_t yStride);
}  // namespace plain

// Built where the compiler can target AVX2 and FMA; run only where the
// processor has them and the kernel in use (kernels::ActiveKernelIsa) is
// not capped below them.
namespace fma {
void LayerSums(const LayerView& layer, const float* x, std::size_t xStride, int rows, float* t,
               std::size_t tStride);
void Activate(const LayerView& layer, const float* t, std::size_t tStride, int rows, float* y,
              std::size_t yStride);
}  // namespace fma

}  // namespace talvo::network

#endif
