// The kernels for processors with AVX2 and FMA: each group of eight neurons
// held as two vectors of four doubles, exact terms only.
#include "model/kernels/x86/x86_kernels.h"

#if TALVO_X86_KERNELS

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include "model/kernels/evaluate_rule.h"
#include "model/kernels/layer_walk.h"
#include "model/kernels/x86/target.h"
#include "talvo/feed_forward_net.h"

TALVO_BEGIN_TARGET("avx2,fma")
namespace talvo::kernels::avx2 {
namespace {

constexpr KernelIsa kIsa = KernelIsa::kAvx2;

#include "model/kernels/x86/logistic-inl.h"
#include "model/kernels/x86/small_layers-inl.h"
#include "model/kernels/x86/tiny_network-inl.h"
#include "model/kernels/x86/wide_layers-inl.h"

// Exact terms (see wide_layers-inl.h), eight lanes as two halves of four.
struct ExactTerms {
  struct Acc {
    __m128 half[2];
  };
  using Input = __m256d;

  static TALVO_INLINE Acc Zero() { return {{_mm_setzero_ps(), _mm_setzero_ps()}}; }
  static TALVO_INLINE Input Broadcast(float x) { return _mm256_set1_pd(x); }
  static TALVO_INLINE void Add(Acc& s, __m256 w, Input x) {
    s.half[0] = Term(s.half[0], _mm256_castps256_ps128(w), x);
    s.half[1] = Term(s.half[1], _mm256_extractf128_ps(w, 1), x);
  }
  static TALVO_INLINE void Bias(Acc& s, __m256 w) { Add(s, w, Broadcast(-1.0f)); }
  static TALVO_INLINE void Store(const Acc& s, float* out) {
    _mm_storeu_ps(out, s.half[0]);
    _mm_storeu_ps(out + 4, s.half[1]);
  }
  template <int G>
  static TALVO_INLINE bool Agree(const Acc (&)[G]) {
    return true;
  }

 private:
  // One exact term in four lanes: widen, fused multiply-add in double,
  // narrow.
  static TALVO_INLINE __m128 Term(__m128 sum, __m128 w, __m256d x) {
    return _mm256_cvtpd_ps(_mm256_fmadd_pd(_mm256_cvtps_pd(w), x, _mm256_cvtps_pd(sum)));
  }
};

using CheckedTerms = NoTerms;

#include "model/kernels/x86/network-inl.h"

}  // namespace

#include "model/kernels/x86/entry_points-inl.h"

}  // namespace talvo::kernels::avx2
TALVO_END_TARGET

#endif  // TALVO_X86_KERNELS
