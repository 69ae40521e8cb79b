// talvo info: the four sizes and the weight count of a network file.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "talvo_process.h"
#include "temp_dir.h"

namespace {

struct Shape {
  int64_t inputs, outputs, hiddenLayers, width;
};

// "2x2x2x3", for test names.
std::string ShapeName(const Shape& s) {
  return std::to_string(s.inputs) + "x" + std::to_string(s.outputs) + "x" +
         std::to_string(s.hiddenLayers) + "x" + std::to_string(s.width);
}
void PrintTo(const Shape& s, std::ostream* os) { *os << ShapeName(s); }

// The weight count worked out from the layers, each neuron having a weight
// for each of its inputs and a bias weight: the first hidden layer reads
// the inputs, the others the layer before, the outputs the last hidden
// layer (or the inputs when there is none).
int64_t WeightCount(const Shape& s) {
  if (s.hiddenLayers == 0) return s.outputs * (s.inputs + 1);
  return s.width * (s.inputs + 1) + (s.hiddenLayers - 1) * s.width * (s.width + 1) +
         s.outputs * (s.width + 1);
}

class InfoShapes : public testing::TestWithParam<Shape> {};

TEST_P(InfoShapes, PrintsTheSizesAndTheWeightCount) {
  const Shape& s = GetParam();
  TempDir dir;
  NewNetwork(dir / "net", s.inputs, s.outputs, s.hiddenLayers, s.width);
  const TalvoOutcome info = RunTalvo({"info", dir / "net"});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.err, "");
  EXPECT_EQ(info.out, "inputs: " + std::to_string(s.inputs) + "\noutputs: " +
                          std::to_string(s.outputs) + "\nhidden layers: " +
                          std::to_string(s.hiddenLayers) + "\nhidden layer width: " +
                          std::to_string(s.width) + "\nweights: " +
                          std::to_string(WeightCount(s)) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Shapes, InfoShapes,
                         testing::Values(Shape{2, 2, 2, 3}, Shape{5, 3, 0, 4}, Shape{1, 4, 3, 7},
                                         Shape{3, 1, 1, 0}),
                         [](const testing::TestParamInfo<Shape>& i) { return ShapeName(i.param); });

}  // namespace
