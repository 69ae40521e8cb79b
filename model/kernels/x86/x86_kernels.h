#ifndef TALVO_MODEL_KERNELS_X86_X86_KERNELS_H
#define TALVO_MODEL_KERNELS_X86_X86_KERNELS_H

#include <cstdint>

#include "model/kernels/kernels.h"

// The AVX2 and AVX-512 kernels, built where the compiler can target them
// (x86 with GCC or Clang) and run only where the processor has them. Each
// instruction set's kernels live in a translation unit and a namespace of
// their own (avx2.cpp, avx512.cpp), which stamp out the shared -inl.h code.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define TALVO_X86_KERNELS 1

namespace talvo::kernels {
namespace avx2 {
void Network(const NetView& net, const float* inputs, float* x, float* y, float* outputs);
void Logistics(const float* sums, int32_t count, float* out);
}  // namespace avx2
namespace avx512 {
void Network(const NetView& net, const float* inputs, float* x, float* y, float* outputs);
void Logistics(const float* sums, int32_t count, float* out);
}  // namespace avx512
}  // namespace talvo::kernels

#else
#define TALVO_X86_KERNELS 0
#endif

#endif
