// talvo::EvaluateRows: every row of a caller's matrix what Evaluate gives
// it, on every kernel, for thread counts from 0 (choosing) to more than
// the rows, writing nothing beyond the rows.
#include "talvo/evaluate_rows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "reference_net.h"

namespace {

class RowsKernels : public Kernels {};

// Shapes from the tiny default network to wide layers; row counts from
// none to enough for every core.
struct RowsCase {
  talvo::NetworkShape shape;
  size_t rows;
};

const RowsCase kRowsCases[] = {
    {{2, 2, 2, 3}, 0},     {{2, 2, 2, 3}, 1},     {{2, 2, 2, 3}, 20000},
    {{30, 7, 2, 33}, 300}, {{64, 10, 1, 90}, 64}, {{5, 0, 1, 4}, 10},
};

}  // namespace

TEST_P(RowsKernels, EveryRowIsWhatEvaluateGivesIt) {
  std::mt19937 rng(13);
  ReferenceValues values(rng, 3.0f, 0.01);
  for (const RowsCase& c : kRowsCases) {
    for (const int32_t threads : {0, 1, 3, 64}) {
      SCOPED_TRACE(ShapeText(c.shape) + ", " + std::to_string(c.rows) + " rows, " +
                   std::to_string(threads) + " threads");
      const FeedForwardNet net = NetWith(c.shape, values.Array(WeightCount(c.shape)));
      const auto in = static_cast<size_t>(c.shape.inputs);
      const auto out = static_cast<size_t>(c.shape.outputs);
      const std::vector<float> inputs = values.Array(c.rows * in);
      // A sentinel row past the last one must stay as it was.
      std::vector<float> outputs((c.rows + 1) * out, -7.0f);
      talvo::EvaluateRows(net, inputs.data(), c.rows, outputs.data(), threads);
      for (size_t r = 0; r < c.rows; ++r) {
        const std::vector<float> row(inputs.begin() + static_cast<std::ptrdiff_t>(r * in),
                                     inputs.begin() + static_cast<std::ptrdiff_t>((r + 1) * in));
        const std::vector<float> got(outputs.begin() + static_cast<std::ptrdiff_t>(r * out),
                                     outputs.begin() + static_cast<std::ptrdiff_t>((r + 1) * out));
        ExpectSameBits(net.Evaluate(row), got);
        if (::testing::Test::HasFailure()) return;
      }
      for (size_t i = c.rows * out; i < outputs.size(); ++i) EXPECT_EQ(outputs[i], -7.0f);
    }
  }
}

INSTANTIATE_KERNEL_TESTS(RowsKernels);
