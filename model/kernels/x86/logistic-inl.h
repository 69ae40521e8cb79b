// The kernels' logistic, four lanes at a time: e' = 2^k P(f) in place of
// the C library's exp, each lane vouched for against the rule's rounding
// or redone by the rule. Why that is exact: README.md, "The logistic".
//
// Included by an instruction set's translation unit inside its namespace
// and target region (avx2.cpp, avx512.cpp); includes nothing itself.

constexpr double kExpLimit = 87.0;
constexpr double kVanishing = -104.0;
constexpr int64_t kMidpointMargin = int64_t{1} << 14;  // ulps of q

// True when MXCSR rounds to nearest, the mode the check assumes.
inline bool RoundsToNearest() { return (_mm_getcsr() & 0x6000) == 0; }

// A double in every lane.
TALVO_INLINE __m256d Splat(double v) { return _mm256_set1_pd(v); }

constexpr double kLn2 = 0x1.62e42fefa39efp-1;

// ln(2)^i / i!, the coefficient of f^i in 2^f = e^(f ln 2).
constexpr double TwoPowerCoefficient(int i) {
  return i == 0 ? 1.0 : TwoPowerCoefficient(i - 1) * kLn2 / i;
}

// 2^f for |f| <= 1/2: Taylor's polynomial of degree 11, in Estrin's order
// (four operations deep rather than eleven).
inline __m256d TwoPower(__m256d f) {
  constexpr double c1 = TwoPowerCoefficient(1), c2 = TwoPowerCoefficient(2),
                   c3 = TwoPowerCoefficient(3), c4 = TwoPowerCoefficient(4),
                   c5 = TwoPowerCoefficient(5), c6 = TwoPowerCoefficient(6),
                   c7 = TwoPowerCoefficient(7), c8 = TwoPowerCoefficient(8),
                   c9 = TwoPowerCoefficient(9), c10 = TwoPowerCoefficient(10),
                   c11 = TwoPowerCoefficient(11);
  const __m256d f2 = _mm256_mul_pd(f, f);
  const __m256d f4 = _mm256_mul_pd(f2, f2);
  const __m256d f8 = _mm256_mul_pd(f4, f4);
  const __m256d p01 = _mm256_fmadd_pd(f, Splat(c1), Splat(1.0));
  const __m256d p23 = _mm256_fmadd_pd(f, Splat(c3), Splat(c2));
  const __m256d p45 = _mm256_fmadd_pd(f, Splat(c5), Splat(c4));
  const __m256d p67 = _mm256_fmadd_pd(f, Splat(c7), Splat(c6));
  const __m256d p89 = _mm256_fmadd_pd(f, Splat(c9), Splat(c8));
  const __m256d pAB = _mm256_fmadd_pd(f, Splat(c11), Splat(c10));
  const __m256d p03 = _mm256_fmadd_pd(f2, p23, p01);
  const __m256d p47 = _mm256_fmadd_pd(f2, p67, p45);
  const __m256d p8B = _mm256_fmadd_pd(f2, pAB, p89);
  return _mm256_fmadd_pd(f8, p8B, _mm256_fmadd_pd(f4, p47, p03));
}

