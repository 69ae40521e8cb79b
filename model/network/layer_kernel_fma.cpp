// The layer kernel compiled for AVX2 and FMA: eight-lane vectors.
#include "model/kernels/x86/x86_kernels.h"

#if TALVO_X86_KERNELS

#include <immintrin.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "model/kernels/x86/target.h"
#include "model/network/layer_kernel_isas.h"
#include "model/product/fma_product.h"

TALVO_BEGIN_TARGET("avx2,fma")
// Its functions have internal linkage, so this build's copies stay here.
#include "model/network/activation_functions.h"

namespace talvo::network::fma {
namespace {
constexpr kernels::KernelIsa kIsa = kernels::KernelIsa::kAvx2;
// 16 registers: 6 rows x 2 vectors of chains, 2 of B, 1 of A.
constexpr int kWideVectors = 2;
constexpr int kWideRows = 6;
constexpr int kNarrowRows = 8;
#include "model/simd/avx2-inl.h"
#include "model/product/fma_product-inl.h"
}  // namespace
#include "model/network/layer_kernel-inl.h"
}  // namespace talvo::network::fma
TALVO_END_TARGET

#endif
