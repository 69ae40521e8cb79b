// The built-in data sets: XOR's truth table, each set's shape in the plane
// worked out from its definition, the same rows for the same choice, the
// noise within its bound, the classes taking turns.
#include "app/lab/core/builtin_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using talvo::lab::BuiltinChoice;
using talvo::lab::BuiltinSet;
using talvo::lab::MakeBuiltinData;

// The sets that the set-wide tests loop over; ClassesTakeTurnsRowByRow leaves XOR out, since its
// four outputs follow the truth table (0, 1, 1, 0) and do not alternate.
constexpr BuiltinSet kSets[] = {BuiltinSet::kXor, BuiltinSet::kCircles, BuiltinSet::kTwoMoons,
                                BuiltinSet::kSpiral};

// The seed defaults to 1, so two calls with the same arguments ask for the same rows, and only an
// explicit seed asks for others.
BuiltinChoice Choice(BuiltinSet set, std::size_t rows, double noise, uint64_t seed = 1) {
  BuiltinChoice c;
  c.set = set;
  c.rows = rows;
  c.noise = noise;
  c.seed = seed;
  return c;
}

TEST(BuiltinData, FourRowsOfXorAreItsTruthTable) {
  // A default BuiltinChoice is four-row XOR. Inputs are stored row by row in pairs, so row 2 is
  // (1, 0) with output 1.
  const talvo::DataSet xor4 = MakeBuiltinData(BuiltinChoice{});
  EXPECT_EQ(xor4.inputCount, 2);
  EXPECT_EQ(xor4.outputCount, 1);
  ASSERT_EQ(xor4.rowCount, 4u);
  EXPECT_EQ(xor4.inputs, (std::vector<float>{0, 0, 0, 1, 1, 0, 1, 1}));
  EXPECT_EQ(xor4.outputs, (std::vector<float>{0, 1, 1, 0}));
}

TEST(BuiltinData, TheSameChoiceGivesTheSameRowsAndAnotherSeedOthers) {
  for (const BuiltinSet set : kSets) {
    SCOPED_TRACE(talvo::lab::BuiltinSetName(set));
    const talvo::DataSet a = MakeBuiltinData(Choice(set, 300, 0.1));
    const talvo::DataSet b = MakeBuiltinData(Choice(set, 300, 0.1));
    const talvo::DataSet other = MakeBuiltinData(Choice(set, 300, 0.1, 2));
    EXPECT_EQ(a.inputs, b.inputs);
    EXPECT_EQ(a.outputs, b.outputs);
    // The outputs are compared too: with the row count fixed, the labels depend on the row index
    // alone, so another seed may move only the points.
    EXPECT_NE(a.inputs, other.inputs);
    EXPECT_EQ(a.outputs, other.outputs) << "the classes take turns whatever the seed";
  }
}

TEST(BuiltinData, NoiseMovesEveryInputByAtMostItsLevel) {
  for (const BuiltinSet set : kSets) {
    SCOPED_TRACE(talvo::lab::BuiltinSetName(set));
    // Both use seed 1, so each noisy input differs from its clean one by the noise alone, and the
    // largest such offset is what gets bounded.
    const talvo::DataSet clean = MakeBuiltinData(Choice(set, 400, 0.0));
    const talvo::DataSet noisy = MakeBuiltinData(Choice(set, 400, 0.2));
    double largest = 0.0;
    for (std::size_t i = 0; i < clean.inputs.size(); ++i) {
      largest = std::max(largest, std::fabs(double{noisy.inputs[i]} - double{clean.inputs[i]}));
    }
    // The 1e-6 slack covers float rounding. The lower bound catches noise scaled down: noise at
    // half the level would stay at or below 0.1.
    EXPECT_LE(largest, 0.2 + 1e-6);
    EXPECT_GT(largest, 0.15) << "400 rows' noise reaches near its bound";
  }
}

TEST(BuiltinData, ClassesTakeTurnsRowByRow) {
  for (const BuiltinSet set : {BuiltinSet::kCircles, BuiltinSet::kTwoMoons, BuiltinSet::kSpiral}) {
    SCOPED_TRACE(talvo::lab::BuiltinSetName(set));
    // An odd count of 9 rows gives the first class one row more, rows 0, 2, 4, 6 and 8, against
    // four.
    const talvo::DataSet d = MakeBuiltinData(Choice(set, 9, 0.0));
    for (std::size_t r = 0; r < d.rowCount; ++r) {
      // Circles: the inner disc (1) first; moons and spiral: class 0 first.
      const float first = set == BuiltinSet::kCircles ? 1.0f : 0.0f;
      EXPECT_EQ(d.outputs[r], r % 2 == 0 ? first : 1.0f - first) << "row " << r;
    }
  }
}

