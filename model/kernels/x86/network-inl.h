// An instruction set's network kernel: each layer on the path ChoosePath
// gives it. Builds on the other -inl.h files and on the instruction set's
// policies of terms, ExactTerms and CheckedTerms (NoTerms where it has no
// checked chains).
//
// Included by an instruction set's translation unit inside its namespace
// and target region (avx2.cpp, avx512.cpp); includes nothing itself.

// A layer kernel (see LayerKernel). Not always_inline: the walk that calls
// it is compiled for the baseline until it is inlined into NetworkPass.
inline void Layer(const NetView& net, int32_t layer, const float* x, int32_t n, float* out) {
  switch (ChoosePath(kIsa, net, layer, 0)) {
    case Path::kTiny:  // a layer of a tiny network, on its own: short neurons all
    case Path::kShort: return SmallLayer<ShortSum>(net.layers[layer], x, n, out);
    case Path::kLong: return SmallLayer<LongSum>(net.layers[layer], x, n, out);
    default: return WideLayer<ExactTerms, CheckedTerms>(net, layer, x, n, out);
  }
}

TALVO_INLINE void NetworkPass(const NetView& net, const float* inputs, float* x, float* y,
                              float* outputs) {
  if (ChoosePath(kIsa, net, 0, 0) == Path::kTiny) return TinyNetwork(net, inputs, outputs);
  WalkLayers<Layer>(net, inputs, x, y, outputs);
}
