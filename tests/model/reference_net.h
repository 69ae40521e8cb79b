#ifndef TALVO_TESTS_REFERENCE_NET_H
#define TALVO_TESTS_REFERENCE_NET_H

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reference_eval.h"
#include "talvo/feed_forward_net.h"

// Values at the edges of float: signed zeros, the smallest and largest
// subnormals, the smallest normal, huge values, the largest float,
// infinities and NaN.
inline std::vector<float> ReferenceSpecialValues() {
  using limits = std::numeric_limits<float>;
  const float v[] = {0.0f, limits::denorm_min(), limits::min() * 0.75f,
                     limits::min(), 1e30f, limits::max(), limits::infinity(),
                     limits::quiet_NaN()};
  std::vector<float> values;
  for (float x : v) {
    values.push_back(x);
    values.push_back(-x);
  }
  return values;
}

// Random floats for weights and inputs: uniform in -scale .. scale, with
// the given share of them replaced by ReferenceSpecialValues().
class ReferenceValues {
public:
  ReferenceValues(std::mt19937& rng, float scale, double specialShare)
      : rng(rng), uniform(-scale, scale), special(specialShare),
        specials(ReferenceSpecialValues()), pick(0, specials.size() - 1) {}

  float operator()() {
    return special(rng) ? specials[pick(rng)] : uniform(rng);
  }

  std::vector<float> Array(size_t count) {
    std::vector<float> values(count);
    for (float& v : values) v = (*this)();
    return values;
  }

private:
  std::mt19937& rng;
  std::uniform_real_distribution<float> uniform;
  std::bernoulli_distribution special;
  std::vector<float> specials;
  std::uniform_int_distribution<size_t> pick;
};

// Bit-for-bit equality of two float arrays; any NaN matches any NaN, since
// NaN payloads are not part of the rule.
inline void ExpectSameBits(const std::vector<float>& expected,
                           const std::vector<float>& actual) {
  ASSERT_EQ(expected.size(), actual.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    if (std::isnan(expected[i]) && std::isnan(actual[i])) continue;
    uint32_t e, a;
    std::memcpy(&e, &expected[i], sizeof e);
    std::memcpy(&a, &actual[i], sizeof a);
    EXPECT_EQ(e, a) << "output " << i << ": expected " << expected[i]
                    << ", got " << actual[i];
  }
}

// The three rounding modes besides to nearest, by name.
struct NamedRounding {
  const char* name;
  int mode;
};
inline constexpr NamedRounding kDirectedRoundings[] = {
    {"upward", FE_UPWARD}, {"downward", FE_DOWNWARD}, {"toward zero", FE_TOWARDZERO}};

// Holds this thread's rounding mode at `mode` while alive, then rounds to
// nearest again, however the test leaves the scope.
class ScopedRounding {
public:
  explicit ScopedRounding(int mode) { EXPECT_EQ(std::fesetround(mode), 0); }
  ~ScopedRounding() { std::fesetround(FE_TONEAREST); }
  ScopedRounding(const ScopedRounding&) = delete;
  ScopedRounding& operator=(const ScopedRounding&) = delete;
};

inline size_t WeightCount(const talvo::NetworkShape& s) {
  return static_cast<size_t>(FeedForwardNet(s.inputs, s.outputs, s.hidden, s.width).CountWeights());
}

// A network of shape s with the weights w.
inline FeedForwardNet NetWith(const talvo::NetworkShape& s, const std::vector<float>& w) {
  FeedForwardNet net(s.inputs, s.outputs, s.hidden, s.width);
  EXPECT_TRUE(net.ImportWeights(w));
  return net;
}

inline std::string ShapeText(const talvo::NetworkShape& s) {
  return "shape " + std::to_string(s.inputs) + ", " + std::to_string(s.outputs) + ", " +
         std::to_string(s.hidden) + ", " + std::to_string(s.width);
}

#endif
