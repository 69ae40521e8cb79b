// Small layers, one neuron at a time (Path::kShort, Path::kLong), and the
// pieces the tiny network shares with them. Why the float chains give the
// rule's sums: README.md, "Checked float chains" and "Small layers".
//
// Included by an instruction set's translation unit inside its namespace
// and target region (avx2.cpp, avx512.cpp); includes nothing itself.

// Neuron w's output over x[0 .. n) by the rule; out of line, so that the
// compiler keeps the branches to it instead of feeding the logistic
// whichever sum it selects, which would wait for the rule's.
TALVO_OUT_OF_LINE float RuleOutput(const float* w, const float* x, int32_t n) {
  return FeedForwardNet::Logistic(RuleSum(w, x, n), 1.0f);
}

// One term of a short neuron: the fast chain's and the rule's.
TALVO_INLINE void ShortTerm(float w, float x, float& fast, float& rule) {
  fast = std::fma(w, x, fast);
  rule = static_cast<float>(std::fma(double{w}, double{x}, double{rule}));
}

inline bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A short neuron's fast sum, bias included; `exact` says whether it is the
// rule's. The bias term needs no check.
TALVO_INLINE float ShortSum(const float* w, const float* x, int32_t n, bool& exact) {
  float fast = 0.0f;
  float rule = 0.0f;
  for (int32_t k = 0; k < n; ++k) ShortTerm(w[k], x[k], fast, rule);
  exact = SameBits(fast, rule);
  return fast - w[n];
}

// As ShortSum for a long neuron, each term checked.
TALVO_INLINE float LongSum(const float* w, const float* x, int32_t n, bool& exact) {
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
TALVO_INLINE void StoreLanes(__m128 v, int m, float* out) {
  if (m == 4) return _mm_storeu_ps(out, v);
  _mm_store_ss(out, v);
  if (m > 1) _mm_store_ss(out + 1, _mm_movehdup_ps(v));
  if (m > 2) _mm_store_ss(out + 2, _mm_movehl_ps(v, v));
}

// v with `value` in lane j (0 .. 3).
TALVO_INLINE __m128 InsertLane(__m128 v, int32_t j, float value) {
  const __m128i isLane = _mm_cmpeq_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(j));
  return _mm_blendv_ps(v, _mm_set1_ps(value), _mm_castsi128_ps(isLane));
}

// A neuron's fast sum: ShortSum or LongSum.
using NeuronSum = float (*)(const float* w, const float* x, int32_t n, bool& exact);

// The outputs of neurons first .. first + m - 1 (m <= 4) of a small layer.
template <NeuronSum Sum>
TALVO_INLINE void SmallQuartet(const NeuronLayer& layer, int32_t first, int m, const float* x,
                               int32_t n, bool nearest, float* out) {
  __m128 sums = _mm_setzero_ps();
  bool exact = true;
  for (int j = 0; j < m; ++j) {
    bool exactSum;
    sums = InsertLane(sums, j, Sum(layer.neurons[first + j].weights.data(), x, n, exactSum));
    exact &= exactSum;
  }
  StoreLanes(Logistic4(sums, nearest), m, out + first);
  if (__builtin_expect(!exact, 0)) {
    for (int j = 0; j < m; ++j) {
      out[first + j] = RuleOutput(layer.neurons[first + j].weights.data(), x, n);
    }
  }
}

// A small layer's outputs, four neurons' sums sharing one logistic.
template <NeuronSum Sum>
TALVO_INLINE void SmallLayer(const NeuronLayer& layer, const float* x, int32_t n, float* out) {
  const bool nearest = RoundsToNearest();
  for (int32_t first = 0; first < layer.neuronCount; first += 4) {
    SmallQuartet<Sum>(layer, first, std::min(layer.neuronCount - first, 4), x, n, nearest, out);
  }
}
