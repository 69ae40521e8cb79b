// Layer sums for FeedForwardNet::Evaluate: plain code, AVX2 and AVX-512.
//
// The rule fixes the order of the terms within one neuron,
//   sum = float(double(sum) + double(w[k]) * double(x[k]))   k = 0, 1, ...
// and nothing across neurons. So the vector kernels give every lane a
// neuron of its own, and one vector step adds term k for eight neurons:
//
//   lane       0         1        ...   7
//   sum      s[n0]     s[n1]      ...  s[n7]      float, widened to double
//   weight   w_n0[k]   w_n1[k]    ...  w_n7[k]    float, widened to double
//   input    x[k]      x[k]       ...  x[k]       one double, broadcast
//
// AVX-512 holds the eight lanes in one 512-bit vector of doubles; AVX2 holds
// them in two 256-bit vectors of four.
//
// Why the result is exact: widening a float to double is exact; a product
// of two floats has at most 48 significant bits, so the double multiply is
// exact too (fused into an add or not, it changes nothing); the double add
// is the rule's one rounding to double and the narrowing its one rounding to
// float, both under the same MXCSR rounding mode the scalar code uses. Each
// lane thus performs exactly the scalar rule's operations in its order.
//
// Each neuron's weights live in its own array and are read at call time,
// never copied. A kernel loads eight consecutive weights from each of eight
// neurons and transposes that 8x8 block in registers, so that vector j holds
// weight k + j of all eight. One neuron's sum is a chain of dependent steps
// (widen, add, narrow: some 11 cycles per term), so a kernel runs up to
// eight groups of eight neurons side by side to keep the converters busy.
#include "model/evaluate_kernels.h"

#include <algorithm>
#include <atomic>

#if (defined(__x86_64__) || defined(__i386__)) && \
    (defined(__GNUC__) || defined(__clang__))
#define TALVO_X86_KERNELS 1
#include <immintrin.h>
#define TALVO_AVX2 __attribute__((target("avx2,fma")))
#define TALVO_AVX512 __attribute__((target("avx512f,avx512vl,avx2,fma")))
#endif

namespace {

// The widest kernel evaluations may use; lowered only by the test hook.
std::atomic<KernelIsa> isaLimit{KernelIsa::kAvx512};

// The rule itself, one neuron after another.
void PlainSums(const NeuronLayer& layer, const double* x, int32_t n,
               float* sums) {
  for (int32_t i = 0; i < layer.neuronCount; ++i) {
    const float* w = layer.neurons[i].weights.data();
    float sum = 0.0f;
    for (int32_t k = 0; k < n; ++k) {
      sum = static_cast<float>(static_cast<double>(sum) +
                               static_cast<double>(w[k]) * x[k]);
    }
    sums[i] = static_cast<float>(static_cast<double>(sum) +
                                 static_cast<double>(w[n]) * -1.0);
  }
}

KernelIsa DetectIsa() {
#if TALVO_X86_KERNELS
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")) {
    return KernelIsa::kAvx512;
  }
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
    return KernelIsa::kAvx2;
  }
#endif
  return KernelIsa::kPlain;
}

#if TALVO_X86_KERNELS

constexpr int kLanes = 8;      // neurons per group
constexpr int kMaxGroups = 8;  // groups one kernel call runs side by side
constexpr int kChunk = kLanes * kMaxGroups;

