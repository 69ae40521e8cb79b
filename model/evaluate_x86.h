#ifndef TALVO_MODEL_EVALUATE_X86_H
#define TALVO_MODEL_EVALUATE_X86_H

#include <cstdint>

class FeedForwardNet;

// The AVX2 and AVX-512 kernels, built where the compiler can target them
// (x86 with GCC or Clang) and run only where the processor has them.
#if (defined(__x86_64__) || defined(__i386__)) && \
    (defined(__GNUC__) || defined(__clang__))
#define TALVO_X86_KERNELS 1

// Network kernels (see NetworkKernel) for processors with AVX-512, and
// with AVX2 and FMA.
void Avx512Network(const FeedForwardNet& net, const float* inputs, float* x,
                   float* y, float* outputs);
void Avx2Network(const FeedForwardNet& net, const float* inputs, float* x,
                 float* y, float* outputs);

// The logistics both kernels use: out[i] = Logistic(sums[i], 1.0f) for
// i < count, for processors with AVX2 and FMA; out may be sums.
void Avx2Logistics(const float* sums, int32_t count, float* out);

#else
#define TALVO_X86_KERNELS 0
#endif

#endif
