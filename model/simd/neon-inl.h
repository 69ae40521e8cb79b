// Four floats in a 128-bit register, AArch64's baseline vector. Included
// inside the namespace of a kernel build, after <arm_neon.h> and <cstring>,
// on __aarch64__ only (see README.md).

constexpr int kLanes = 4;

using Vec = float32x4_t;

inline Vec Zero() { return vdupq_n_f32(0.0f); }

inline Vec Broadcast(float x) { return vdupq_n_f32(x); }

inline Vec Load(const float* p) { return vld1q_f32(p); }

inline void Store(float* p, Vec v) { vst1q_f32(p, v); }

// Lanes [0, n) from p, n < kLanes, the rest 0: through a buffer, so that
// nothing past p[n - 1] is read.
inline Vec LoadPartial(const float* p, int n) {
  float buffer[kLanes] = {};
  std::memcpy(buffer, p, static_cast<std::size_t>(n) * sizeof(float));
  return vld1q_f32(buffer);
}

// Lanes [0, n) to p, n < kLanes; nothing after them is written.
inline void StorePartial(float* p, Vec v, int n) {
  float buffer[kLanes];
  vst1q_f32(buffer, v);
  std::memcpy(p, buffer, static_cast<std::size_t>(n) * sizeof(float));
}

// a * b + c rounded once, lane by lane (vfmaq_f32(c, a, b) is c + a * b).
inline Vec Fma(Vec a, Vec b, Vec c) { return vfmaq_f32(c, a, b); }

inline Vec Sub(Vec a, Vec b) { return vsubq_f32(a, b); }

inline Vec Mul(Vec a, Vec b) { return vmulq_f32(a, b); }
