// Eight floats in a 256-bit register, for processors with AVX2 and FMA.
// Included inside the namespace of a kernel build, within its target
// region for "avx2,fma", after <immintrin.h> and <cstring> (see README.md).

constexpr int kLanes = 8;

using Vec = __m256;

inline Vec Zero() { return _mm256_setzero_ps(); }

inline Vec Broadcast(float x) { return _mm256_set1_ps(x); }

inline Vec Load(const float* p) { return _mm256_loadu_ps(p); }

inline void Store(float* p, Vec v) { _mm256_storeu_ps(p, v); }

// Lanes [0, n) from p, n < kLanes, the rest 0: through a buffer, so that
// nothing past p[n - 1] is read.
inline Vec LoadPartial(const float* p, int n) {
  alignas(32) float buffer[kLanes] = {};
  std::memcpy(buffer, p, static_cast<std::size_t>(n) * sizeof(float));
  return _mm256_load_ps(buffer);
}

// Lanes [0, n) to p, n < kLanes; nothing after them is written.
inline void StorePartial(float* p, Vec v, int n) {
  alignas(32) float buffer[kLanes];
  _mm256_store_ps(buffer, v);
  std::memcpy(p, buffer, static_cast<std::size_t>(n) * sizeof(float));
}

// a * b + c rounded once, lane by lane.
inline Vec Fma(Vec a, Vec b, Vec c) { return _mm256_fmadd_ps(a, b, c); }

inline Vec Sub(Vec a, Vec b) { return _mm256_sub_ps(a, b); }

inline Vec Mul(Vec a, Vec b) { return _mm256_mul_ps(a, b); }
