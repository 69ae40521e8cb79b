#ifndef TALVO_MODEL_NETWORK_EXP_FLOAT_H
#define TALVO_MODEL_NETWORK_EXP_FLOAT_H

#include <cmath>
#include <cstdint>
#include <cstring>

// E(u) = e^u and M(u) = e^u - 1 in single precision, made of correctly
// rounded float operations alone, so that every machine gives the same
// bits. model/network/README.md derives their error bounds.
//
// Both reduce u = k ln 2 + r, k = round(u / ln 2), |r| <= ln 2 / 2 (and a
// hair), with ln 2 split into a high part of 15 significant bits (so that
// k * high is exact and u - k * high is exact) and a low part; then a
// Taylor polynomial of degree 7 by Horner's rule, and scaling by 2^k.
//
// The functions have internal linkage: each translation unit that includes
// this, compiled for its own instruction set, keeps its own copies.
namespace talvo::network {
namespace exp_detail {

inline constexpr float kLog2e = 0x1.715476p+0f;
// 1.5 * 2^23: adding it rounds a float of magnitude below 2^22 to an integer.
inline constexpr float kRoundToInteger = 0x1.8p+23f;
inline constexpr float kLn2High = 0x1.62e4p-1f;
inline constexpr float kLn2Low = 0x1.7f7d1cp-20f;
// 1 / n! for n = 7 down to 2, rounded to float.
inline constexpr float kTaylor[] = {1.0f / 5040.0f, 1.0f / 720.0f, 1.0f / 120.0f,
                                    1.0f / 24.0f,   1.0f / 6.0f,   0.5f};

// 2^k for -126 <= k <= 127, from its bits.
static inline float Pow2(int32_t k) {
  const uint32_t bits = static_cast<uint32_t>(k + 127) << 23;
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

struct Reduced {
  int32_t k;
  float r;
  float h;  // the polynomial's part from r^2 up: (e^r - 1 - r) / r^2
};

// u = k ln 2 + r, for |u| <= 104.
static inline Reduced Reduce(float u) {
  const float kf = std::fma(u, kLog2e, kRoundToInteger) - kRoundToInteger;
  float r = std::fma(-kf, kLn2High, u);
  r = std::fma(-kf, kLn2Low, r);
  float h = kTaylor[0];
  for (int i = 1; i < 6; ++i) h = std::fma(h, r, kTaylor[i]);
  return {static_cast<int32_t>(kf), r, h};
}

}  // namespace exp_detail

// e^u: +inf above about 88.72, 0 below about -103.97, subnormal between,
// NaN for NaN.
static inline float E(float u) {
  using namespace exp_detail;
  // Clamped first, so that the conversion to an integer is defined (a NaN
  // becomes -104 here and is given back at the end).
  float uc = u > -104.0f ? u : -104.0f;
  uc = uc < 89.0f ? uc : 89.0f;
  const Reduced x = Reduce(uc);
  const float p = std::fma(std::fma(x.h, x.r, 1.0f), x.r, 1.0f);
  // 2^k in two factors, each a normal float, so that p * 2^k1 is exact and
  // the one rounding is the last multiply's, overflow and subnormal alike.
  const int32_t k1 = x.k / 2;
  const float value = p * Pow2(k1) * Pow2(x.k - k1);
  return u == u ? value : u;
}

// e^u - 1: -1 below about -17.3, exact -0 and +0 kept, NaN for NaN.
static inline float M(float u) {
  using namespace exp_detail;
  float uc = u > -18.0f ? u : -18.0f;
  uc = uc < 88.0f ? uc : 88.0f;
  const Reduced x = Reduce(uc);
  const float q = std::fma(x.h, x.r * x.r, x.r);  // e^r - 1
  const float s = Pow2(x.k);
  // 2^k (1 + q) - 1 = 2^k q + (2^k - 1), with 2^k - 1 exact for |k| <= 24;
  // below that, 2^k (1 + q) is far below an ulp of 1 and is added to -1.
  const float value = x.k < -24 ? std::fma(s, q, s) - 1.0f : std::fma(s, q, s - 1.0f);
  if (u > 88.0f) return E(u);
  return u == u && u != 0.0f ? value : u;
}

}  // namespace talvo::network

#endif