// Weights k .. k+7 of the eight neurons w[0..7], transposed: col[j] holds
// weight k + j of neuron 0 in lane 0, of neuron 1 in lane 1, and so on.
TALVO_AVX2 inline void LoadTransposed(const float* const* w, int32_t k,
                                      __m256 col[kLanes]) {
  __m256 r[kLanes];
  for (int i = 0; i < kLanes; ++i) r[i] = _mm256_loadu_ps(w[i] + k);
  __m256 t[kLanes];
  for (int i = 0; i < kLanes; i += 2) {
    t[i] = _mm256_unpacklo_ps(r[i], r[i + 1]);
    t[i + 1] = _mm256_unpackhi_ps(r[i], r[i + 1]);
  }
  for (int i = 0; i < kLanes; i += 4) {
    r[i] = _mm256_shuffle_ps(t[i], t[i + 2], 0x44);
    r[i + 1] = _mm256_shuffle_ps(t[i], t[i + 2], 0xEE);
    r[i + 2] = _mm256_shuffle_ps(t[i + 1], t[i + 3], 0x44);
    r[i + 3] = _mm256_shuffle_ps(t[i + 1], t[i + 3], 0xEE);
  }
  for (int j = 0; j < 4; ++j) {
    col[j] = _mm256_permute2f128_ps(r[j], r[j + 4], 0x20);
    col[j + 4] = _mm256_permute2f128_ps(r[j], r[j + 4], 0x31);
  }
}

// Weight k of the eight neurons w[0..7], one lane each.
TALVO_AVX2 inline __m256 LoadColumn(const float* const* w, int32_t k) {
  return _mm256_setr_ps(w[0][k], w[1][k], w[2][k], w[3][k], w[4][k], w[5][k],
                        w[6][k], w[7][k]);
}

// One term of the rule in four lanes.
TALVO_AVX2 inline __m128 Avx2Term(__m128 sum, __m128 w, __m256d x) {
  const __m256d product = _mm256_mul_pd(_mm256_cvtps_pd(w), x);
  return _mm256_cvtpd_ps(_mm256_add_pd(_mm256_cvtps_pd(sum), product));
}

// One term in the eight lanes of a group, kept as two halves of four.
TALVO_AVX2 inline void Avx2Term8(__m128 sum[2], __m256 w, double x) {
  const __m256d xs = _mm256_set1_pd(x);
  sum[0] = Avx2Term(sum[0], _mm256_castps256_ps128(w), xs);
  sum[1] = Avx2Term(sum[1], _mm256_extractf128_ps(w, 1), xs);
}

// Sums of G groups of eight neurons, w[8g + i] being lane i of group g.
template <int G>
TALVO_AVX2 void Avx2Groups(const float* const* w, const double* x, int32_t n,
                           float* sums) {
  __m128 s[G][2];
  for (int g = 0; g < G; ++g) s[g][0] = s[g][1] = _mm_setzero_ps();
  int32_t k = 0;
  for (; k + kLanes <= n; k += kLanes) {
    for (int g = 0; g < G; ++g) {
      __m256 col[kLanes];
      LoadTransposed(w + g * kLanes, k, col);
      for (int j = 0; j < kLanes; ++j) Avx2Term8(s[g], col[j], x[k + j]);
    }
  }
  for (; k < n; ++k) {
    for (int g = 0; g < G; ++g) Avx2Term8(s[g], LoadColumn(w + g * kLanes, k), x[k]);
  }
  for (int g = 0; g < G; ++g) {
    Avx2Term8(s[g], LoadColumn(w + g * kLanes, n), -1.0);  // the bias
    _mm_storeu_ps(sums + g * kLanes, s[g][0]);
    _mm_storeu_ps(sums + g * kLanes + 4, s[g][1]);
  }
}

// Widening and narrowing with every lane selected, the same instructions as
// _mm512_cvtps_pd and _mm512_cvtpd_ps (whose GCC 12 forms warn of an
// uninitialised operand).
TALVO_AVX512 inline __m512d Widen(__m256 v) { return _mm512_maskz_cvtps_pd(0xFF, v); }
TALVO_AVX512 inline __m256 Narrow(__m512d v) { return _mm512_maskz_cvtpd_ps(0xFF, v); }

// One term of the rule in the eight lanes of a group.
TALVO_AVX512 inline __m256 Avx512Term(__m256 sum, __m256 w, double x) {
  const __m512d product = _mm512_mul_pd(Widen(w), _mm512_set1_pd(x));
  return Narrow(_mm512_add_pd(Widen(sum), product));
}

