// The error plot's axes, worked out by hand case by case.
#include "app/lab/core/plot_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using talvo::lab::Decades;

// Values and the expected axis from 10^low to 10^high.
struct DecadesCase {
  std::vector<double> values;
  int low;
  int high;
};

TEST(PlotScale, DecadesHoldEveryPositiveFiniteValue) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // low is the floor of the smallest usable value's log10 and high the ceiling of the largest's.
  // For example, 12 and 0.5 give floor(-0.30) = -1 and ceil(1.08) = 2. Zero, negatives, NaN and
  // infinity are ignored, and with nothing left the axis is -3 to 0.
  const DecadesCase cases[] = {
      {{0.3, 0.002}, -3, 0},           // 2e-3 in 1e-3 .. 1e-2, 0.3 below 1
      {{0.01}, -2, -1},                // a power of ten alone: its own decade upwards
      {{5.6e-5, 0.319}, -5, 0},
      {{12.0, 0.5}, -1, 2},
      {{0.0, -1.0, nan, inf, 0.25}, -1, 0},  // only 0.25 counts
      {{}, -3, 0},
      {{0.0, nan}, -3, 0},
  };
  for (const DecadesCase& c : cases) {
    const Decades d = talvo::lab::DecadesCovering(c.values);
    EXPECT_EQ(d.low, c.low) << c.values.size() << " values, first "
                            << (c.values.empty() ? 0 : c.values[0]);
    EXPECT_EQ(d.high, c.high);
  }
}

// DecadePosition places log10 of the value linearly across the decades. With -4 to 0, 1e-2 sits 2
// of 4 decades up, 0.5. Zero gives the bottom.
TEST(PlotScale, PositionsGoByTheLogarithm) {
  const Decades d{-4, 0};
  EXPECT_DOUBLE_EQ(talvo::lab::DecadePosition(1e-4, d), 0.0);
  EXPECT_DOUBLE_EQ(talvo::lab::DecadePosition(1e-2, d), 0.5);
  EXPECT_DOUBLE_EQ(talvo::lab::DecadePosition(1.0, d), 1.0);
  EXPECT_DOUBLE_EQ(talvo::lab::DecadePosition(0.0, d), 0.0);
}

// A range, the most steps allowed, and the ticks expected.
struct TicksCase {
  double low;
  double high;
  int most;
  std::vector<double> ticks;
};

// The step is the smallest nice one whose span divided by it is at most `most`, and the ticks are
// its multiples inside the range. For 0 to 10 with 5, a step of 2 gives 10 / 2 = 5 steps, so six
// ticks.
TEST(PlotScale, LinearTicksTakeTheSmallestNiceStep) {
  const TicksCase cases[] = {
      {1, 39, 6, {10, 20, 30}},         // 38 / 5 > 6 steps; 38 / 10 fewer
      {0, 10, 5, {0, 2, 4, 6, 8, 10}},  // five steps of 2
      {1, 1000, 5, {200, 400, 600, 800, 1000}},  // 999 / 100 > 5, 999 / 200 below
      {0, 1, 4, {0, 0.5, 1}},           // 1 / 0.2 = 5 steps are too many
  };
  for (const TicksCase& c : cases) {
    const std::vector<double> ticks = talvo::lab::LinearTicks(c.low, c.high, c.most);
    ASSERT_EQ(ticks.size(), c.ticks.size()) << c.low << " .. " << c.high;
    for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], c.ticks[i], 1e-9);
  }
  // A range of zero width gives no ticks.
  EXPECT_TRUE(talvo::lab::LinearTicks(5, 5, 4).empty());
}

TEST(PlotScale, DecadeLabelsAreShortDecimals) {
  // Exponents -3 to 2 here come out as plain decimals; -4, -12 and 6 come out in exponent form
  // with two exponent digits.
  const std::pair<int, const char*> cases[] = {{0, "1"},      {2, "100"},    {-1, "0.1"},
                                               {-3, "0.001"}, {-4, "1e-04"}, {-12, "1e-12"},
                                               {6, "1e+06"}};
  for (const auto& [exponent, label] : cases) EXPECT_EQ(talvo::lab::DecadeLabel(exponent), label);
}

}  // namespace
