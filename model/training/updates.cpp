#include "model/training/updates.h"

#include <algorithm>
#include <cmath>

#include "model/training/fma_clones.h"

namespace talvo::training {

TALVO_FMA_CLONES bool IncrementalUpdate(float* __restrict w, float* __restrict dw,
                                        const float* __restrict v, std::size_t n, float rate,
                                        float momentum) {
  // Gathered as an integer, not a bool, so that the loop stays vectorised.
  uint32_t nonFinite = 0;
  for (std::size_t i = 0; i < n; ++i) {
    dw[i] = std::fma(rate, v[i], momentum * dw[i]);
    w[i] = w[i] + dw[i];
    nonFinite |= static_cast<uint32_t>(NonFinite(w[i]));
  }
  return nonFinite == 0;
}

TALVO_FMA_CLONES void BatchUpdate(float* __restrict w, const float* __restrict v, std::size_t n,
                                  float c) {
  for (std::size_t i = 0; i < n; ++i) w[i] = std::fma(c, v[i], w[i]);
}

// Each choice a selection between values computed either way, so that the
// loop vectorises: the signs of slopes are a coin's toss, and branches on
// them would be mispredicted half the time.
TALVO_FMA_CLONES void RpropUpdate(float* __restrict w, float* __restrict v,
                                  float* __restrict previous, float* __restrict steps,
                                  std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const bool kept = previous[i] * v[i] >= 0.0f;
    const float grown = std::min(steps[i] * 1.2f, 50.0f);
    const float shrunk = std::max(steps[i] * 0.5f, 0.0f);
    const float step = kept ? grown : shrunk;
    const float slope = kept ? v[i] : 0.0f;
    const float up = w[i] + step;
    const float down = w[i] - step;
    w[i] = slope > 0.0f ? up : (slope < 0.0f ? down : w[i]);
    steps[i] = step;
    v[i] = slope;
    previous[i] = slope;
  }
}

Fault FirstNonFiniteWeight(const Network& net) {
  const float* w = net.Weights().data();
  const int32_t layers = static_cast<int32_t>(net.Layers().size());
  for (int32_t l = 0; l < layers; ++l) {
    const int32_t count = net.InputsOf(l) + 1;
    const float* first = w + net.WeightStart(l);
    for (int32_t j = 0; j < net.Layers()[static_cast<std::size_t>(l)].width; ++j) {
      const int32_t bad = FirstNonFinite(first + static_cast<std::size_t>(j) * count, count);
      if (bad >= 0) return {true, l, j, bad, "weight"};
    }
  }
  return {};
}

}  // namespace talvo::training
