// The kernels for processors with AVX-512 (F and VL): each group of eight
// neurons held as one vector of eight doubles, and for chunks too narrow to
// keep the converters busy, checked float chains.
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

TALVO_BEGIN_TARGET("avx512f,avx512vl,avx2,fma")
namespace talvo::kernels::avx512 {
namespace {

constexpr KernelIsa kIsa = KernelIsa::kAvx512;

#include "model/kernels/x86/logistic-inl.h"
#include "model/kernels/x86/small_layers-inl.h"
#include "model/kernels/x86/tiny_network-inl.h"
#include "model/kernels/x86/wide_layers-inl.h"

// Widening and narrowing with every lane selected: the same instructions as
// _mm512_cvtps_pd and _mm512_cvtpd_ps, whose GCC 12 forms warn of an
// uninitialised operand.
TALVO_INLINE __m512d Widen(__m256 v) { return _mm512_maskz_cvtps_pd(0xFF, v); }
TALVO_INLINE __m256 Narrow(__m512d v) { return _mm512_maskz_cvtpd_ps(0xFF, v); }

// One exact term in eight lanes.
TALVO_INLINE __m256 ExactTerm(__m256 sum, __m256 w, __m512d x) {
  return Narrow(_mm512_fmadd_pd(Widen(w), x, Widen(sum)));
}

// Exact terms (see wide_layers-inl.h), eight lanes in one vector.
struct ExactTerms {
  using Acc = __m256;
  using Input = __m512d;

  static TALVO_INLINE Acc Zero() { return _mm256_setzero_ps(); }
  static TALVO_INLINE Input Broadcast(float x) { return _mm512_set1_pd(x); }
  static TALVO_INLINE void Add(Acc& s, __m256 w, Input x) { s = ExactTerm(s, w, x); }
  static TALVO_INLINE void Bias(Acc& s, __m256 w) { Add(s, w, Broadcast(-1.0f)); }
  static TALVO_INLINE void Store(Acc s, float* out) { _mm256_storeu_ps(out, s); }
  template <int G>
  static TALVO_INLINE bool Agree(const Acc (&)[G]) {
    return true;
  }
};

// Checked float chains (see wide_layers-inl.h): each sum carried in float
// by a float FMA, the rule's term computed beside it from the same sum,
// and every bit in which the two ever part gathered by OR, so no
// dependency chain runs through the check (README.md, "Checked float
// chains").
struct CheckedTerms {
  struct Acc {
    __m256 sum;
    __m256i differs;
  };
  struct Input {
    __m256 f;
    __m512d d;
  };

  static TALVO_INLINE Acc Zero() { return {_mm256_setzero_ps(), _mm256_setzero_si256()}; }
  static TALVO_INLINE Input Broadcast(float x) { return {_mm256_set1_ps(x), _mm512_set1_pd(x)}; }
  static TALVO_INLINE void Add(Acc& s, __m256 w, const Input& x) {
    const __m256 rule = ExactTerm(s.sum, w, x.d);
    s.sum = _mm256_fmadd_ps(w, x.f, s.sum);
    // 0xF6 selects differs | (rule ^ sum).
    s.differs = _mm256_ternarylogic_epi32(s.differs, _mm256_castps_si256(rule),
                                          _mm256_castps_si256(s.sum), 0xF6);
  }
  // The bias term needs no check.
  static TALVO_INLINE void Bias(Acc& s, __m256 w) { s.sum = _mm256_sub_ps(s.sum, w); }
  static TALVO_INLINE void Store(const Acc& s, float* out) { _mm256_storeu_ps(out, s.sum); }
  template <int G>
  static TALVO_INLINE bool Agree(const Acc (&s)[G]) {
    __m256i anyDiffers = _mm256_setzero_si256();
    TALVO_UNROLL for (int g = 0; g < G; ++g) anyDiffers = _mm256_or_si256(anyDiffers, s[g].differs);
    return _mm256_testz_si256(anyDiffers, anyDiffers) != 0;
  }
};

#include "model/kernels/x86/network-inl.h"

}  // namespace

#include "model/kernels/x86/entry_points-inl.h"

}  // namespace talvo::kernels::avx512
TALVO_END_TARGET

#endif  // TALVO_X86_KERNELS
