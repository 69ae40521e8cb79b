#ifndef TALVO_MODEL_NETWORK_INITIAL_WEIGHTS_H
#define TALVO_MODEL_NETWORK_INITIAL_WEIGHTS_H

#include <cstdint>
#include <vector>

#include "talvo/network.h"

// The weights a new network draws from a seed (model/network/README.md,
// "Initial weights").
namespace talvo::network {

// SplitMix64: a 64-bit state advanced by a fixed odd constant and mixed.
class SplitMix64 {
public:
  explicit SplitMix64(uint64_t seed) : state(seed) {}
  uint64_t Next() {
    state += 0x9E3779B97F4A7C15u;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }

private:
  uint64_t state;
};

// A value uniform in (-1, 1) from the draw's top 24 bits m:
// (2m + 1 - 2^24) / 2^24, exact in float.
float UnitDraw(uint64_t draw);

// The bound a of layer `layer`'s uniform draws in [-a, a].
float DrawBound(int32_t fanIn, int32_t fanOut, Activation activation);

// Writes the drawn weights of the network described into `weights` (laid
// out in weight order, CountWeights long): each input weight a * UnitDraw,
// rounded, in weight order; each bias weight 0, drawing nothing.
void DrawWeights(int32_t inputCount, const std::vector<Layer>& layers, uint64_t seed,
                 std::vector<float>& weights);

}  // namespace talvo::network

#endif
