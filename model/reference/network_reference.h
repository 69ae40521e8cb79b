#ifndef TALVO_REFERENCE_NETWORK_REFERENCE_H
#define TALVO_REFERENCE_NETWORK_REFERENCE_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "talvo/activation.h"
#include "talvo/network.h"

// A long-hand evaluation of talvo::Network written from the rule in
// talvo/network.h and model/network/README.md alone, one row and one value
// at a time, sharing no code with the model. Where the model's E and M
// build 2^k from bits, this uses std::ldexp (exact, one rounding when the
// result is subnormal, as the rule's); where the model rounds u / ln 2 with
// a float trick, this rounds the exact double product.
namespace talvo::reference {

// 1 / n! rounded to float, n = 0 .. 7.
inline float InverseFactorial(int n) {
  float f = 1.0f;
  for (int i = 2; i <= n; ++i) f = f * static_cast<float>(i);
  return 1.0f / f;
}

struct ReferenceReduction {
  int k;
  float r;
  float h;  // Horner's value from 1/7! down to 1/2!
};

inline ReferenceReduction Reduce(float u) {
  const float log2e = static_cast<float>(1.4426950408889634);
  const float ln2High = 0.693145751953125f;  // 15 significant bits
  const float ln2Low = static_cast<float>(0.6931471805599453 - 0.693145751953125);
  const double exact = static_cast<double>(u) * static_cast<double>(log2e);
  const int k = static_cast<int>(std::nearbyint(exact));
  const double high = static_cast<double>(u) - k * static_cast<double>(ln2High);
  const float r = std::fma(static_cast<float>(-k), ln2Low, static_cast<float>(high));
  float h = InverseFactorial(7);
  for (int n = 6; n >= 2; --n) h = std::fma(h, r, InverseFactorial(n));
  return {k, r, h};
}

inline float ReferenceE(float u) {
  if (std::isnan(u)) return u;
  if (u > 89.0f) u = 89.0f;
  if (u < -104.0f) u = -104.0f;
  const ReferenceReduction x = Reduce(u);
  const float p = std::fma(std::fma(x.h, x.r, 1.0f), x.r, 1.0f);
  return std::ldexp(p, x.k);
}

inline float ReferenceM(float u) {
  if (std::isnan(u) || u == 0.0f) return u;
  if (u > 89.0f) u = 89.0f;
  if (u < -18.0f) u = -18.0f;
  const ReferenceReduction x = Reduce(u);
  const float q = std::fma(x.h, x.r * x.r, x.r);
  if (x.k > 24) return std::ldexp(1.0f + q, x.k);  // the -1 left out
  const float s = std::ldexp(1.0f, x.k);
  if (x.k < -24) return std::fma(s, q, s) - 1.0f;
  return std::fma(s, q, s - 1.0f);
}

// Straight pieces between the points where the smooth function is `at`.
struct ReferenceSteps {
  float point[6];
  float value[6];
  float below;
  float above;
};

inline ReferenceSteps LogisticSteps() {
  const double p[6] = {0.005, 0.05, 0.25, 0.75, 0.95, 0.995};
  ReferenceSteps s{};
  for (int i = 0; i < 6; ++i) {
    s.point[i] = static_cast<float>(std::log(p[i] / (1.0 - p[i])));
    s.value[i] = static_cast<float>(p[i]);
  }
  s.below = 0.0f;
  s.above = 1.0f;
  return s;
}

inline ReferenceSteps TanhSteps() {
  const double q[6] = {-0.99, -0.9, -0.5, 0.5, 0.9, 0.99};
  ReferenceSteps s{};
  for (int i = 0; i < 6; ++i) {
    s.point[i] = static_cast<float>(std::atanh(q[i]));
    s.value[i] = static_cast<float>(q[i]);
  }
  s.below = -1.0f;
  s.above = 1.0f;
  return s;
}

inline float Interpolate(const ReferenceSteps& s, float t) {
  if (t < s.point[0]) return s.below;
  if (t > s.point[5]) return s.above;
  int i = 0;
  while (i < 4 && t >= s.point[i + 1]) ++i;
  const float slope = (s.value[i + 1] - s.value[i]) / (s.point[i + 1] - s.point[i]);
  return std::fma(t - s.point[i], slope, s.value[i]);
}

inline float ReferenceActivation(Activation a, float t) {
  switch (a) {
    case Activation::kLogistic: return 1.0f / (1.0f + ReferenceE(-t));
    case Activation::kTanh: {
      const float m = ReferenceM(-2.0f * std::fabs(t));
      const float y = -m / (2.0f + m);
      return t < 0.0f || std::signbit(t) ? -y : y;
    }
    case Activation::kLinear: return t;
    case Activation::kLinearPiece: return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    case Activation::kLinearPieceSymmetric: return t < -1.0f ? -1.0f : (t > 1.0f ? 1.0f : t);
    case Activation::kRelu: return t < 0.0f ? 0.0f : t;
    case Activation::kLeakyRelu: return t < 0.0f ? 0.01f * t : t;
    case Activation::kStepwise: return Interpolate(LogisticSteps(), t);
    case Activation::kStepwiseSymmetric: return Interpolate(TanhSteps(), t);
    case Activation::kSoftmax: break;
  }
  return t;
}

inline std::vector<float> ReferenceSoftmax(const std::vector<float>& t) {
  float c = t[0];
  for (float v : t) c = v > c ? v : c;
  std::vector<float> e;
  float sum = 0.0f;
  for (float v : t) {
    e.push_back(ReferenceE(v - c));
    sum = sum + e.back();
  }
  for (float& v : e) v = v / sum;
  return e;
}

// The outputs of `net` for one row of raw inputs.
inline std::vector<float> ReferenceNetworkEvaluate(const Network& net, std::vector<float> x) {
  const Scaling& sc = net.GetScaling();
  for (std::size_t i = 0; i < x.size() && !sc.inputScale.empty(); ++i) {
    x[i] = std::fma(x[i], sc.inputScale[i], sc.inputOffset[i]);
  }
  const std::vector<float>& w = net.Weights();
  std::size_t at = 0;
  for (const Layer& layer : net.Layers()) {
    std::vector<float> t;
    for (int32_t j = 0; j < layer.width; ++j) {
      float s = 0.0f;
      for (float input : x) s = std::fma(w[at++], input, s);
      s = s - w[at++];
      t.push_back(layer.steepness * s);
    }
    if (layer.activation == Activation::kSoftmax) {
      x = ReferenceSoftmax(t);
    } else {
      x.clear();
      for (float v : t) x.push_back(ReferenceActivation(layer.activation, v));
    }
  }
  for (std::size_t j = 0; j < x.size() && !sc.outputScale.empty(); ++j) {
    x[j] = (x[j] - sc.outputOffset[j]) / sc.outputScale[j];
  }
  return x;
}

}  // namespace talvo::reference

#endif
