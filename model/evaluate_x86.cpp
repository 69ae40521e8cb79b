// AVX2 and AVX-512 kernels for FeedForwardNet::Evaluate.
//
// The rule fixes the order of the terms within one neuron,
//   sum = float(double(sum) + double(w[k]) * double(x[k]))   k = 0, 1, ...
// and nothing across neurons. So the vector kernels give every lane a
// neuron of its own, and one vector step adds term k for eight neurons:
//
//   lane       0         1        ...   7
//   sum      s[n0]     s[n1]      ...  s[n7]      float, widened to double
//   weight   w_n0[k]   w_n1[k]    ...  w_n7[k]    float, widened to double
//   input    x[k]      x[k]       ...  x[k]       one value, broadcast
//
// AVX-512 holds the eight lanes in one 512-bit vector of doubles; AVX2 holds
// them in two 256-bit vectors of four. Lanes past a layer's last neuron
// repeat that neuron and their sums are dropped.
//
// Exact kernels. Widening a float to double is exact, and so is the product
// of two floats in double (at most 48 significant bits), so a fused
// multiply-add in double rounds once, exactly where the rule does; the
// narrowing to float is the rule's second rounding. Each lane thus performs
// the scalar rule's operations in its order, under the same MXCSR rounding.
//
// Fast kernels, for layers too narrow to fill the converters. One exact
// term is a chain of two conversions and an FMA (some 15 cycles), and a
// narrow layer waits on it. A fast kernel carries each sum in float with a
// float FMA instead, which rounds the exact sum + w * x once (4 cycles), and
// beside it, off that chain, computes the rule's term from the same sum.
// The two agree unless the rule's double sum falls exactly on a float
// midpoint, a tie: rounding to double is monotonic and every float and
// every midpoint between floats is a double, so otherwise both roundings
// land on the same side of every tie. Ties are rare, and the kernel checks
// every term: if each agrees bit for bit, then by induction every fast sum
// is the rule's; if any lane ever parts, the exact kernel redoes the work.
// The bias term, sum - w, needs no check: the exact difference of two
// floats is either exact in double or lies within a tiny fraction of an ulp
// of the larger one, so it is never a tie it does not equal.
//
// Memory. Each neuron's weights live in its own array and are read at the
// call, never copied. A kernel loads four consecutive weights from each of
// eight neurons and transposes that 8x4 block in registers, so that vector
// j holds weight k + j of all eight. One exact term is a 15-cycle chain, so
// a kernel runs up to eight groups of eight neurons side by side, term by
// term, to keep the converters busy. Four columns a group rather than eight
// keep most of what the transposes give in the 32 vector registers until it
// is used; eight spilled half of it to the stack and ran 15% slower.
//
// Logistics. Every kernel computes exp itself, four lanes at a time, and
// leaves to the rule only the rare lanes whose result it cannot vouch for
// (see "The logistic" below). Layers too small for vectors run a neuron at
// a time, four neurons sharing one logistic; a network made only of such
// layers with at most four neurons each keeps its activations in a register.
#include "model/evaluate_x86.h"

#if TALVO_X86_KERNELS

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "model/evaluate_rule.h"
#include "model/layer_walk.h"

#define TALVO_AVX2 __attribute__((target("avx2,fma")))
#define TALVO_AVX512 __attribute__((target("avx512f,avx512vl,avx2,fma")))
// Loops over lanes and groups must unroll whatever the optimisation level,
// so that sums stay in registers.
#define TALVO_UNROLL _Pragma("GCC unroll 8")
// A small network's pass is a few hundred instructions, so its layers are
// inlined into the walk over them, and the vector path, which would only
// lengthen their prologues, is kept out of line.
#define TALVO_INLINE inline __attribute__((always_inline))
#define TALVO_OUT_OF_LINE __attribute__((noinline))