// e^-s for |s| <= kExpLimit, as 2^k 2^f with t = -s / ln 2 rounded once,
// k = round(t) and f = t - k (exact); other lanes give some value, never a
// trap.
inline __m256d NegExp(__m256d s) {
  const __m256d t = _mm256_mul_pd(s, Splat(-1.0 / kLn2));
  const __m256d k = _mm256_round_pd(t, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  // k + 1.5 * 2^52 holds k, of magnitude below 2^7, in its low bits, and
  // adding those to the exponent field multiplies by 2^k; 2^f lies in
  // [0.7, 1.42], so no result within the limit leaves the normal range.
  const __m256d kShifted = _mm256_add_pd(k, Splat(0x1.8p52));
  const __m256i scale = _mm256_slli_epi64(_mm256_castpd_si256(kShifted), 52);
  return _mm256_castsi256_pd(
      _mm256_add_epi64(_mm256_castpd_si256(TwoPower(_mm256_sub_pd(t, k))), scale));
}

// 2^(j/8) for j = 0 .. 7, each the nearest double.
constexpr double kEighthPowers[8] = {
    0x1.0000000000000p+0, 0x1.172b83c7d517bp+0, 0x1.306fe0a31b715p+0, 0x1.4bfdad5362a27p+0,
    0x1.6a09e667f3bcdp+0, 0x1.8ace5422aa0dbp+0, 0x1.ae89f995ad3adp+0, 0x1.d5818dcfba487p+0};

// 2^(g/8) for |g| <= 1/2: Taylor's polynomial of degree 7, in Estrin's
// order (three operations deep).
inline __m256d TwoPowerEighth(__m256d g) {
  constexpr double c1 = TwoPowerCoefficient(1) / 8, c2 = TwoPowerCoefficient(2) / 64,
                   c3 = TwoPowerCoefficient(3) / 512, c4 = TwoPowerCoefficient(4) / 4096,
                   c5 = TwoPowerCoefficient(5) / 32768, c6 = TwoPowerCoefficient(6) / 262144,
                   c7 = TwoPowerCoefficient(7) / 2097152;
  const __m256d g2 = _mm256_mul_pd(g, g);
  const __m256d g4 = _mm256_mul_pd(g2, g2);
  const __m256d p01 = _mm256_fmadd_pd(g, Splat(c1), Splat(1.0));
  const __m256d p23 = _mm256_fmadd_pd(g, Splat(c3), Splat(c2));
  const __m256d p45 = _mm256_fmadd_pd(g, Splat(c5), Splat(c4));
  const __m256d p67 = _mm256_fmadd_pd(g, Splat(c7), Splat(c6));
  return _mm256_fmadd_pd(g4, _mm256_fmadd_pd(g2, p67, p45), _mm256_fmadd_pd(g2, p23, p01));
}

// 1 + e^-s for |s| <= kExpLimit, as 1 + 2^k 2^(j/8) 2^(g/8) with
// u = -8 s / ln 2 (rounded), n = round(u) = 8 k + j (0 <= j < 8) and
// g = u - n (exact); the table entry, scaled by 2^k, waits on n alone, and
// the 1 is added in the last step of the polynomial. Other lanes give some
// value, never a trap. AVX-512 only: the table is one permute of two
// registers.
template <KernelIsa isa>
TALVO_INLINE __m256d OnePlusNegExpByTable(__m256d s) {
  static_assert(isa == KernelIsa::kAvx512);
  const __m256d u = _mm256_mul_pd(s, Splat(-8.0 / kLn2));
  const __m256d n = _mm256_round_pd(u, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  // n + 1.5 * 2^52 holds n, of magnitude below 2^10, in its low bits: the
  // low three pick j, and those above, shifted into the exponent field,
  // multiply by 2^k (modulo 2^64, so for negative k too); the scaled entry
  // lies in [2^-126, 2^126] within the limit.
  const __m256i bits = _mm256_castpd_si256(_mm256_add_pd(n, Splat(0x1.8p52)));
  const __m256d entry =
      _mm256_permutex2var_pd(_mm256_loadu_pd(kEighthPowers), bits, _mm256_loadu_pd(kEighthPowers + 4));
  const __m256i scale = _mm256_slli_epi64(_mm256_srli_epi64(bits, 3), 52);
  const __m256d scaled = _mm256_castsi256_pd(_mm256_add_epi64(_mm256_castpd_si256(entry), scale));
  return _mm256_fmadd_pd(scaled, TwoPowerEighth(_mm256_sub_pd(u, n)), Splat(1.0));
}

// 1 + e^-s for |s| <= kExpLimit: by the table where AVX-512 has its
// permute, else 1 + NegExp(s).
template <KernelIsa isa>
TALVO_INLINE __m256d OnePlusNegExp(__m256d s) {
  if constexpr (isa == KernelIsa::kAvx512) {
    return OnePlusNegExpByTable<isa>(s);
  } else {
    return _mm256_add_pd(Splat(1.0), NegExp(s));
  }
}

// 1 / d, but 1 in the lanes of `saturated` and 0 in those of `vanishing`
// (which never meet): on AVX-512 the division itself writes those lanes,
// under a mask, rather than blends after it.
template <KernelIsa isa>
TALVO_INLINE __m256d Quotient(__m256d d, __m256d saturated, __m256d vanishing) {
  const __m256d one = Splat(1.0);
  if constexpr (isa == KernelIsa::kAvx512) {
    const __mmask8 outside = static_cast<__mmask8>(
        _mm256_movemask_pd(_mm256_or_pd(saturated, vanishing)));
    return _mm256_mask_div_pd(_mm256_and_pd(saturated, one), static_cast<__mmask8>(~outside),
                              one, d);
  } else {
    return _mm256_andnot_pd(vanishing, _mm256_blendv_pd(_mm256_div_pd(one, d), one, saturated));
  }
}

// Logistic(sums[j]) in lane j of `out`, and a mask of the lanes that the
// rule must redo (bit j for lane j); assumes rounding to nearest.
inline int FastLogistic4(__m128 sums, __m128& out) {
  const __m256d s = _mm256_cvtps_pd(sums);
  const __m256d saturated = _mm256_cmp_pd(s, Splat(kExpLimit), _CMP_GT_OQ);
  const __m256d vanishing = _mm256_cmp_pd(s, Splat(kVanishing), _CMP_LE_OQ);
  const __m256d q = Quotient<kIsa>(OnePlusNegExp<kIsa>(s), saturated, vanishing);
  out = _mm256_cvtpd_ps(q);
  // Midpoints are the doubles in q's binade whose low 29 bits are 2^28;
  // adding margin - 2^28 modulo 2^29 maps those within the margin onto
  // [0, 2 margin).
  const __m256i low = _mm256_and_si256(
      _mm256_add_epi64(_mm256_castpd_si256(q),
                       _mm256_set1_epi64x(kMidpointMargin - (int64_t{1} << 28))),
      _mm256_set1_epi64x((int64_t{1} << 29) - 1));
  const __m256i nearMidpoint = _mm256_cmpgt_epi64(_mm256_set1_epi64x(2 * kMidpointMargin), low);
  // Below -87 and above -104, or NaN.
  const __m256d subnormal =
      _mm256_andnot_pd(vanishing, _mm256_cmp_pd(s, Splat(-kExpLimit), _CMP_NGE_UQ));
  return _mm256_movemask_pd(_mm256_or_pd(_mm256_castsi256_pd(nearMidpoint), subnormal));
}

// The lanes of `fast` that FastLogistic4 flagged in `redo`, by the rule.
TALVO_OUT_OF_LINE __m128 RedoLogistics(__m128 sums, __m128 fast, int redo) {
  alignas(16) float s[4];
  alignas(16) float out[4];
  _mm_store_ps(s, sums);
  _mm_store_ps(out, fast);
  for (int j = 0; j < 4; ++j) {
    if ((redo >> j) & 1) out[j] = FeedForwardNet::Logistic(s[j], 1.0f);
  }
  return _mm_load_ps(out);
}

// Logistic(sums[j]) in lane j; `nearest` is RoundsToNearest(), which the
// callers read once for all the logistics of a layer or a network: reading
// MXCSR costs about as much as a tiny layer's terms.
TALVO_INLINE __m128 Logistic4(__m128 sums, bool nearest) {
  __m128 out = sums;
  const int redo = nearest ? FastLogistic4(sums, out) : 0xF;
  return __builtin_expect(redo != 0, 0) ? RedoLogistics(sums, out, redo) : out;
}

// Logistic(sums[i]) into out[i] for i < count; out may be sums.
inline void LogisticsOf(const float* sums, int32_t count, float* out) {
  const bool nearest = RoundsToNearest();
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    _mm_storeu_ps(out + i, Logistic4(_mm_loadu_ps(sums + i), nearest));
  }
  if (i == count) return;
  alignas(16) float tail[4] = {};
  std::copy(sums + i, sums + count, tail);
  _mm_store_ps(tail, Logistic4(_mm_load_ps(tail), nearest));
  std::copy(tail, tail + (count - i), out + i);
}
