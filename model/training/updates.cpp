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

void RpropUpdate(float* __restrict w, float* __restrict v, float* __restrict previous,
                 float* __restrict steps, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (previous[i] * v[i] >= 0.0f) {
      steps[i] = std::min(steps[i] * 1.2f, 50.0f);
    } else {
      steps[i] = std::max(steps[i] * 0.5f, 0.0f);
      v[i] = 0.0f;
    }
    if (v[i] > 0.0f) w[i] = w[i] + steps[i];
    if (v[i] < 0.0f) w[i] = w[i] - steps[i];
    previous[i] = v[i];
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