namespace {

constexpr int kLanes = 8;      // neurons per group
constexpr int kStep = 4;       // weights of each neuron loaded at a time
constexpr int kMaxGroups = 8;  // groups one kernel call runs side by side
constexpr int kChunk = kLanes * kMaxGroups;
// Chunks of at most this many groups take the fast kernel first: there the
// exact kernel would wait on its chains; beyond, the converters are busy
// either way.
constexpr int kFastGroups = 4;

// A layer too small to fill vector lanes is quicker one neuron at a time.
bool WorthVectors(const NeuronLayer& layer, int32_t n) {
  return layer.neuronCount >= 3 && int64_t{layer.neuronCount} * (n + 1) >= 64;
}

// ---- The logistic, four lanes at a time ---------------------------------

// Logistic(s) is float(q) for q = 1 / (1 + e) in double, e being the C
// library's exp(-s). That exp costs some 50 instructions and a call per
// neuron: a third of a small network's pass, a sixth of a wide one's. These
// kernels compute their own e', four lanes at a time, and vouch for it:
//
//   e' = 2^k P(f),   t = -s / ln 2 (rounded),   k = round(t),   f = t - k
//
// with P the Taylor polynomial of 2^f = e^(f ln 2) of degree 11: for
// |f| <= 1/2 the next term, (f ln 2)^12 / 12!, is below 2^-46 of 2^f, and
// rounding t (|t| < 128) moves f by 2^-47 at most, 2^f by 2^-47.5. So e'
// lies within 2^-45 of e^-s, as does the library's exp (within an ulp), and
// q' = 1 / (1 + e') lies within 2^-44 of q: 2^9 ulps of q at most (93 seen
// over every float). Rounded to the nearest float, q and q' give the same
// float unless a midpoint between floats lies between them; so a lane whose
// q' lies within 2^14 ulps of a midpoint (one lane in 2^14) is redone by the
// rule. Beyond |s| = 87 e or q leave the ranges this reasoning covers;
// there the rule's output is 1 for s > 87 (1 + e rounds to 1) and 0 for
// s <= -104 (q is below half the least float), and the lanes between -104
// and -87, whose outputs are subnormal, are redone by the rule, as are NaN
// and all lanes under another rounding mode, whose boundaries are not
// midpoints.
constexpr double kExpLimit = 87.0;
constexpr double kVanishing = -104.0;
constexpr int64_t kMidpointMargin = int64_t{1} << 14;  // ulps of q

// True when MXCSR rounds to nearest, the mode the check above assumes.
inline bool RoundsToNearest() { return (_mm_getcsr() & 0x6000) == 0; }

// A double in every lane.
TALVO_AVX2 TALVO_INLINE __m256d Splat(double v) { return _mm256_set1_pd(v); }

constexpr double kLn2 = 0x1.62e42fefa39efp-1;

// ln(2)^i / i!, the coefficient of f^i in 2^f = e^(f ln 2).
constexpr double TwoPowerCoefficient(int i) {
  return i == 0 ? 1.0 : TwoPowerCoefficient(i - 1) * kLn2 / i;
}

// 2^f for |f| <= 1/2: Taylor's polynomial of degree 11, in Estrin's order
// (four operations deep rather than eleven).
TALVO_AVX2 inline __m256d TwoPower(__m256d f) {
  const auto c = [](int i) { return TwoPowerCoefficient(i); };
  const __m256d f2 = _mm256_mul_pd(f, f);
  const __m256d f4 = _mm256_mul_pd(f2, f2);
  const __m256d f8 = _mm256_mul_pd(f4, f4);
  const __m256d p01 = _mm256_fmadd_pd(f, Splat(c(1)), Splat(1.0));
  const __m256d p23 = _mm256_fmadd_pd(f, Splat(c(3)), Splat(c(2)));
  const __m256d p45 = _mm256_fmadd_pd(f, Splat(c(5)), Splat(c(4)));
  const __m256d p67 = _mm256_fmadd_pd(f, Splat(c(7)), Splat(c(6)));
  const __m256d p89 = _mm256_fmadd_pd(f, Splat(c(9)), Splat(c(8)));
  const __m256d pAB = _mm256_fmadd_pd(f, Splat(c(11)), Splat(c(10)));
  const __m256d p03 = _mm256_fmadd_pd(f2, p23, p01);
  const __m256d p47 = _mm256_fmadd_pd(f2, p67, p45);
  const __m256d p8B = _mm256_fmadd_pd(f2, pAB, p89);
  return _mm256_fmadd_pd(f8, p8B, _mm256_fmadd_pd(f4, p47, p03));
}

// e^-s for |s| <= kExpLimit, as 2^k 2^f with t = -s / ln 2 rounded once,
// k = round(t) and f = t - k (exact); other lanes give some value, never a
// trap.
TALVO_AVX2 inline __m256d NegExp(__m256d s) {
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

// Logistic(sums[j]) in lane j of `out`, and a mask of the lanes that the
// rule must redo (bit j for lane j); assumes rounding to nearest.
TALVO_AVX2 inline int FastLogistic4(__m128 sums, __m128& out) {
  const __m256d s = _mm256_cvtps_pd(sums);
  const __m256d one = Splat(1.0);
  const __m256d saturated = _mm256_cmp_pd(s, Splat(kExpLimit), _CMP_GT_OQ);
  const __m256d vanishing = _mm256_cmp_pd(s, Splat(kVanishing), _CMP_LE_OQ);
  __m256d q = _mm256_div_pd(one, _mm256_add_pd(one, NegExp(s)));
  q = _mm256_andnot_pd(vanishing, _mm256_blendv_pd(q, one, saturated));
  out = _mm256_cvtpd_ps(q);
  // Midpoints are the doubles in q's binade whose low 29 bits are 2^28;
  // adding margin - 2^28 modulo 2^29 maps those within the margin onto
  // [0, 2 margin).
  const __m256i low = _mm256_and_si256(
      _mm256_add_epi64(_mm256_castpd_si256(q), _mm256_set1_epi64x(kMidpointMargin - (int64_t{1} << 28))),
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
    if ((redo >> j) & 1) out[j] = RuleLogistic(s[j]);
  }
  return _mm_load_ps(out);
}

// Logistic(sums[j]) in lane j.
TALVO_AVX2 TALVO_INLINE __m128 Logistic4(__m128 sums) {
  __m128 out = sums;
  const int redo = RoundsToNearest() ? FastLogistic4(sums, out) : 0xF;
  return __builtin_expect(redo != 0, 0) ? RedoLogistics(sums, out, redo) : out;
}

// Logistic(sums[i]) into out[i] for i < count; out may be sums.
TALVO_AVX2 inline void Logistics(const float* sums, int32_t count, float* out) {
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) _mm_storeu_ps(out + i, Logistic4(_mm_loadu_ps(sums + i)));
  if (i == count) return;
  alignas(16) float tail[4] = {};
  std::copy(sums + i, sums + count, tail);
  _mm_store_ps(tail, Logistic4(_mm_load_ps(tail)));
  std::copy(tail, tail + (count - i), out + i);
}

// ---- Small layers, one neuron at a time ----------------------------------

// A small layer is a few dozen terms between two logistics, so what counts
// is the latency from one layer's outputs to the next one's sums, and the
// instructions. Vectors would need gathers and shuffles, which cost a small
// layer more than they save; each neuron runs the fast float chain of the
// top of this file on its own, and four neurons' sums meet in one vector
// for their logistics.
//
// A short neuron runs the rule itself beside the fast chain. Its output is
// the rule's, but the branch that says so is predicted, so the logistic
// starts from the fast sum (4 cycles a term) without waiting for the rule's
// (some 15): where the two sums agree bit for bit, the fast one is the
// rule's by definition; where they part, the branch mispredicts and the
// rule redoes the neuron. A long neuron cannot run that far ahead of the
// rule's chain (instructions retire in order), so it checks each fast term
// against the rule's term from the same sum instead, as the vector kernels
// do, off any chain.
constexpr int32_t kShortNeuron = 16;  // inputs

// Neuron w's output over x[0 .. n) by the rule; out of line, so that the
// compiler keeps the branches to it instead of feeding the logistic
// whichever sum it selects, which would wait for the rule's.
TALVO_OUT_OF_LINE float RuleOutput(const float* w, const float* x, int32_t n) {
  return RuleLogistic(RuleSum(w, x, n));
}

// One term of a short neuron: the fast chain's and the rule's.
TALVO_AVX2 TALVO_INLINE void ShortTerm(float w, float x, float& fast, float& rule) {
  fast = std::fma(w, x, fast);
  rule = static_cast<float>(std::fma(double{w}, double{x}, double{rule}));
}

inline bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A short neuron's fast sum, bias included; `exact` says whether it is the
// rule's. The bias term needs no check.
TALVO_AVX2 TALVO_INLINE float ShortSum(const float* w, const float* x, int32_t n,
                                       bool& exact) {
  float fast = 0.0f;
  float rule = 0.0f;
  for (int32_t k = 0; k < n; ++k) ShortTerm(w[k], x[k], fast, rule);
  exact = SameBits(fast, rule);
  return fast - w[n];
}

// As ShortSum for a long neuron, each term checked.
TALVO_AVX2 TALVO_INLINE float LongSum(const float* w, const float* x, int32_t n,
                                      bool& exact) {
  const __m128d zero = _mm_setzero_pd();
  __m128 fast = _mm_setzero_ps();
  __m128 differs = _mm_setzero_ps();
  for (int32_t k = 0; k < n; ++k) {
    const __m128 wk = _mm_load_ss(w + k);
    const __m128 xk = _mm_load_ss(x + k);
    const __m128d rule = _mm_fmadd_sd(_mm_cvtss_sd(zero, wk), _mm_cvtss_sd(zero, xk),
                                      _mm_cvtss_sd(zero, fast));
    fast = _mm_fmadd_ss(wk, xk, fast);
    differs = _mm_or_ps(differs, _mm_xor_ps(_mm_cvtsd_ss(_mm_setzero_ps(), rule), fast));
  }
  const __m128i bits = _mm_castps_si128(differs);
  exact = _mm_testz_si128(bits, bits) != 0;
  return _mm_cvtss_f32(fast) - w[n];
}

// Lanes 0 .. m - 1 (m <= 4) of v into out[0 .. m), each from its register
// lane: the next layer reads them at once.
TALVO_AVX2 TALVO_INLINE void StoreLanes(__m128 v, int m, float* out) {
  if (m == 4) return _mm_storeu_ps(out, v);
  _mm_store_ss(out, v);
  if (m > 1) _mm_store_ss(out + 1, _mm_movehdup_ps(v));
  if (m > 2) _mm_store_ss(out + 2, _mm_movehl_ps(v, v));
}

// v with `value` in lane j (0 .. 3).
TALVO_AVX2 TALVO_INLINE __m128 InsertLane(__m128 v, int32_t j, float value) {
  const __m128i isLane = _mm_cmpeq_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(j));
  return _mm_blendv_ps(v, _mm_set1_ps(value), _mm_castsi128_ps(isLane));
}

