#ifndef TALVO_MODEL_TRAINING_SHUFFLE_H
#define TALVO_MODEL_TRAINING_SHUFFLE_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace talvo::training {

// Training's own generator: SplitMix64, the same sequence for a seed on
// every platform (unlike the standard library's distributions).
class Shuffler {
public:
  explicit Shuffler(uint64_t seed) : state(seed) {}

  // Fisher-Yates from the last position down: position i swaps with one
  // of 0 .. i drawn uniformly.
  void Shuffle(std::vector<std::size_t>& order) {
    for (std::size_t i = order.size(); i > 1; --i) {
      std::swap(order[i - 1], order[Below(i)]);
    }
  }

private:
  uint64_t Next() {
    uint64_t z = state += 0x9e3779b97f4a7c15u;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }

  // Uniform in 0 .. n - 1: draws below 2^64 mod n are rejected, so every
  // residue is equally likely.
  std::size_t Below(std::size_t n) {
    const uint64_t bound = n;
    const uint64_t reject = (0 - bound) % bound;
    uint64_t r;
    do r = Next(); while (r < reject);
    return static_cast<std::size_t>(r % bound);
  }

  uint64_t state;
};

}  // namespace talvo::training

#endif
