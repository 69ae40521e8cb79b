// The block kernel's loops compiled for AVX2 and FMA.
#include "model/kernels/x86/x86_kernels.h"

#if TALVO_X86_KERNELS

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "model/kernels/x86/target.h"
#include "model/network/layer_kernel_isas.h"

TALVO_BEGIN_TARGET("avx2,fma")
// Its functions have internal linkage, so this build's copies stay here.
#include "model/network/activation_functions.h"

namespace talvo::network::fma {
#include "model/network/layer_kernel-inl.h"
}  // namespace talvo::network::fma
TALVO_END_TARGET

#endif