// The outputs of neurons first .. first + m - 1 (m <= 4) of a small layer.
TALVO_AVX2 TALVO_INLINE void SmallQuartet(const NeuronLayer& layer, int32_t first,
                                          int m, const float* x, int32_t n,
                                          float* out) {
  __m128 sums = _mm_setzero_ps();
  bool exact = true;
  for (int j = 0; j < m; ++j) {
    const float* w = layer.neurons[first + j].weights.data();
    bool exactSum;
    const float sum = n <= kShortNeuron ? ShortSum(w, x, n, exactSum) : LongSum(w, x, n, exactSum);
    sums = InsertLane(sums, j, sum);
    exact &= exactSum;
  }
  StoreLanes(Logistic4(sums), m, out + first);
  if (__builtin_expect(!exact, 0)) {
    for (int j = 0; j < m; ++j) {
      out[first + j] = RuleOutput(layer.neurons[first + j].weights.data(), x, n);
    }
  }
}

// A small layer's outputs.
TALVO_AVX2 TALVO_INLINE void SmallLayer(const NeuronLayer& layer, const float* x,
                                        int32_t n, float* out) {
  for (int32_t first = 0; first < layer.neuronCount; first += 4) {
    SmallQuartet(layer, first, std::min(layer.neuronCount - first, 4), x, n, out);
  }
}

