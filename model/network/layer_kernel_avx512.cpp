// The layer kernel compiled for AVX-512F: sixteen-lane vectors.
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

TALVO_BEGIN_TARGET("avx512f,avx512vl,avx2,fma")
// Its functions have internal linkage, so this build's copies stay here.
#include "model/network/activation_functions.h"

namespace talvo::network::avx512 {
namespace {
constexpr kernels::KernelIsa kIsa = kernels::KernelIsa::kAvx512;
// 32 registers: 6 rows x 4 vectors of chains, 4 of B, 1 of A.
constexpr int kWideVectors = 4;
constexpr int kWideRows = 6;
constexpr int kNarrowRows = 8;
#include "model/simd/avx512-inl.h"
#include "model/product/fma_product-inl.h"
}  // namespace
#include "model/network/layer_kernel-inl.h"
}  // namespace talvo::network::avx512
TALVO_END_TARGET

#endif
