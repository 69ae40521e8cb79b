/*
 * Builds a neuron's weights from the draw source: the input count is checked first, then each of
 * inputs + 1 weights is the difference of two successive draws divided by kDrawMax.
 */
#include "talvo/neuron.h"

#include <limits>
#include <stdexcept>

#include "model/draw_source.h"

float DrawWeight() {
  // The two draws are sequenced: the first is the minuend.
  const int32_t first = NextDraw();
  const int32_t second = NextDraw();
  return static_cast<float>(static_cast<double>(first - second) / kDrawMax);
}

namespace {

int32_t CheckedWeightCount(int32_t inputs) {
  if (inputs < 0) {
    throw std::invalid_argument("a neuron's number of inputs must not be negative");
  }
  // Rejecting the largest count keeps inputs + 1 from overflowing int32_t.
  if (inputs == std::numeric_limits<int32_t>::max()) {
    throw std::invalid_argument("a neuron of " + std::to_string(inputs) +
                                " inputs has more weights than it may have");
  }
  return inputs + 1;
}

}  // namespace

// The count is checked in the initializer, so a rejected neuron throws before any draw is taken.
Neuron::Neuron(int32_t inputs) : weightCount(CheckedWeightCount(inputs)) {
  weights.reserve(static_cast<size_t>(weightCount));
  for (int32_t k = 0; k < weightCount; ++k) {
    weights.push_back(DrawWeight());
  }
}