// ---- Tiny networks, activations in a register -----------------------------

// A network whose every layer has at most four inputs and four neurons (the
// default one) is a few dozen terms and a logistic per layer, so its speed
// is the latency from layer to layer. Its activations stay in one vector
// from layer to layer, and each term takes its input from a lane chosen at
// compile time, rather than waiting for a store and a load.
constexpr int32_t kTinyWidth = 4;

// Whether every layer of `net` has at most kTinyWidth inputs and neurons.
bool IsTiny(const FeedForwardNet& net) {
  if (net.inputCount > kTinyWidth) return false;
  for (int32_t i = 0; i <= net.hiddenLayerCount; ++i) {
    if (net.layers[i].neuronCount > kTinyWidth) return false;
  }
  return true;
}

// Terms K .. N - 1 of a short neuron's two chains, input k in lane k of x.
template <int K, int N>
TALVO_AVX2 TALVO_INLINE void TinyTerms(const float* w, __m128 x, float& fast, float& rule) {
  if constexpr (K < N) {
    ShortTerm(w[K], _mm_cvtss_f32(_mm_shuffle_ps(x, x, K * 0x55)), fast, rule);
    TinyTerms<K + 1, N>(w, x, fast, rule);
  }
}

// A tiny layer's outputs by the rule, for when a fast sum was not the rule's.
TALVO_OUT_OF_LINE __m128 TinyRedo(const NeuronLayer& layer, __m128 x, int32_t n) {
  alignas(16) float in[4];
  alignas(16) float out[4] = {};
  _mm_store_ps(in, x);
  for (int32_t i = 0; i < layer.neuronCount; ++i) {
    out[i] = RuleOutput(layer.neurons[i].weights.data(), in, n);
  }
  return _mm_load_ps(out);
}

