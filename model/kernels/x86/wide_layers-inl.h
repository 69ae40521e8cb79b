// Wide layers (Path::kWideExact, Path::kWideChecked): every vector lane a
// neuron of its own, groups of kLanes neurons summed side by side, written
// once over a policy of terms that each instruction set supplies
// (README.md, "Wide layers").
//
// A policy of terms `Terms` has:
//   Acc                  the sums of one group's eight lanes in flight
//   Input                one input, broadcast as Add takes it
//   Zero()               sums of zero
//   Broadcast(x)         input x for every lane
//   Add(acc, w, x)       one term in each lane, w holding the lanes' weights
//   Bias(acc, w)         the bias term, w holding the lanes' bias weights
//   Store(acc, out)      the eight sums into out[0 .. 8)
//   Agree(acc[G])        false when a checked chain may have parted from
//                        the rule in some lane (always true for exact terms)
//
// Included by an instruction set's translation unit inside its namespace
// and target region (avx2.cpp, avx512.cpp); includes nothing itself.

constexpr int kStep = 4;  // weights of each neuron loaded at a time

// Weights k .. k+3 of the eight neurons w[0..7], transposed: col[j] holds
// weight k + j of neuron 0 in lane 0, of neuron 1 in lane 1, and so on.
// Each row holds four weights of neuron i in its low half and of neuron
// i + 4 in its high half, so two rounds of in-lane shuffles finish the
// transpose.
inline void LoadTransposed(const float* const* w, int32_t k, __m256 col[kStep]) {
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
inline __m256 LoadColumn(const float* const* w, int32_t k) {
  return _mm256_setr_ps(w[0][k], w[1][k], w[2][k], w[3][k], w[4][k], w[5][k], w[6][k], w[7][k]);
}

// Sums of G groups of eight neurons, w[8g + i] being lane i of group g,
// into sums[0 .. 8G). Returns Terms::Agree: when false, sums are not the
// rule's.
template <class Terms, int G>
bool GroupSums(const float* const* w, const float* x, int32_t n, float* sums) {
  typename Terms::Acc s[G];
  TALVO_UNROLL for (int g = 0; g < G; ++g) s[g] = Terms::Zero();
  int32_t k = 0;
  for (; k + kStep <= n; k += kStep) {
    __m256 col[G][kStep];
    TALVO_UNROLL for (int g = 0; g < G; ++g) LoadTransposed(w + g * kLanes, k, col[g]);
    TALVO_UNROLL for (int j = 0; j < kStep; ++j) {
      const typename Terms::Input xj = Terms::Broadcast(x[k + j]);
      TALVO_UNROLL for (int g = 0; g < G; ++g) Terms::Add(s[g], col[g][j], xj);
    }
  }
  for (; k < n; ++k) {  // the last few inputs
    const typename Terms::Input xk = Terms::Broadcast(x[k]);
    TALVO_UNROLL for (int g = 0; g < G; ++g) Terms::Add(s[g], LoadColumn(w + g * kLanes, k), xk);
  }
  TALVO_UNROLL for (int g = 0; g < G; ++g) {
    Terms::Bias(s[g], LoadColumn(w + g * kLanes, n));
    Terms::Store(s[g], sums + g * kLanes);
  }
  return Terms::Agree(s);
}

using GroupSumsKernel = bool (*)(const float* const* w, const float* x, int32_t n, float* sums);

// GroupSums<Terms, g> at index g, for g = 1 .. sizeof...(I).
template <class Terms, std::size_t... I>
constexpr std::array<GroupSumsKernel, sizeof...(I) + 1> GroupSumsTable(std::index_sequence<I...>) {
  return {nullptr, &GroupSums<Terms, static_cast<int>(I) + 1>...};
}

// The policy an instruction set without checked chains names for them.
struct NoTerms {};

// A wide layer's sums into sums[0 .. neuronCount), chunk by chunk, each
// chunk on the path ChoosePath gives it. Lanes past the layer's last neuron
// read that neuron again, so every lane reads real weights.
template <class Exact, class Checked>
void WideSums(const NetView& net, int32_t layer, const float* x, int32_t n, float* sums) {
  static constexpr auto kExact = GroupSumsTable<Exact>(std::make_index_sequence<kChunkGroups>());
  const NeuronLayer& neurons = net.layers[layer];
  const float* w[kChunk];
  float chunkSums[kChunk];
  for (int32_t first = 0; first < neurons.neuronCount; first += kChunk) {
    const int32_t count = std::min(neurons.neuronCount - first, kChunk);
    const int groups = (count + kLanes - 1) / kLanes;
    for (int i = 0; i < groups * kLanes; ++i) {
      w[i] = neurons.neurons[first + std::min(i, count - 1)].weights.data();
    }
    bool done = false;
    if constexpr (!std::is_same_v<Checked, NoTerms>) {
      static constexpr auto kChecked =
          GroupSumsTable<Checked>(std::make_index_sequence<kCheckedGroups>());
      done = ChoosePath(kIsa, net, layer, first) == Path::kWideChecked &&
             kChecked[groups](w, x, n, chunkSums);
    }
    if (!done) kExact[groups](w, x, n, chunkSums);
    std::copy(chunkSums, chunkSums + count, sums + first);
  }
}

// A wide layer's outputs: its sums in vectors, then their logistics.
template <class Exact, class Checked>
TALVO_OUT_OF_LINE void WideLayer(const NetView& net, int32_t layer, const float* x, int32_t n,
                                 float* out) {
  WideSums<Exact, Checked>(net, layer, x, n, out);
  LogisticsOf(out, net.layers[layer].neuronCount, out);
}
