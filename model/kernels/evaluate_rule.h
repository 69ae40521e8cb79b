#ifndef TALVO_MODEL_KERNELS_EVALUATE_RULE_H
#define TALVO_MODEL_KERNELS_EVALUATE_RULE_H

#include <cstdint>

#include "talvo/feed_forward_net.h"

// The evaluation rule of feed_forward_net.h in plain code, one step at a
// time: what every kernel must match bit for bit, and what the fast kernels
// fall back on where they cannot vouch for their own result. A neuron's
// output for its sum s is FeedForwardNet::Logistic(s, 1.0f).
namespace talvo::kernels {

// One term: sum + w * x, the product exact in double, the sum rounded to
// double and then to float.
inline float RuleTerm(float sum, float w, float x) {
  return static_cast<float>(static_cast<double>(sum) +
                            static_cast<double>(w) * static_cast<double>(x));
}

// One neuron's sum over x[0 .. n), in input order, then its bias weight
// w[n] against the constant input -1.
inline float RuleSum(const float* w, const float* x, int32_t n) {
  float sum = 0.0f;
  for (int32_t k = 0; k < n; ++k) sum = RuleTerm(sum, w[k], x[k]);
  return RuleTerm(sum, w[n], -1.0f);
}

}  // namespace talvo::kernels

#endif