// A tiny layer's outputs in lanes 0 .. neuronCount - 1, over its N inputs
// in the lanes of x; short neurons all (see ShortSum).
template <int N>
TALVO_AVX2 TALVO_INLINE __m128 TinyLayer(const NeuronLayer& layer, __m128 x) {
  __m128 sums = _mm_setzero_ps();
  bool exact = true;
  for (int32_t j = 0; j < layer.neuronCount; ++j) {
    const float* w = layer.neurons[j].weights.data();
    float fast = 0.0f;
    float rule = 0.0f;
    TinyTerms<0, N>(w, x, fast, rule);
    exact &= SameBits(fast, rule);
    sums = InsertLane(sums, j, fast - w[N]);
  }
  const __m128 out = Logistic4(sums);
  return __builtin_expect(exact, 1) ? out : TinyRedo(layer, x, N);
}

// A tiny network's pass (see NetworkKernel); its inputs are read lane by
// lane, never past inputCount.
TALVO_AVX2 TALVO_INLINE void TinyNetwork(const FeedForwardNet& net, const float* inputs,
                                         float* outputs) {
  const __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
  int32_t width = net.inputCount;
  __m128 x = _mm_maskload_ps(inputs, _mm_cmpgt_epi32(_mm_set1_epi32(width), lane));
  for (int32_t i = 0; i <= net.hiddenLayerCount; ++i) {
    const NeuronLayer& layer = net.layers[i];
    switch (width) {
      case 0: x = TinyLayer<0>(layer, x); break;
      case 1: x = TinyLayer<1>(layer, x); break;
      case 2: x = TinyLayer<2>(layer, x); break;
      case 3: x = TinyLayer<3>(layer, x); break;
      default: x = TinyLayer<4>(layer, x); break;
    }
    width = layer.neuronCount;
  }
  if (width > 0) StoreLanes(x, width, outputs);
}

// ---- Loading weights ------------------------------------------------------

