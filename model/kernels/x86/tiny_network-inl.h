// Tiny networks (Path::kTiny): every layer of at most kTinyWidth inputs and
// neurons, the activations kept in one register from layer to layer
// (README.md, "Tiny networks"). Builds on small_layers-inl.h.
//
// Included by an instruction set's translation unit inside its namespace
// and target region (avx2.cpp, avx512.cpp); includes nothing itself.

// Terms K .. N - 1 of a short neuron's two chains, input k in lane k of x.
template <int K, int N>
TALVO_INLINE void TinyTerms(const float* w, __m128 x, float& fast, float& rule) {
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
TALVO_INLINE __m128 TinyLayer(const NeuronLayer& layer, __m128 x, bool nearest) {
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
  const __m128 out = Logistic4(sums, nearest);
  return __builtin_expect(exact, 1) ? out : TinyRedo(layer, x, N);
}

// A tiny network's pass (see NetworkKernel); its inputs are read lane by
// lane, never past inputCount.
TALVO_INLINE void TinyNetwork(const NetView& net, const float* inputs, float* outputs) {
  const __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
  const bool nearest = RoundsToNearest();
  int32_t width = net.inputCount;
  __m128 x = _mm_maskload_ps(inputs, _mm_cmpgt_epi32(_mm_set1_epi32(width), lane));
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
