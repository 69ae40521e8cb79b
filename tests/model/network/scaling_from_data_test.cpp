// Scaling chosen from data: inputs from their smallest and largest value
// to -1 and 1, desired outputs to the output activation's range, linear
// outputs to mean 0 and deviation 1. The expected numbers are worked out by
// hand from those rules (each exact in float unless written as a double
// rounded once).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "talvo/network.h"

namespace {

using talvo::Activation;
using talvo::Layer;
using talvo::Network;
using talvo::Scaling;

// Three rows: input 0 is -4, 0, 12; input 1 is 5 throughout; the desired
// output 2, 10, 6.
talvo::DataSet Rows() {
  talvo::DataSet data;
  data.inputCount = 2;
  data.outputCount = 1;
  data.rowCount = 3;
  data.inputs = {-4, 5, 0, 5, 12, 5};
  data.outputs = {2, 10, 6};
  return data;
}

Network WithOutput(Activation output, int32_t inputs = 2) {
  return Network(inputs, {Layer{3, Activation::kTanh, 1.0f}, Layer{1, output, 1.0f}});
}

struct OutputCase {
  Activation activation;
  std::vector<float> scale, offset;
};

// Outputs 2 .. 10: to [0, 1] is scale 1/8, offset -2/8; to [-1, 1] scale
// 2/8, offset -1 - 2 * 2/8; linear: mean 6, deviation sqrt((16 + 16 + 0) /
// 3), scale 1 / deviation = sqrt(3/32), offset -6 * that.
std::vector<OutputCase> OutputCases() {
  const double linear = std::sqrt(3.0 / 32.0);
  const std::vector<float> unit = {0.125f}, unitOffset = {-0.25f};
  const std::vector<float> symmetric = {0.25f}, symmetricOffset = {-1.5f};
  return {
      {Activation::kLogistic, unit, unitOffset},
      {Activation::kStepwise, unit, unitOffset},
      {Activation::kLinearPiece, unit, unitOffset},
      {Activation::kRelu, unit, unitOffset},
      {Activation::kLeakyRelu, unit, unitOffset},
      {Activation::kTanh, symmetric, symmetricOffset},
      {Activation::kStepwiseSymmetric, symmetric, symmetricOffset},
      {Activation::kLinearPieceSymmetric, symmetric, symmetricOffset},
      {Activation::kLinear, {static_cast<float>(linear)}, {static_cast<float>(-6 * linear)}},
      {Activation::kSoftmax, {}, {}},
  };
}

}  // namespace

TEST(ScalingFromData, InputsToMinusOneAndOneAConstantColumnToZero) {
  const Scaling s = talvo::ScalingFromData(WithOutput(Activation::kLogistic), Rows());
  // Input 0, -4 .. 12: scale 2/16, offset -1 + 4 * 2/16. Input 1, 5
  // throughout: scale 1, and 5 to the middle of [-1, 1].
  EXPECT_EQ(s.inputScale, (std::vector<float>{0.125f, 1.0f}));
  EXPECT_EQ(s.inputOffset, (std::vector<float>{-0.5f, -5.0f}));
}

TEST(ScalingFromData, OutputsToTheActivationsRange) {
  for (const OutputCase& c : OutputCases()) {
    SCOPED_TRACE(talvo::ActivationName(c.activation));
    const Scaling s = talvo::ScalingFromData(WithOutput(c.activation), Rows());
    EXPECT_EQ(s.outputScale, c.scale);
    EXPECT_EQ(s.outputOffset, c.offset);
  }
}

TEST(ScalingFromData, AConstantOutputGoesToTheMiddleOfItsRange) {
  talvo::DataSet data = Rows();
  data.outputs = {3, 3, 3};
  const Scaling logistic = talvo::ScalingFromData(WithOutput(Activation::kLogistic), data);
  EXPECT_EQ(logistic.outputScale, std::vector<float>{1.0f});
  EXPECT_EQ(logistic.outputOffset, std::vector<float>{-2.5f});
  const Scaling linear = talvo::ScalingFromData(WithOutput(Activation::kLinear), data);
  EXPECT_EQ(linear.outputScale, std::vector<float>{1.0f});
  EXPECT_EQ(linear.outputOffset, std::vector<float>{-3.0f});
}

// On data whose ends are not exact in binary, the maps still take each
// column's ends to the ends of the range within a float's rounding.
TEST(ScalingFromData, TakesEachColumnsEndsToTheRangesEnds) {
  talvo::DataSet data;
  data.inputCount = 1;
  data.outputCount = 1;
  data.rowCount = 4;
  data.inputs = {1000.1f, 1000.7f, 1000.3f, 999.9f};
  data.outputs = {-0.3f, 0.7f, 0.1f, 0.2f};
  const Scaling s = talvo::ScalingFromData(WithOutput(Activation::kTanh, 1), data);
  const auto mapped = [](float x, float scale, float offset) { return std::fma(x, scale, offset); };
  // Within a few float roundings of the map's two values (scale times
  // about 1000 and an offset of about -2500): a few times 2^-24 * 2500.
  const float tolerance = 8 * 2500 * 0x1p-24f;
  EXPECT_NEAR(mapped(999.9f, s.inputScale[0], s.inputOffset[0]), -1.0f, tolerance);
  EXPECT_NEAR(mapped(1000.7f, s.inputScale[0], s.inputOffset[0]), 1.0f, tolerance);
  EXPECT_NEAR(mapped(-0.3f, s.outputScale[0], s.outputOffset[0]), -1.0f, 4 * 0x1p-24f);
  EXPECT_NEAR(mapped(0.7f, s.outputScale[0], s.outputOffset[0]), 1.0f, 4 * 0x1p-24f);
}

TEST(ScalingFromData, RefusesDataOfOtherCountsOrNoRows) {
  talvo::DataSet wrong = Rows();
  wrong.inputCount = 1;
  wrong.inputs.resize(3);
  EXPECT_THROW(talvo::ScalingFromData(WithOutput(Activation::kLinear), wrong),
               std::invalid_argument);
  talvo::DataSet empty = Rows();
  empty.rowCount = 0;
  empty.inputs.clear();
  empty.outputs.clear();
  EXPECT_THROW(talvo::ScalingFromData(WithOutput(Activation::kLinear), empty),
               std::invalid_argument);
}
