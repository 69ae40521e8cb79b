// Each build's fma-chain product against the chains written out one
// element at a time: every shape around its tiles' rows and vectors, A
// read along rows and down columns, C's starts, the layer sums' bias and
// steepness, chains longer than a depth block, strides wider than the
// matrices; every bit equal and nothing written outside C.
#include "model/product/fma_product.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "model/network/layer_kernel_isas.h"

namespace talvo::network {
namespace {

constexpr float kUntouched = -12345.0f;

class FmaProduct : public testing::TestWithParam<KernelIsa> {
protected:
  void SetUp() override {
    if (GetParam() > kernels::AvailableKernelIsa()) {
      GTEST_SKIP() << kernels::KernelIsaName(GetParam()) << " is not available here";
    }
    arithmetic = ArithmeticFor(GetParam());
    ASSERT_NE(arithmetic, nullptr);
  }
  const Arithmetic* arithmetic = nullptr;
};
INSTANTIATE_KERNEL_TESTS(FmaProduct);

std::vector<float> Random(std::size_t count, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<float> v(count);
  for (float& x : v) x = value(gen);
  return v;
}

// A product's operands: A of rows x depth, stored along rows (A(i, k) at
// a[i * stride + k]) or down columns (at a[k * stride + i]); B of
// depth (+ a bias row) x cols, stored depth-major or column-major; C of
// rows x cols at a stride 3 wider, its starts random.
struct Operands {
  Operands(int32_t rows, int32_t cols, int32_t depth, bool aDownColumns, bool bByColumn,
           uint32_t seed)
      : rows(rows), cols(cols), depth(depth), aDownColumns(aDownColumns), bByColumn(bByColumn),
        aStride(static_cast<std::size_t>(aDownColumns ? rows : depth) + 2),
        bRows(depth + 1), bStride(static_cast<std::size_t>(bByColumn ? bRows : cols) + 1),
        cStride(static_cast<std::size_t>(cols) + 3),
        a(Random(aStride * static_cast<std::size_t>(aDownColumns ? depth : rows) + 1, seed)),
        b(Random(bStride * static_cast<std::size_t>(bByColumn ? cols : bRows) + 1, seed + 1)),
        c(Random(cStride * static_cast<std::size_t>(rows) + cStride, seed + 2)) {
    // C's padding and the row after it must stay as they are.
    for (std::size_t at = 0; at < c.size(); ++at) {
      if (at % cStride >= static_cast<std::size_t>(cols) ||
          at >= cStride * static_cast<std::size_t>(rows)) {
        c[at] = kUntouched;
      }
    }
  }

  float A(int32_t i, int32_t k) const {
    return aDownColumns ? a[static_cast<std::size_t>(k) * aStride + static_cast<std::size_t>(i)]
                        : a[static_cast<std::size_t>(i) * aStride + static_cast<std::size_t>(k)];
  }
  float B(int32_t k, int32_t j) const {
    return bByColumn ? b[static_cast<std::size_t>(j) * bStride + static_cast<std::size_t>(k)]
                     : b[static_cast<std::size_t>(k) * bStride + static_cast<std::size_t>(j)];
  }

  // The element's chain from `start`, term by term in ascending depth.
  float Chain(int32_t i, int32_t j, float start) const {
    float s = start;
    for (int32_t k = 0; k < depth; ++k) s = std::fma(A(i, k), B(k, j), s);
    return s;
  }

  std::vector<float> Packed(const Arithmetic& arithmetic, int32_t packedRows) const {
    std::vector<float> packed(arithmetic.packedFloats(packedRows, cols) + 1, kUntouched);
    arithmetic.pack(b.data(), bByColumn ? 1 : bStride, bByColumn ? bStride : 1, packedRows, cols,
                    packed.data());
    // Pack writes exactly what packedFloats says.
    EXPECT_EQ(packed.back(), kUntouched);
    return packed;
  }

  product::Product Of(const std::vector<float>& packed, int32_t packedRows, float* out) const {
    return {rows,
            cols,
            depth,
            a.data(),
            aDownColumns ? 1 : aStride,
            aDownColumns ? aStride : 1,
            packed.data(),
            packedRows,
            out,
            cStride};
  }

