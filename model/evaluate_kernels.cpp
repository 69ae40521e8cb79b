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
#include <cmath>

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

// The rule for one neuron.
float PlainSum(const float* w, const double* x, int32_t n) {
  float sum = 0.0f;
  for (int32_t k = 0; k < n; ++k) {
    sum = static_cast<float>(static_cast<double>(sum) +
                             static_cast<double>(w[k]) * x[k]);
  }
  return static_cast<float>(static_cast<double>(sum) +
                            static_cast<double>(w[n]) * -1.0);
}

// Logistic(s, 1.0f) is 1 / (1 + exp(-s / 1.0)), and -s / 1.0 is -s
// exactly. The exponential is the C library's, one call per neuron.
double PlainLogistic(float sum) {
  return static_cast<float>(1.0 / (1.0 + std::exp(-static_cast<double>(sum))));
}

// A whole layer one neuron at a time, each output as soon as its sum.
void PlainLayer(const NeuronLayer& layer, const double* x, int32_t n,
                double* out) {
  for (int32_t i = 0; i < layer.neuronCount; ++i) {
    out[i] = PlainLogistic(PlainSum(layer.neurons[i].weights.data(), x, n));
  }
}

// The exponentials of a layer's logistics, e[i] = exp(-sums[i]).
void Exponentials(const float* sums, int32_t count, double* e) {
  for (int32_t i = 0; i < count; ++i) e[i] = std::exp(-static_cast<double>(sums[i]));
}

// The logistics' last steps, 1 / (1 + e) rounded to float, from e in place:
// plain IEEE arithmetic, the same bits in any lane.
void PlainReciprocals(double* e, int32_t begin, int32_t count) {
  for (int32_t i = begin; i < count; ++i) {
    e[i] = static_cast<float>(1.0 / (1.0 + e[i]));
  }
}

// A small layer is quicker one neuron at a time than in vector lanes that
// mostly idle.
bool WorthVectors(const NeuronLayer& layer, int32_t n) {
  return layer.neuronCount >= 3 && int64_t{layer.neuronCount} * (n + 1) >= 64;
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
// Each 128-bit half is loaded from its own neuron (neurons 0-3 low, 4-7
// high), so two rounds of in-lane shuffles finish the transpose.
TALVO_AVX2 inline void LoadTransposed(const float* const* w, int32_t k,
                                      __m256 col[kLanes]) {
  __m256 r[kLanes];
  for (int i = 0; i < 4; ++i) {
    for (int h = 0; h < 2; ++h) {
      const __m128 low = _mm_loadu_ps(w[i] + k + 4 * h);
      const __m128 high = _mm_loadu_ps(w[i + 4] + k + 4 * h);
      r[i + 4 * h] = _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
    }
  }
  for (int h = 0; h < kLanes; h += 4) {
    const __m256 t0 = _mm256_unpacklo_ps(r[h], r[h + 1]);
    const __m256 t1 = _mm256_unpackhi_ps(r[h], r[h + 1]);
    const __m256 t2 = _mm256_unpacklo_ps(r[h + 2], r[h + 3]);
    const __m256 t3 = _mm256_unpackhi_ps(r[h + 2], r[h + 3]);
    col[h] = _mm256_shuffle_ps(t0, t2, 0x44);
    col[h + 1] = _mm256_shuffle_ps(t0, t2, 0xEE);
    col[h + 2] = _mm256_shuffle_ps(t1, t3, 0x44);
    col[h + 3] = _mm256_shuffle_ps(t1, t3, 0xEE);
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
    __m256 col[G][kLanes];
    for (int g = 0; g < G; ++g) LoadTransposed(w + g * kLanes, k, col[g]);
    for (int j = 0; j < kLanes; ++j) {
      for (int g = 0; g < G; ++g) Avx2Term8(s[g], col[g][j], x[k + j]);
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
    __m256 col[G][kLanes];
    for (int g = 0; g < G; ++g) LoadTransposed(w + g * kLanes, k, col[g]);
    for (int j = 0; j < kLanes; ++j) {
      for (int g = 0; g < G; ++g) s[g] = Avx512Term(s[g], col[g][j], x[k + j]);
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

// PlainReciprocals, four lanes at a time.
TALVO_AVX2 void Avx2Reciprocals(double* e, int32_t count) {
  const __m256d one = _mm256_set1_pd(1.0);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m256d r = _mm256_div_pd(one, _mm256_add_pd(one, _mm256_loadu_pd(e + i)));
    _mm256_storeu_pd(e + i, _mm256_cvtps_pd(_mm256_cvtpd_ps(r)));
  }
  PlainReciprocals(e, i, count);
}

// PlainReciprocals, eight lanes at a time.
TALVO_AVX512 void Avx512Reciprocals(double* e, int32_t count) {
  const __m512d one = _mm512_set1_pd(1.0);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m512d r = _mm512_div_pd(one, _mm512_add_pd(one, _mm512_loadu_pd(e + i)));
    _mm512_storeu_pd(e + i, Widen(Narrow(r)));
  }
  PlainReciprocals(e, i, count);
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

void ComputeLayer(KernelIsa isa, const NeuronLayer& layer, const double* x,
                  int32_t inputCount, float* sums, double* out) {
  isa = std::min(isa, SupportedKernelIsa());
  if (isa == KernelIsa::kPlain || !WorthVectors(layer, inputCount)) {
    return PlainLayer(layer, x, inputCount, out);
  }
#if TALVO_X86_KERNELS
  const bool wide = isa == KernelIsa::kAvx512;
  VectorSums(wide ? kAvx512Kernels : kAvx2Kernels, layer, x, inputCount, sums);
  Exponentials(sums, layer.neuronCount, out);
  if (wide) return Avx512Reciprocals(out, layer.neuronCount);
  return Avx2Reciprocals(out, layer.neuronCount);
#endif
}

ScopedKernelIsaLimit::ScopedKernelIsaLimit(KernelIsa limit)
    : previous(isaLimit.exchange(limit)) {}

ScopedKernelIsaLimit::~ScopedKernelIsaLimit() { isaLimit.store(previous); }
