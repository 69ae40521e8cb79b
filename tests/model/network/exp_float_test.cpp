// E and M, and the logistic and tanh made from them, against double exp,
// expm1 and tanh, over a dense sample of every float.
#include "model/network/exp_float.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "model/network/activation_functions.h"

namespace talvo::network {
namespace {

float FromBits(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The spacing of floats at the float nearest `exact` (the binade's ulp,
// 2^-149 among the subnormals).
double UlpAt(double exact) {
  const double magnitude = std::fabs(exact);
  if (magnitude < std::ldexp(1.0, -126)) return std::ldexp(1.0, -149);
  int exponent;
  std::frexp(magnitude, &exponent);  // magnitude in [2^(exponent-1), 2^exponent)
  return std::ldexp(1.0, exponent - 1 - 23);
}

// The largest error in ulps of f against `exact` over every 97th bit pattern
// whose value lies in [low, high], NaN results excluded.
template <class F, class Exact>
double WorstUlps(F f, Exact exact, float low, float high) {
  double worst = 0.0;
  for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 97) {
    const float u = FromBits(static_cast<uint32_t>(bits));
    if (!(u >= low && u <= high)) continue;
    const double want = exact(static_cast<double>(u));
    if (std::fabs(want) > std::numeric_limits<float>::max()) continue;
    const double error = std::fabs(static_cast<double>(f(u)) - want) / UlpAt(want);
    if (error > worst) worst = error;
  }
  return worst;
}

// The bounds derived in model/network/README.md ("E and M").
TEST(ExpFloat, EIsWithinItsBoundOfExpOverItsRange) {
  EXPECT_LE(WorstUlps(
                E, [](double u) { return std::exp(u); }, -104.0f, 89.0f),
            1.1);
}

TEST(ExpFloat, MIsWithinItsBoundsOfExpm1) {
  const auto expm1 = [](double u) { return std::expm1(u); };
  EXPECT_LE(WorstUlps(M, expm1, -40.0f, 0.0f), 1.25);
  EXPECT_LE(WorstUlps(M, expm1, 0.0f, 89.0f), 3.0);
}

struct Special {
  float u;
  float e;  // e^u rounded to float, by hand
  float m;  // e^u - 1 rounded to float
};

// inf and 0 beyond the range, the smallest subnormal at its edge,
// -1 where e^u is below half an ulp of 1, and the signed zeros kept by M.
const Special kSpecials[] = {
    {0.0f, 1.0f, 0.0f},
    {-0.0f, 1.0f, -0.0f},
    {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
     std::numeric_limits<float>::infinity()},
    {-std::numeric_limits<float>::infinity(), 0.0f, -1.0f},
    {100.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()},
    {-110.0f, 0.0f, -1.0f},
    // ln(2^-149) = -103.2789: e^u there is the smallest subnormal.
    {-103.2789f, 0x1p-149f, -1.0f},
    // A tiny u: e^u - 1 = u to within u^2 / 2, far below an ulp of u.
    {1e-30f, 1.0f, 1e-30f},
    {-1e-30f, 1.0f, -1e-30f},
    {std::numeric_limits<float>::denorm_min(), 1.0f, std::numeric_limits<float>::denorm_min()},
};

TEST(ExpFloat, SpecialValues) {
  for (const Special& s : kSpecials) {
    SCOPED_TRACE(s.u);
    EXPECT_EQ(E(s.u), s.e);
    EXPECT_EQ(M(s.u), s.m);
    EXPECT_EQ(std::signbit(M(s.u)), std::signbit(s.m));
  }
}

TEST(ExpFloat, MIsMinusOneWhereEIsBelowHalfAnUlpOfOne) {
  // e^-17.4 = 2.8e-8 is below 2^-25 = 2.98e-8, half the ulp below 1.
  for (float u = -17.4f; u > -200.0f; u *= 1.25f) EXPECT_EQ(M(u), -1.0f) << u;
  EXPECT_GT(M(-17.0f), -1.0f);  // e^-17 = 4.1e-8 rounds to 1 - 2^-24
}

TEST(ExpFloat, NaNGivesNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(std::isnan(E(nan)));
  EXPECT_TRUE(std::isnan(M(nan)));
  EXPECT_TRUE(std::isnan(E(-nan)));
}

TEST(ExpFloat, SubnormalResultsAreTheNearestFloat) {
  // Over the subnormal range every result is within one subnormal ulp of e^u.
  EXPECT_LE(WorstUlps(
                E, [](double u) { return std::exp(u); }, -103.9f, -87.4f),
            1.1);
}

// The logistic and tanh from them, within the bounds the README derives
// from E's and M's: the logistic where e^-t is finite (below, it is 0 where
// the true value is under 2^-128).
TEST(ExpFloat, LogisticAndTanhAreWithinTheirBounds) {
  EXPECT_LE(WorstUlps(
                Logistic, [](double t) { return 1.0 / (1.0 + std::exp(-t)); }, -88.7f, 200.0f),
            4.2);
  EXPECT_LE(WorstUlps(
                Tanh, [](double t) { return std::tanh(t); }, -200.0f, 200.0f),
            7.0);
  EXPECT_EQ(Logistic(-89.0f), 0.0f);
  EXPECT_EQ(Tanh(-0.0f), -0.0f);
  EXPECT_TRUE(std::signbit(Tanh(-0.0f)));
  EXPECT_EQ(Tanh(-std::numeric_limits<float>::infinity()), -1.0f);
}
}  // namespace
}  // namespace talvo::network
