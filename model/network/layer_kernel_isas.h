#ifndef TALVO_MODEL_NETWORK_LAYER_KERNEL_ISAS_H
#define TALVO_MODEL_NETWORK_LAYER_KERNEL_ISAS_H

#include <cstddef>
#include <cstdint>

#include "model/kernels/kernels.h"
#include "model/network/layer_kernel.h"
#include "model/product/fma_product.h"

// The layer kernel's arithmetic as each instruction set's build of it
// (layer_kernel-inl.h over model/product/fma_product-inl.h and that
// instruction set's vector in model/simd): one table of entry points a
// build, all giving the same bits.
namespace talvo::network {

struct Arithmetic {
  kernels::KernelIsa isa;
  // Floats that pack writes for B of `depth` rows and `cols` columns.
  std::size_t (*packedFloats)(int32_t depth, int32_t cols);
  // B(k, j) = b[k * depthStride + j * colStride] packed for this build's
  // products.
  void (*pack)(const float* b, std::size_t depthStride, std::size_t colStride, int32_t depth,
               int32_t cols, float* packed);
  // C = the product's chains, from 0 or, when fromC, from C's values.
  void (*chains)(const product::Product& p, bool fromC);
  // C = steepness * (chain - bias), the chains from 0, bias the packed
  // row after the depth.
  void (*biasedSums)(const product::Product& p, float steepness);
  // One row's sums from the layer's own weights (LayerSums of one row).
  void (*rowSums)(const LayerView& layer, const float* x, float* t);
  // layer_kernel.h's Activate.
  void (*activate)(const LayerView& layer, const float* t, std::size_t tStride, int rows,
                   float* y, std::size_t yStride);
  // layer_kernel.h's Backward.
  void (*backward)(const LayerView& layer, const float* t, const float* y, const float* g,
                   float* delta, int rows);
  // layer_kernel.h's AddTo.
  void (*addTo)(float* total, const float* values, std::size_t count);
};

// The build for `isa`; nullptr for one this build or processor lacks.
const Arithmetic* ArithmeticFor(kernels::KernelIsa isa);

// The build of kernels::ActiveKernelIsa().
const Arithmetic& ActiveArithmetic();

}  // namespace talvo::network

#endif