// Weights k .. k+3 of the eight neurons w[0..7], transposed: col[j] holds
// weight k + j of neuron 0 in lane 0, of neuron 1 in lane 1, and so on.
// Each row holds four weights of neuron i in its low half and of neuron
// i + 4 in its high half, so two rounds of in-lane shuffles finish the
// transpose.
TALVO_AVX2 inline void LoadTransposed(const float* const* w, int32_t k,
                                      __m256 col[kStep]) {
  __m256 r[kStep];
  TALVO_UNROLL for (int i = 0; i < kStep; ++i) {
    const __m128 low = _mm_loadu_ps(w[i] + k);
    const __m128 high = _mm_loadu_ps(w[i + 4] + k);
    r[i] = _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
  }
  const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]);
  const __m256 t1 = _mm256_unpackhi_ps(r[0], r[1]);
  const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]);
  const __m256 t3 = _mm256_unpackhi_ps(r[2], r[3]);
  col[0] = _mm256_shuffle_ps(t0, t2, 0x44);
  col[1] = _mm256_shuffle_ps(t0, t2, 0xEE);
  col[2] = _mm256_shuffle_ps(t1, t3, 0x44);
  col[3] = _mm256_shuffle_ps(t1, t3, 0xEE);
}

// Weight k of the eight neurons w[0..7], one lane each.
TALVO_AVX2 inline __m256 LoadColumn(const float* const* w, int32_t k) {
  return _mm256_setr_ps(w[0][k], w[1][k], w[2][k], w[3][k], w[4][k], w[5][k],
                        w[6][k], w[7][k]);
}

// ---- AVX2: exact, two vectors of four lanes per group ---------------------

// One exact term in four lanes.
TALVO_AVX2 inline __m128 Avx2Term(__m128 sum, __m128 w, __m256d x) {
  return _mm256_cvtpd_ps(_mm256_fmadd_pd(_mm256_cvtps_pd(w), x, _mm256_cvtps_pd(sum)));
}

// One exact term in the eight lanes of a group, kept as two halves.
TALVO_AVX2 inline void Avx2Term8(__m128 sum[2], __m256 w, __m256d x) {
  sum[0] = Avx2Term(sum[0], _mm256_castps256_ps128(w), x);
  sum[1] = Avx2Term(sum[1], _mm256_extractf128_ps(w, 1), x);
}

// Sums of G groups of eight neurons, w[8g + i] being lane i of group g.
template <int G>
TALVO_AVX2 void Avx2Groups(const float* const* w, const float* x, int32_t n,
                           float* sums) {
  __m128 s[G][2];
  TALVO_UNROLL for (int g = 0; g < G; ++g) s[g][0] = s[g][1] = _mm_setzero_ps();
  int32_t k = 0;
  for (; k + kStep <= n; k += kStep) {
    __m256 col[G][kStep];
    TALVO_UNROLL for (int g = 0; g < G; ++g) LoadTransposed(w + g * kLanes, k, col[g]);
    TALVO_UNROLL for (int j = 0; j < kStep; ++j) {
      const __m256d xj = _mm256_set1_pd(x[k + j]);
      TALVO_UNROLL for (int g = 0; g < G; ++g) Avx2Term8(s[g], col[g][j], xj);
    }
  }
  for (; k <= n; ++k) {  // the last few inputs, then the bias
    const __m256d xk = _mm256_set1_pd(k < n ? x[k] : -1.0);
    TALVO_UNROLL for (int g = 0; g < G; ++g) Avx2Term8(s[g], LoadColumn(w + g * kLanes, k), xk);
  }
  TALVO_UNROLL for (int g = 0; g < G; ++g) {
    _mm_storeu_ps(sums + g * kLanes, s[g][0]);
    _mm_storeu_ps(sums + g * kLanes + 4, s[g][1]);
  }
}

// ---- AVX-512: exact, one vector of eight lanes per group ------------------

// Widening and narrowing with every lane selected: the same instructions as
// _mm512_cvtps_pd and _mm512_cvtpd_ps, whose GCC 12 forms warn of an
// uninitialised operand.
TALVO_AVX512 inline __m512d Widen(__m256 v) { return _mm512_maskz_cvtps_pd(0xFF, v); }
TALVO_AVX512 inline __m256 Narrow(__m512d v) { return _mm512_maskz_cvtpd_ps(0xFF, v); }

// One exact term in the eight lanes of a group.
TALVO_AVX512 inline __m256 Avx512Term(__m256 sum, __m256 w, __m512d x) {
  return Narrow(_mm512_fmadd_pd(Widen(w), x, Widen(sum)));
}

