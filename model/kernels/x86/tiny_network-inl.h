// Tiny networks (Path::kTiny): every layer of at most kTinyWidth inputs and
// neurons, the activations kept in one register from layer to layer
// (README.md, "Tiny networks"). Builds on small_layers-inl.h.
//
// Included by an instruction set's translation unit inside its namespace
// and target region (avx2.cpp, avx512.cpp); includes nothing itself.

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

// p[0 .. count) in lanes 0 .. count - 1 (count <= 4), zeros above, reading
// nothing past them: on AVX-512 a load under a mask, which is as quick as a
// plain load.
template <KernelIsa isa>
TALVO_INLINE __m128 LoadFirst(const float* p, int32_t count) {
  if constexpr (isa == KernelIsa::kAvx512) {
    return _mm_maskz_loadu_ps(static_cast<__mmask8>((1u << count) - 1), p);
  } else {
    return _mm_maskload_ps(p, _mm_cmpgt_epi32(_mm_set1_epi32(count), _mm_setr_epi32(0, 1, 2, 3)));
  }
}

// The weights of a tiny layer of N inputs by column: lane j of column k is
// weight k of neuron j, the bias weight in column N. Lanes past the last
// neuron repeat it. Nothing here waits on the layer's inputs.
template <int N>
struct TinyColumns {
  __m128 column[N + 1];

  explicit TALVO_INLINE TinyColumns(const NeuronLayer& layer) {
    const int32_t last = layer.neuronCount - 1;
    const float* w[4];
    TALVO_UNROLL for (int j = 0; j < 4; ++j) {
      w[j] = layer.neurons[j < last ? j : last].weights.data();
    }
    // Row j holds neuron j's first min(N + 1, 4) weights, read no further.
    constexpr int kRow = N + 1 < 4 ? N + 1 : 4;
    const __m128 r0 = LoadFirst<kIsa>(w[0], kRow), r1 = LoadFirst<kIsa>(w[1], kRow);
    const __m128 r2 = LoadFirst<kIsa>(w[2], kRow), r3 = LoadFirst<kIsa>(w[3], kRow);
    const __m128 lo01 = _mm_unpacklo_ps(r0, r1), hi01 = _mm_unpackhi_ps(r0, r1);
    const __m128 lo23 = _mm_unpacklo_ps(r2, r3), hi23 = _mm_unpackhi_ps(r2, r3);
    const __m128 t[4] = {_mm_movelh_ps(lo01, lo23), _mm_movehl_ps(lo23, lo01),
                         _mm_movelh_ps(hi01, hi23), _mm_movehl_ps(hi23, hi01)};
    TALVO_UNROLL for (int k = 0; k < kRow; ++k) column[k] = t[k];
    if constexpr (N + 1 > 4) column[N] = _mm_setr_ps(w[0][N], w[1][N], w[2][N], w[3][N]);
  }
};

// Input k of a tiny layer, lane k of x, in every lane.
template <int K>
TALVO_INLINE __m128 TinyInput(__m128 x) {
  return _mm_shuffle_ps(x, x, K * 0x55);
}

// Terms K .. N - 1 of four short neurons, lane by lane: the fast chains'
// and the rule's.
template <int K, int N>
TALVO_INLINE void TinyTerms(const TinyColumns<N>& w, __m128 x, __m128& fast, __m128& rule) {
  if constexpr (K < N) {
    const __m128 input = TinyInput<K>(x);
    fast = _mm_fmadd_ps(w.column[K], input, fast);
    rule = _mm256_cvtpd_ps(_mm256_fmadd_pd(_mm256_cvtps_pd(w.column[K]), _mm256_cvtps_pd(input),
                                           _mm256_cvtps_pd(rule)));
    TinyTerms<K + 1, N>(w, x, fast, rule);
  }
}

// A tiny layer's outputs in lanes 0 .. neuronCount - 1, over its N inputs
// in the lanes of x: each lane a neuron's short sum, its fast chain and the
// rule's carried side by side four neurons at a time (see ShortSum).
template <int N>
TALVO_INLINE __m128 TinyLayer(const NeuronLayer& layer, __m128 x, bool nearest) {
  if (layer.neuronCount == 0) return _mm_setzero_ps();
  const TinyColumns<N> w(layer);
  __m128 fast = _mm_setzero_ps();
  __m128 rule = _mm_setzero_ps();
  TinyTerms<0, N>(w, x, fast, rule);
  const __m128i same = _mm_cmpeq_epi32(_mm_castps_si128(fast), _mm_castps_si128(rule));
  const bool exact = _mm_movemask_ps(_mm_castsi128_ps(same)) == 0xF;
  const __m128 out = Logistic4(_mm_sub_ps(fast, w.column[N]), nearest);
  return __builtin_expect(exact, 1) ? out : TinyRedo(layer, x, N);
}

// A tiny network's pass (see NetworkKernel); its inputs are read lane by
// lane, never past inputCount.
TALVO_INLINE void TinyNetwork(const NetView& net, const float* inputs, float* outputs) {
  const bool nearest = RoundsToNearest();
  int32_t width = net.inputCount;
  __m128 x = LoadFirst<kIsa>(inputs, width);
  for (int32_t i = 0; i < net.layerCount; ++i) {
    const NeuronLayer& layer = net.layers[i];
    switch (width) {
      case 0: x = TinyLayer<0>(layer, x, nearest); break;
      case 1: x = TinyLayer<1>(layer, x, nearest); break;
      case 2: x = TinyLayer<2>(layer, x, nearest); break;
      case 3: x = TinyLayer<3>(layer, x, nearest); break;
      default: x = TinyLayer<4>(layer, x, nearest); break;
    }
    width = layer.neuronCount;
  }
  if (width > 0) StoreLanes(x, width, outputs);
}
