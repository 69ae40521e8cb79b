/*
 * Fills a new network's weights from one SplitMix64 stream seeded once: layer by layer, neuron by
 * neuron, each input weight takes the next draw scaled by the layer's bound, and each bias weight
 * takes none, so the stream's order follows the weight layout.
 */
#include "model/network/initial_weights.h"

#include <cmath>
#include <cstddef>

namespace talvo::network {

float UnitDraw(uint64_t draw) {
  // The top 24 bits: m = 0 gives (1 - 2^24) / 2^24, just above -1, and m = 2^24 - 1 gives just
  // below 1.
  const auto m = static_cast<int32_t>(draw >> 40);
  return static_cast<float>(2 * m + 1 - (int32_t{1} << 24)) * 0x1p-24f;
}

float DrawBound(int32_t fanIn, int32_t fanOut, Activation activation) {
  const bool he = activation == Activation::kRelu || activation == Activation::kLeakyRelu;
  const int64_t fans = he ? int64_t{fanIn} : int64_t{fanIn} + fanOut;
  // Only He's fan-in can be 0, for a network of no inputs; the bound is then 0.
  if (fans == 0) return 0.0f;
  return std::sqrt(6.0f / static_cast<float>(fans));
}

void DrawWeights(int32_t inputCount, const std::vector<Layer>& layers, uint64_t seed,
                 std::vector<float>& weights) {
  SplitMix64 generator(seed);
  std::size_t next = 0;
  int32_t fanIn = inputCount;
  for (const Layer& layer : layers) {
    const float a = DrawBound(fanIn, layer.width, layer.activation);
    for (int32_t j = 0; j < layer.width; ++j) {
      // `weights` must already be CountWeights long (Index sizes it); nothing here grows it.
      for (int32_t k = 0; k < fanIn; ++k) weights[next++] = a * UnitDraw(generator.Next());
      weights[next++] = 0.0f;
    }
    fanIn = layer.width;
  }
}

}  // namespace talvo::network