// As Avx2Groups.
template <int G>
TALVO_AVX512 void Avx512Groups(const float* const* w, const float* x,
                               int32_t n, float* sums) {
  __m256 s[G];
  TALVO_UNROLL for (int g = 0; g < G; ++g) s[g] = _mm256_setzero_ps();
  int32_t k = 0;
  for (; k + kStep <= n; k += kStep) {
    __m256 col[G][kStep];
    TALVO_UNROLL for (int g = 0; g < G; ++g) LoadTransposed(w + g * kLanes, k, col[g]);
    TALVO_UNROLL for (int j = 0; j < kStep; ++j) {
      const __m512d xj = _mm512_set1_pd(x[k + j]);
      TALVO_UNROLL for (int g = 0; g < G; ++g) s[g] = Avx512Term(s[g], col[g][j], xj);
    }
  }
  for (; k <= n; ++k) {  // the last few inputs, then the bias
    const __m512d xk = _mm512_set1_pd(k < n ? x[k] : -1.0);
    TALVO_UNROLL for (int g = 0; g < G; ++g) s[g] = Avx512Term(s[g], LoadColumn(w + g * kLanes, k), xk);
  }
  TALVO_UNROLL for (int g = 0; g < G; ++g) _mm256_storeu_ps(sums + g * kLanes, s[g]);
}

// ---- AVX-512: fast, for narrow layers -------------------------------------

// One fast term in the eight lanes of a group, with the rule's term beside
// it; `differs` gathers every bit in which the two ever part, by OR, so no
// dependency chain runs through the check.
TALVO_AVX512 inline void Avx512FastTerm(__m256& sum, __m256i& differs, __m256 w,
                                        __m256 xf, __m512d xd) {
  const __m256 rule = Avx512Term(sum, w, xd);
  sum = _mm256_fmadd_ps(w, xf, sum);
  // 0xF6 selects differs | (rule ^ sum).
  differs = _mm256_ternarylogic_epi32(differs, _mm256_castps_si256(rule),
                                      _mm256_castps_si256(sum), 0xF6);
}

// As Avx512Groups with the fast chain. Returns false, leaving sums
// undefined, when some lane was at risk.
template <int G>
TALVO_AVX512 bool Avx512FastGroups(const float* const* w, const float* x,
                                   int32_t n, float* sums) {
  __m256 s[G];
  __m256i differs[G];
  TALVO_UNROLL for (int g = 0; g < G; ++g) s[g] = _mm256_setzero_ps(), differs[g] = _mm256_setzero_si256();
  int32_t k = 0;
  for (; k + kStep <= n; k += kStep) {
    __m256 col[G][kStep];
    TALVO_UNROLL for (int g = 0; g < G; ++g) LoadTransposed(w + g * kLanes, k, col[g]);
    TALVO_UNROLL for (int j = 0; j < kStep; ++j) {
      const __m256 xf = _mm256_set1_ps(x[k + j]);
      const __m512d xd = _mm512_set1_pd(x[k + j]);
      TALVO_UNROLL for (int g = 0; g < G; ++g) Avx512FastTerm(s[g], differs[g], col[g][j], xf, xd);
    }
  }
  for (; k < n; ++k) {  // the last few inputs
    const __m256 xf = _mm256_set1_ps(x[k]);
    const __m512d xd = _mm512_set1_pd(x[k]);
    TALVO_UNROLL for (int g = 0; g < G; ++g) Avx512FastTerm(s[g], differs[g], LoadColumn(w + g * kLanes, k), xf, xd);
  }
  __m256i anyDiffers = _mm256_setzero_si256();
  TALVO_UNROLL for (int g = 0; g < G; ++g) {
    // The bias term needs no check.
    const __m256 bias = LoadColumn(w + g * kLanes, n);
    _mm256_storeu_ps(sums + g * kLanes, _mm256_sub_ps(s[g], bias));
    anyDiffers = _mm256_or_si256(anyDiffers, differs[g]);
  }
  return _mm256_testz_si256(anyDiffers, anyDiffers) != 0;
}

// ---- Chunks and layers ----------------------------------------------------

