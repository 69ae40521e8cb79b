// The layer kernel's operations one by one, as training calls them: 1 to
// 70 rows, strides wider than the rows, in place or not, layers around
// every build's tiles and longer than a depth block; each value the
// long-hand rule's, and nothing written outside the block.
#include "model/network/layer_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

#include "kernel_fixture.h"
#include "network_reference.h"

namespace talvo::network {
namespace {

// Every output buffer starts filled with this value, so any slot that still holds it after a call
// was never written; padding columns and rows past `rows` must still hold it.
constexpr float kUntouched = -12345.0f;
// Past a training chunk and an evaluation block.
constexpr int kMostRows = 70;

// The shape of one tested layer: its inputs, its neuron count and its activation.
struct Layout {
  int32_t inputs;
  int32_t neurons;
  Activation activation;
};

class LayerKernel : public Kernels {};
INSTANTIATE_KERNEL_TESTS(LayerKernel);

// Uniform draws in [low, high) from a fixed seed, so each run sees the same weights and inputs.
std::vector<float> Random(std::size_t count, float low, float high, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> value(low, high);
  std::vector<float> v(count);
  for (float& x : v) x = value(gen);
  return v;
}

// The rule's t for neuron j of a row.
float Sum(const LayerView& layer, const float* x, int32_t j) {
  // Weights are stored neuron by neuron, each neuron with inputs + 1 values and its bias weight
  // last; with 3 inputs, neuron 2 starts at 8.
  const float* w = layer.weights + static_cast<std::size_t>(j) * (layer.inputs + 1);
  float s = 0.0f;
  // Products are fused in ascending k, then the bias weight is subtracted and the total is scaled
  // by steepness; the kernel has to reproduce this order bit for bit.
  for (int32_t k = 0; k < layer.inputs; ++k) s = std::fma(w[k], x[k], s);
  s = s - w[layer.inputs];
  return layer.steepness * s;
}

// Compares bits, not values, so -0 and +0 differ and a NaN matches only the same NaN bits.
bool Same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_P(LayerKernel, SumsAndActivationsOfAnyRowsAndStrides) {
  // These layouts cover zero inputs (bias only), one input, 300 inputs (past a depth block),
  // widths from 1 to 65, and every activation, softmax included.
  const Layout layouts[] = {{70, 20, Activation::kTanh},   {3, 1, Activation::kLogistic},
                            {0, 4, Activation::kLinear},   {130, 17, Activation::kSoftmax},
                            {5, 9, Activation::kStepwise}, {64, 16, Activation::kLeakyRelu},
                            {300, 33, Activation::kLogistic}, {1, 40, Activation::kRelu},
                            {17, 65, Activation::kLinear}};
  for (const Layout& l : layouts) {
    const std::vector<float> w =
        Random(static_cast<std::size_t>(l.neurons) * (l.inputs + 1), -1.0f, 1.0f, 3);
    const LayerView layer{l.inputs, l.neurons, l.activation, 1.25f, w.data()};
    // Both strides are wider than a row, so the padding between rows has to stay untouched.
    const std::size_t xStride = static_cast<std::size_t>(l.inputs) + 3;
    const std::size_t tStride = static_cast<std::size_t>(l.neurons) + 5;
    const std::vector<float> x = Random(xStride * kMostRows, -2.0f, 2.0f, 4);
    for (int rows = 1; rows <= kMostRows; ++rows) {
      SCOPED_TRACE(std::to_string(l.inputs) + " inputs, " + std::to_string(rows) + " rows");
      // There is one row more than the most tested, so the row just after the last written one is
      // checked as well.
      std::vector<float> t(tStride * (kMostRows + 1), kUntouched);
      PackedLayer packed;
      packed.Pack(layer);
      LayerSums(layer, packed, x.data(), xStride, rows, t.data(), tStride);
      std::vector<float> y(t.size(), kUntouched);
      Activate(layer, t.data(), tStride, rows, y.data(), tStride);
      // A copy of the sums is activated with the same pointer as source and destination, to check
      // that in-place activation gives the same bits.
      std::vector<float> inPlace = t;
      Activate(layer, inPlace.data(), tStride, rows, inPlace.data(), tStride);
      for (int r = 0; r <= kMostRows; ++r) {
        std::vector<float> row;
        for (int32_t j = 0; j < l.neurons; ++j) {
          row.push_back(r < rows ? Sum(layer, x.data() + r * xStride, j) : kUntouched);
        }
        std::vector<float> want;
        // Rows at or past `rows` must stay kUntouched in y as well as in t.
        if (r >= rows) {
          want = row;
        } else if (l.activation == Activation::kSoftmax) {
          want = reference::ReferenceSoftmax(row);
        } else {
          for (float v : row) want.push_back(reference::ReferenceActivation(l.activation, v));
        }
        // The loop runs over the padding columns up to tStride too, and those must all still hold
        // kUntouched.
        for (std::size_t j = 0; j < tStride; ++j) {
          const std::size_t at = r * tStride + j;
          const bool inside = j < static_cast<std::size_t>(l.neurons);
          EXPECT_TRUE(Same(t[at], inside ? row[j] : kUntouched)) << "t row " << r << " at " << j;
          EXPECT_TRUE(Same(y[at], inside ? want[j] : kUntouched)) << "y row " << r << " at " << j;
          EXPECT_TRUE(Same(inPlace[at], inside ? want[j] : kUntouched)) << "in place " << r;
        }
      }
    }
  }
}

TEST(LayerKernel, ScalingMapsEachValueWithItsOwnScale) {
  // The fields in order are input scales, input offsets, output scales and output offsets.
  Scaling scaling{{2.0f, -0.5f}, {1.0f, 0.25f}, {4.0f}, {-3.0f}};
  // Two rows of two inputs at stride 3 (the third value is not an input).
  std::vector<float> x = {1.0f, 2.0f, 9.0f, -3.0f, 0.5f, 9.0f};
  // Two inputs per row, stride 3, two rows. For example, -3 * 2 + 1 = -5 and 0.5 * -0.5 + 0.25 =
  // 0, while the third column is skipped.
  ScaleInputs(scaling, 2, x.data(), 3, 2);
  // fma(raw, scale, offset), exact here.
  EXPECT_EQ(x, (std::vector<float>{3.0f, -0.75f, 9.0f, -5.0f, 0.0f, 9.0f}));
  std::vector<float> y = {1.0f, 5.0f};
  DescaleOutputs(scaling, 1, y.data(), 1, 2);
  EXPECT_EQ(y, (std::vector<float>{1.0f, 2.0f}));  // (y + 3) / 4
  ScaleDesired(scaling, 1, y.data(), 1, 2);
  EXPECT_EQ(y, (std::vector<float>{1.0f, 5.0f}));  // fma(d, 4, -3) undoes it
  // A default Scaling has empty arrays, and all three calls leave the values as they are.
  const Scaling none;
  std::vector<float> kept = {7.0f};
  ScaleInputs(none, 1, kept.data(), 1, 1);
  DescaleOutputs(none, 1, kept.data(), 1, 1);
  ScaleDesired(none, 1, kept.data(), 1, 1);
  EXPECT_EQ(kept, std::vector<float>{7.0f});
}

}  // namespace
}  // namespace talvo::network
