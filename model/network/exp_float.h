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
// 1 / n!, rounded to float.
inline constexpr float kInverse7 = 1.0f / 5040.0f;
inline constexpr float kInverse6 = 1.0f / 720.0f;
inline constexpr float kInverse5 = 1.0f / 120.0f;
inline constexpr float kInverse4 = 1.0f / 24.0f;
inline constexpr float kInverse3 = 1.0f / 6.0f;
inline constexpr float kInverse2 = 0.5f;

// 1.5 * 2^23's bits: a float of that binade holding 1.5 * 2^23 + k has
// these bits plus k.
inline constexpr uint32_t kRoundToIntegerBits = 0x4B400000u;

inline uint32_t BitsOf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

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

// u = k ln 2 + r, for |u| <= 104; for a NaN, r is NaN and k of no meaning.
// k is read from the bits of the rounded sum, never converted from a float
// (which a NaN would make undefined).
static inline Reduced Reduce(float u) {
  const float shifted = std::fma(u, kLog2e, kRoundToInteger);
  const float kf = shifted - kRoundToInteger;
  const auto k = static_cast<int32_t>(BitsOf(shifted) - kRoundToIntegerBits) % 256;
  float r = std::fma(-kf, kLn2High, u);
  r = std::fma(-kf, kLn2Low, r);
  float h = std::fma(kInverse7, r, kInverse6);
  h = std::fma(h, r, kInverse5);
  h = std::fma(h, r, kInverse4);
  h = std::fma(h, r, kInverse3);
  h = std::fma(h, r, kInverse2);
  return {k, r, h};
}

}  // namespace exp_detail

// e^u: +inf above about 88.72, 0 below about -103.97, subnormal between,
// NaN for NaN.
static inline float E(float u) {
  using namespace exp_detail;
  // Clamped by selections that keep a NaN, which then reaches the result
  // through r; loops of this vectorise, having no branch.
  float uc = u < -104.0f ? -104.0f : u;
  uc = uc > 89.0f ? 89.0f : uc;
  const Reduced x = Reduce(uc);
  const float p = std::fma(std::fma(x.h, x.r, 1.0f), x.r, 1.0f);
  // 2^k in two factors, each a normal float, so that p * 2^k1 is exact and
  // the one rounding is the last multiply's, overflow and subnormal alike.
  const int32_t k1 = x.k / 2;
  return p * Pow2(k1) * Pow2(x.k - k1);
}

// e^u - 1: -1 below about -17.3, +inf above about 88.72, -0 and +0 kept,
// NaN for NaN.
static inline float M(float u) {
  using namespace exp_detail;
  float uc = u < -18.0f ? -18.0f : u;
  uc = uc > 89.0f ? 89.0f : uc;
  const Reduced x = Reduce(uc);
  const float q = std::fma(x.h, x.r * x.r, x.r);  // e^r - 1
  // 2^k (1 + q) - 1 = 2^k q + (2^k - 1), with 2^k - 1 exact for |k| <= 24.
  // Below, 2^k (1 + q) is far below an ulp of 1 and is added to -1; above,
  // the -1 is at most half an ulp and is left out, and 2^k is two factors as
  // in E.
  const float s = Pow2(x.k < 127 ? x.k : 127);
  const int32_t k1 = x.k / 2;
  const float s1 = Pow2(k1);
  const float middle = std::fma(s, q, s - 1.0f);
  const float low = std::fma(s, q, s) - 1.0f;
  const float high = std::fma(s1, q, s1) * Pow2(x.k - k1);
  const float value = x.k < -24 ? low : (x.k > 24 ? high : middle);
  // e^u - 1 has u's sign, -0 and +0 included.
  return std::copysign(value, u);
}

}  // namespace talvo::network

#endif
