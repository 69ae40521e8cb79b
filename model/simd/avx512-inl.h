// Sixteen floats in a 512-bit register, for processors with AVX-512F.
// Included inside the namespace of a kernel build, within its target
// region for "avx512f", after <immintrin.h> (see README.md).

constexpr int kLanes = 16;

using Vec = __m512;

inline Vec Zero() { return _mm512_setzero_ps(); }

inline Vec Broadcast(float x) { return _mm512_set1_ps(x); }

inline Vec Load(const float* p) { return _mm512_loadu_ps(p); }

inline void Store(float* p, Vec v) { _mm512_storeu_ps(p, v); }

inline __mmask16 FirstLanes(int n) { return static_cast<__mmask16>((1u << n) - 1u); }

// Lanes [0, n) from p, n < kLanes, the rest 0; masked lanes are not read.
inline Vec LoadPartial(const float* p, int n) { return _mm512_maskz_loadu_ps(FirstLanes(n), p); }

// Lanes [0, n) to p, n < kLanes; masked lanes are not written.
inline void StorePartial(float* p, Vec v, int n) { _mm512_mask_storeu_ps(p, FirstLanes(n), v); }

// a * b + c rounded once, lane by lane.
inline Vec Fma(Vec a, Vec b, Vec c) { return _mm512_fmadd_ps(a, b, c); }

inline Vec Sub(Vec a, Vec b) { return _mm512_sub_ps(a, b); }

inline Vec Mul(Vec a, Vec b) { return _mm512_mul_ps(a, b); }
