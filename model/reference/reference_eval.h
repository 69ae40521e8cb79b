#ifndef TALVO_TESTS_REFERENCE_EVAL_H
#define TALVO_TESTS_REFERENCE_EVAL_H

#include <cmath>
#include <cstdint>
#include <vector>

#include "talvo/network_shape.h"

// A long-hand forward pass written from the rule alone: it walks the flat
// weight array (layer, neuron, weight, bias last) using only the four
// sizes (the model's plain NetworkShape), and shares no code with the model.

// Neurons per layer, first layer first.
inline std::vector<int32_t> ReferenceLayerWidths(const talvo::NetworkShape& s) {
  if (s.hidden == 0) return {s.outputs};
  std::vector<int32_t> widths(static_cast<size_t>(s.hidden), s.width);
  widths.push_back(s.outputs);
  return widths;
}

inline float ReferenceLogistic(float x) {
  return static_cast<float>(1.0 / (1.0 + std::exp(-static_cast<double>(x))));
}

inline std::vector<float> ReferenceEvaluate(const talvo::NetworkShape& s,
                                            const std::vector<float>& flat,
                                            std::vector<float> in) {
  size_t at = 0;
  for (int32_t neurons : ReferenceLayerWidths(s)) {
    std::vector<float> out;
    for (int32_t n = 0; n < neurons; ++n) {
      float sum = 0.0f;
      for (float x : in) {
        const double term = static_cast<double>(flat[at++]) * x;
        sum = static_cast<float>(sum + term);
      }
      sum = static_cast<float>(sum - static_cast<double>(flat[at++]));
      out.push_back(ReferenceLogistic(sum));
    }
    in = out;
  }
  return in;
}

#endif
