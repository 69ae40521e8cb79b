// talvo new: standard output and -o give the same network file text, and
// shapes the model refuses are refused with nothing written. (That the
// weights are the generator's first draws is new_draws_test.cpp.)
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "talvo/files.h"
#include "talvo_process.h"
#include "temp_dir.h"

namespace {

struct Shape {
  std::string inputs, outputs, hiddenLayers, width;
};

// "2x2x2x3", for test names.
std::string ShapeName(const Shape& s) {
  return s.inputs + "x" + s.outputs + "x" + s.hiddenLayers + "x" + s.width;
}
void PrintTo(const Shape& s, std::ostream* os) { *os << ShapeName(s); }

std::vector<std::string> NewArgs(const Shape& s) {
  return {"new", "--inputs", s.inputs, "--outputs", s.outputs, "--hidden-layers", s.hiddenLayers,
          "--width", s.width};
}

class NewShapes : public testing::TestWithParam<Shape> {};

// Each run is a process of its own, so both draw the same weights; the
// text must be the same byte for byte, end with a line feed and be a
// network file of the asked sizes.
TEST_P(NewShapes, StandardOutputHoldsWhatMinusOWrites) {
  const Shape& shape = GetParam();
  TempDir dir;
  const TalvoOutcome printed = RunTalvo(NewArgs(shape));
  ASSERT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(printed.err, "");

  std::vector<std::string> toFile = NewArgs(shape);
  toFile.insert(toFile.end(), {"-o", dir / "net"});
  const TalvoOutcome written = RunTalvo(toFile);
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "");
  EXPECT_EQ(written.err, "");
  EXPECT_EQ(ReadFile(dir / "net"), printed.out);

  std::vector<std::string> toDash = NewArgs(shape);
  toDash.insert(toDash.end(), {"-o", "-"});
  EXPECT_EQ(RunTalvo(toDash).out, printed.out);

  ASSERT_FALSE(printed.out.empty());
  EXPECT_EQ(printed.out.back(), '\n');
  const FeedForwardNet net = talvo::ParseNetwork(printed.out, "standard output");
  EXPECT_EQ(std::to_string(net.inputCount), shape.inputs);
  EXPECT_EQ(std::to_string(net.outputCount), shape.outputs);
  EXPECT_EQ(std::to_string(net.hiddenLayerCount), shape.hiddenLayers);
  EXPECT_EQ(std::to_string(net.hiddenLayerWidth), shape.width);
}

INSTANTIATE_TEST_SUITE_P(Shapes, NewShapes,
                         testing::Values(Shape{"2", "2", "2", "3"}, Shape{"2", "1", "1", "3"},
                                         Shape{"7", "3", "0", "5"}, Shape{"1", "1", "3", "16"}),
                         [](const testing::TestParamInfo<Shape>& i) { return ShapeName(i.param); });

// 2^31 - 1 inputs of one output neuron make 2^31 weights, one more than
// int32_t holds, which the model's constructor refuses: exit status 2, a
// "talvo: " message, and no file.
TEST(New, RefusesAShapeTheModelRefusesWritingNothing) {
  TempDir dir;
  const TalvoOutcome outcome =
      RunTalvo({"new", "--inputs", "2147483647", "--outputs", "1", "--hidden-layers", "0",
                "--width", "0", "-o", dir / "net"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err.rfind("talvo: ", 0), 0u) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_TRUE(dir.Names().empty());
}

}  // namespace