// As Avx2Groups, with each group's eight lanes in one vector.
template <int G>
TALVO_AVX512 void Avx512Groups(const float* const* w, const double* x,
                               int32_t n, float* sums) {
  __m256 s[G];
  for (int g = 0; g < G; ++g) s[g] = _mm256_setzero_ps();
  int32_t k = 0;
  for (; k + kLanes <= n; k += kLanes) {
    for (int g = 0; g < G; ++g) {
      __m256 col[kLanes];
      LoadTransposed(w + g * kLanes, k, col);
      for (int j = 0; j < kLanes; ++j) s[g] = Avx512Term(s[g], col[j], x[k + j]);
    }
  }
  for (; k < n; ++k) {
    for (int g = 0; g < G; ++g) s[g] = Avx512Term(s[g], LoadColumn(w + g * kLanes, k), x[k]);
  }
  for (int g = 0; g < G; ++g) {
    s[g] = Avx512Term(s[g], LoadColumn(w + g * kLanes, n), -1.0);  // the bias
    _mm256_storeu_ps(sums + g * kLanes, s[g]);
  }
}

// A kernel for a chunk of 1 .. kMaxGroups groups, indexed by group count.
using GroupKernel = void (*)(const float* const*, const double*, int32_t,
                             float*);

constexpr GroupKernel kAvx2Kernels[kMaxGroups + 1] = {
    nullptr,          Avx2Groups<1>, Avx2Groups<2>, Avx2Groups<3>,
    Avx2Groups<4>,    Avx2Groups<5>, Avx2Groups<6>, Avx2Groups<7>,
    Avx2Groups<8>};

constexpr GroupKernel kAvx512Kernels[kMaxGroups + 1] = {
    nullptr,          Avx512Groups<1>, Avx512Groups<2>, Avx512Groups<3>,
    Avx512Groups<4>,  Avx512Groups<5>, Avx512Groups<6>, Avx512Groups<7>,
    Avx512Groups<8>};

// The layer in chunks of up to kChunk neurons. Lanes past the layer's last
// neuron read that neuron again and their sums are dropped, so every lane
// reads real weights.
void VectorSums(const GroupKernel* kernels, const NeuronLayer& layer,
                const double* x, int32_t n, float* sums) {
  const float* w[kChunk];
  float chunkSums[kChunk];
  for (int32_t first = 0; first < layer.neuronCount; first += kChunk) {
    const int32_t count = std::min(layer.neuronCount - first, kChunk);
    const int groups = (count + kLanes - 1) / kLanes;
    for (int i = 0; i < groups * kLanes; ++i) {
      w[i] = layer.neurons[first + std::min(i, count - 1)].weights.data();
    }
    kernels[groups](w, x, n, chunkSums);
    std::copy(chunkSums, chunkSums + count, sums + first);
  }
}

#endif  // TALVO_X86_KERNELS

}  // namespace

KernelIsa SupportedKernelIsa() {
  static const KernelIsa supported = DetectIsa();
  return supported;
}

KernelIsa ActiveKernelIsa() {
  return std::min(SupportedKernelIsa(), isaLimit.load(std::memory_order_relaxed));
}

void ComputeLayerSums(KernelIsa isa, const NeuronLayer& layer,
                      const double* x, int32_t inputCount, float* sums) {
  switch (std::min(isa, SupportedKernelIsa())) {
#if TALVO_X86_KERNELS
    case KernelIsa::kAvx512:
      return VectorSums(kAvx512Kernels, layer, x, inputCount, sums);
    case KernelIsa::kAvx2:
      return VectorSums(kAvx2Kernels, layer, x, inputCount, sums);
#endif
    default:
      return PlainSums(layer, x, inputCount, sums);
  }
}

ScopedKernelIsaLimit::ScopedKernelIsaLimit(KernelIsa limit)
    : previous(isaLimit.exchange(limit)) {}

ScopedKernelIsaLimit::~ScopedKernelIsaLimit() { isaLimit.store(previous); }