// Sums of a chunk of `groups` groups (1 .. kMaxGroups), by table.
using GroupKernel = void (*)(const float* const*, const float*, int32_t, float*);
using FastKernel = bool (*)(const float* const*, const float*, int32_t, float*);

constexpr GroupKernel kAvx2Kernels[kMaxGroups + 1] = {
    nullptr,          Avx2Groups<1>, Avx2Groups<2>, Avx2Groups<3>,
    Avx2Groups<4>,    Avx2Groups<5>, Avx2Groups<6>, Avx2Groups<7>,
    Avx2Groups<8>};

constexpr GroupKernel kAvx512Kernels[kMaxGroups + 1] = {
    nullptr,          Avx512Groups<1>, Avx512Groups<2>, Avx512Groups<3>,
    Avx512Groups<4>,  Avx512Groups<5>, Avx512Groups<6>, Avx512Groups<7>,
    Avx512Groups<8>};

constexpr FastKernel kAvx512FastKernels[kFastGroups + 1] = {
    nullptr, Avx512FastGroups<1>, Avx512FastGroups<2>, Avx512FastGroups<3>,
    Avx512FastGroups<4>};

// A layer's sums, chunk by chunk. Lanes past the layer's last neuron read
// that neuron again, so every lane reads real weights.
void VectorSums(bool avx512, const NeuronLayer& layer, const float* x,
                int32_t n, float* sums) {
  const float* w[kChunk];
  float chunkSums[kChunk];
  for (int32_t first = 0; first < layer.neuronCount; first += kChunk) {
    const int32_t count = std::min(layer.neuronCount - first, kChunk);
    const int groups = (count + kLanes - 1) / kLanes;
    for (int i = 0; i < groups * kLanes; ++i) {
      w[i] = layer.neurons[first + std::min(i, count - 1)].weights.data();
    }
    const bool fast = avx512 && groups <= kFastGroups &&
                      kAvx512FastKernels[groups](w, x, n, chunkSums);
    if (!fast) (avx512 ? kAvx512Kernels : kAvx2Kernels)[groups](w, x, n, chunkSums);
    std::copy(chunkSums, chunkSums + count, sums + first);
  }
}

// A wide layer's outputs: its sums in vectors, then their logistics.
TALVO_AVX512 TALVO_OUT_OF_LINE void Avx512WideLayer(const NeuronLayer& layer,
                                                   const float* x, int32_t n,
                                                   float* out) {
  VectorSums(true, layer, x, n, out);
  Logistics(out, layer.neuronCount, out);
}

TALVO_AVX2 TALVO_OUT_OF_LINE void Avx2WideLayer(const NeuronLayer& layer,
                                               const float* x, int32_t n,
                                               float* out) {
  VectorSums(false, layer, x, n, out);
  Logistics(out, layer.neuronCount, out);
}

// Layer kernels (see LayerKernel).
TALVO_AVX512 inline void Avx512Layer(const NeuronLayer& layer, const float* x,
                                     int32_t n, float* out) {
  if (!WorthVectors(layer, n)) return SmallLayer(layer, x, n, out);
  Avx512WideLayer(layer, x, n, out);
}

TALVO_AVX2 inline void Avx2Layer(const NeuronLayer& layer, const float* x,
                                 int32_t n, float* out) {
  if (!WorthVectors(layer, n)) return SmallLayer(layer, x, n, out);
  Avx2WideLayer(layer, x, n, out);
}

}  // namespace

TALVO_AVX512 void Avx512Network(const FeedForwardNet& net, const float* inputs,
                                float* x, float* y, float* outputs) {
  if (IsTiny(net)) return TinyNetwork(net, inputs, outputs);
  WalkLayers<Avx512Layer>(net, inputs, x, y, outputs);
}

TALVO_AVX2 void Avx2Logistics(const float* sums, int32_t count, float* out) {
  Logistics(sums, count, out);
}

TALVO_AVX2 void Avx2Network(const FeedForwardNet& net, const float* inputs,
                            float* x, float* y, float* outputs) {
  if (IsTiny(net)) return TinyNetwork(net, inputs, outputs);
  WalkLayers<Avx2Layer>(net, inputs, x, y, outputs);
}

#endif  // TALVO_X86_KERNELS
