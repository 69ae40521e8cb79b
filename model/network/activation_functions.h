#ifndef TALVO_MODEL_NETWORK_ACTIVATION_FUNCTIONS_H
#define TALVO_MODEL_NETWORK_ACTIVATION_FUNCTIONS_H

#include <cmath>

#include "model/network/exp_float.h"

// Each activation of talvo/network.h on one value t = steepness * sum,
// operation by operation as the header writes them (softmax, which reads
// a whole layer, is in layer_kernel.cpp). Inline, so that the kernel's
// loops over rows can be vectorised.
//
// The functions have internal linkage: each translation unit that includes
// this, compiled for its own instruction set, keeps its own copies.
namespace talvo::network {

static inline float Logistic(float t) { return 1.0f / (1.0f + E(-t)); }

static inline float Tanh(float t) {
  const float m = M(-2.0f * std::fabs(t));
  return std::copysign(-m / (2.0f + m), t);
}

static inline float LinearPiece(float t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); }

static inline float LinearPieceSymmetric(float t) {
  return t < -1.0f ? -1.0f : (t > 1.0f ? 1.0f : t);
}

static inline float Relu(float t) { return t < 0.0f ? 0.0f : t; }

inline constexpr float kLeakySlope = 0.01f;

static inline float LeakyRelu(float t) { return t < 0.0f ? kLeakySlope * t : t; }

// A function of t made of straight pieces between six points (point[i],
// value[i]), `below` left of the first point and `above` right of the
// last. Between points i and i + 1:
//   y = fma(t - point[i], slope[i], value[i]),
//   slope[i] = (value[i + 1] - value[i]) / (point[i + 1] - point[i]),
// each operation rounded to float (the slopes once, when the table is made).
struct Steps {
  float point[6];
  float value[6];
  float slope[5];
  float below;
  float above;
};

static inline float StepwiseOf(const Steps& steps, float t) {
  // Selections rather than branches, so that loops of this vectorise.
  float point = steps.point[0];
  float value = steps.value[0];
  float slope = steps.slope[0];
  for (int i = 1; i < 5; ++i) {
    const bool past = t >= steps.point[i];
    point = past ? steps.point[i] : point;
    value = past ? steps.value[i] : value;
    slope = past ? steps.slope[i] : slope;
  }
  const float y = std::fma(t - point, slope, value);
  return t < steps.point[0] ? steps.below : (t > steps.point[5] ? steps.above : y);
}

// The logistic's points where it is 0.005, 0.05, 0.25, 0.75, 0.95 and 0.995:
// t = ln(p / (1 - p)), rounded to float.
inline constexpr float kLogisticPoints[6] = {-5.29330492f, -2.94443893f, -1.09861231f,
                                             1.09861231f,  2.94443893f,  5.29330492f};
inline constexpr float kLogisticValues[6] = {0.005f, 0.05f, 0.25f, 0.75f, 0.95f, 0.995f};
// tanh's points where it is -0.99, -0.9, -0.5, 0.5, 0.9 and 0.99: t = atanh(q).
inline constexpr float kTanhPoints[6] = {-2.64665246f, -1.47221947f, -0.549306154f,
                                         0.549306154f, 1.47221947f,  2.64665246f};
inline constexpr float kTanhValues[6] = {-0.99f, -0.9f, -0.5f, 0.5f, 0.9f, 0.99f};

static constexpr Steps MakeSteps(const float (&point)[6], const float (&value)[6], float below,
                                 float above) {
  Steps steps{};
  for (int i = 0; i < 6; ++i) {
    steps.point[i] = point[i];
    steps.value[i] = value[i];
  }
  for (int i = 0; i < 5; ++i) {
    steps.slope[i] = (value[i + 1] - value[i]) / (point[i + 1] - point[i]);
  }
  steps.below = below;
  steps.above = above;
  return steps;
}

inline constexpr Steps kStepwiseSteps = MakeSteps(kLogisticPoints, kLogisticValues, 0.0f, 1.0f);
inline constexpr Steps kStepwiseSymmetricSteps = MakeSteps(kTanhPoints, kTanhValues, -1.0f, 1.0f);

static inline float Stepwise(float t) { return StepwiseOf(kStepwiseSteps, t); }
static inline float StepwiseSymmetric(float t) { return StepwiseOf(kStepwiseSymmetricSteps, t); }

}  // namespace talvo::network

#endif