  int32_t rows, cols, depth;
  bool aDownColumns, bByColumn;
  std::size_t aStride;
  int32_t bRows;
  std::size_t bStride;
  std::size_t cStride;
  std::vector<float> a, b, c;
};

bool Same(float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// The three computations each element of `got` may hold.
enum class Want { kChainFromZero, kChainFromC, kLayerSum };

void ExpectElements(const Operands& o, const std::vector<float>& got, Want want,
                    float steepness) {
  int wrong = 0;
  for (std::size_t at = 0; at < got.size() && wrong < 5; ++at) {
    const auto i = static_cast<int32_t>(at / o.cStride);
    const auto j = static_cast<int32_t>(at % o.cStride);
    float expected = o.c[at];
    if (i < o.rows && j < o.cols) {
      switch (want) {
        case Want::kChainFromZero: expected = o.Chain(i, j, 0.0f); break;
        case Want::kChainFromC: expected = o.Chain(i, j, o.c[at]); break;
        case Want::kLayerSum:
          expected = steepness * (o.Chain(i, j, 0.0f) - o.B(o.depth, j));
          break;
      }
    }
    if (!Same(got[at], expected)) {
      ++wrong;
      ADD_FAILURE() << "row " << i << " column " << j << ": " << got[at] << " for " << expected;
    }
  }
}

void CheckAll(const Arithmetic& arithmetic, const Operands& o) {
  const std::vector<float> packed = o.Packed(arithmetic, o.depth);
  std::vector<float> fromZero = o.c;
  arithmetic.chains(o.Of(packed, o.depth, fromZero.data()), false);
  ExpectElements(o, fromZero, Want::kChainFromZero, 0.0f);
  std::vector<float> fromC = o.c;
  arithmetic.chains(o.Of(packed, o.depth, fromC.data()), true);
  ExpectElements(o, fromC, Want::kChainFromC, 0.0f);
  const std::vector<float> withBias = o.Packed(arithmetic, o.depth + 1);
  std::vector<float> sums = o.c;
  arithmetic.biasedSums(o.Of(withBias, o.depth + 1, sums.data()), 1.75f);
  ExpectElements(o, sums, Want::kLayerSum, 1.75f);
}

TEST_P(FmaProduct, EveryShapeAroundTheTilesIsTheChains) {
  // Rows and columns 1 .. 40 reach every partial tile and vector of every
  // build (at most 16 lanes, 4 vectors, 8 rows a tile), and past them.
  const int32_t depths[] = {0, 1, 3, 19};
  uint32_t seed = 1;
  for (int32_t rows = 1; rows <= 40; rows += 3) {
    for (int32_t cols = 1; cols <= 40; ++cols) {
      for (const int32_t depth : depths) {
        SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(cols) + ", depth " +
                     std::to_string(depth));
        CheckAll(*arithmetic, Operands(rows, cols, depth, (rows + cols) % 2 == 0,
                                       (cols + depth) % 2 == 0, ++seed));
      }
    }
  }
}

TEST_P(FmaProduct, WideAndLongProductsAreTheChains) {
  struct Shape {
    int32_t rows, cols, depth;
  };
  // Chains across several depth blocks (and one block exactly), many
  // panels, a training chunk's rows.
  const Shape shapes[] = {{7, 5, product::kDepthBlock},
                          {9, 33, product::kDepthBlock + 1},
                          {70, 65, 600},
                          {64, 257, 64},
                          {64, 10, 784},
                          {1, 130, 2 * product::kDepthBlock + 3}};
  uint32_t seed = 100;
  for (const Shape& s : shapes) {
    for (const bool aDownColumns : {false, true}) {
      for (const bool bByColumn : {false, true}) {
        SCOPED_TRACE(std::to_string(s.rows) + " x " + std::to_string(s.cols) + ", depth " +
                     std::to_string(s.depth) + (aDownColumns ? ", A down columns" : "") +
                     (bByColumn ? ", B by column" : ""));
        CheckAll(*arithmetic, Operands(s.rows, s.cols, s.depth, aDownColumns, bByColumn, ++seed));
      }
    }
  }
}

}  // namespace
}  // namespace talvo::network