double Radius(const talvo::DataSet& d, std::size_t r) {
  // The distance of row r's point from the origin, from its two inputs.
  return std::hypot(double{d.InputsOf(r)[0]}, double{d.InputsOf(r)[1]});
}

// Without noise each set's points lie where its definition puts them.
TEST(BuiltinData, PointsLieOnTheirShapes) {
  const talvo::DataSet circles = MakeBuiltinData(Choice(BuiltinSet::kCircles, 500, 0.0));
  for (std::size_t r = 0; r < circles.rowCount; ++r) {
    const double radius = Radius(circles, r);
    if (circles.outputs[r] == 1.0f) {
      // The inner disc ends at 0.5 and the outer ring spans 0.8 to 1.0, leaving a gap of 0.3
      // between the classes without noise.
      EXPECT_LE(radius, 0.5 + 1e-6) << "row " << r;
    } else {
      EXPECT_GE(radius, 0.8 - 1e-6) << "row " << r;
      EXPECT_LE(radius, 1.0 + 1e-6) << "row " << r;
    }
  }
  const talvo::DataSet moons = MakeBuiltinData(Choice(BuiltinSet::kTwoMoons, 200, 0.0));
  for (std::size_t r = 0; r < moons.rowCount; ++r) {
    const float* p = moons.InputsOf(r);
    // Upper moon: the unit circle's upper half; lower: about (1, 0.5), below it.
    const double cx = r % 2 == 0 ? 0.0 : 1.0;
    const double cy = r % 2 == 0 ? 0.0 : 0.5;
    EXPECT_NEAR(std::hypot(p[0] - cx, p[1] - cy), 1.0, 1e-6) << "row " << r;
    // The y bounds pick each circle's half: the upper moon at y of 0 or more, the lower one at y
    // of 0.5 or less.
    if (r % 2 == 0) EXPECT_GE(p[1], -1e-6f);
    else EXPECT_LE(p[1], 0.5f + 1e-6f);
  }
  // Spiral: 10 rows, 5 an arm; arm point i at t = i / 4, radius 0.1 + 0.9 t,
  // the arms' points half a turn apart: opposite each other.
  const talvo::DataSet spiral = MakeBuiltinData(Choice(BuiltinSet::kSpiral, 10, 0.0));
  // The rows alternate between the arms, so arm 0's point i is row 2i and arm 1's is row 2i+1. For
  // example, i = 2 gives t = 0.5 and radius 0.55; the opposite point has the same radius.
  for (std::size_t i = 0; i < 5; ++i) {
    const double t = static_cast<double>(i) / 4.0;
    EXPECT_NEAR(Radius(spiral, 2 * i), 0.1 + 0.9 * t, 1e-6);
    EXPECT_NEAR(spiral.InputsOf(2 * i)[0], -spiral.InputsOf(2 * i + 1)[0], 1e-6);
    EXPECT_NEAR(spiral.InputsOf(2 * i)[1], -spiral.InputsOf(2 * i + 1)[1], 1e-6);
  }
}

TEST(BuiltinData, RefusesNoRowsAndNegativeNoise) {
  // NaN fails every comparison, so it has its own case beside negative noise.
  EXPECT_THROW(MakeBuiltinData(Choice(BuiltinSet::kXor, 0, 0.0)), std::invalid_argument);
  EXPECT_THROW(MakeBuiltinData(Choice(BuiltinSet::kSpiral, 5, -0.1)), std::invalid_argument);
  EXPECT_THROW(MakeBuiltinData(Choice(BuiltinSet::kSpiral, 5, NAN)), std::invalid_argument);
}

TEST(BuiltinData, DescriptionsNameSetRowsAndNoise) {
  // The default choice's text names no noise, and a count of 1 reads as the singular "1 row".
  EXPECT_EQ(talvo::lab::BuiltinDescription(BuiltinChoice{}), "XOR, 4 rows");
  EXPECT_EQ(talvo::lab::BuiltinDescription(Choice(BuiltinSet::kTwoMoons, 1, 0.05)),
            "two moons, 1 row, noise 0.05");
}

}  // namespace
