#ifndef TALVO_MODEL_PRODUCT_FMA_PRODUCT_H
#define TALVO_MODEL_PRODUCT_FMA_PRODUCT_H

#include <cstddef>
#include <cstdint>

// The matrix product that every sum of the layered network is: C = A B,
// where each element of C is one chain of fused multiply-adds over the
// depth in ascending order,
//
//   c = start;  c = fma(A(i, k), B(k, j), c)   for k = 0, 1, ..., depth - 1
//
// start being 0 or the value C holds at the call. Any blocking of rows,
// columns and depth that keeps each element's chain in that order gives
// the same bits; fma_product-inl.h is such a blocking, built once per
// instruction set. README.md in this directory describes it.
namespace talvo::product {

// Depth a product runs before it stores its chains and reloads them: a
// stored float reloads exactly, so this changes no value.
inline constexpr int32_t kDepthBlock = 256;

// One product. B is packed (an instruction set's Pack) over packedDepth
// rows of `cols` columns, packedDepth >= depth; A(i, k) is at
// a[i * aRowStride + k * aDepthStride] and C(i, j) at c[i * cStride + j].
struct Product {
  int32_t rows;
  int32_t cols;
  int32_t depth;
  const float* a;
  std::size_t aRowStride;
  std::size_t aDepthStride;
  const float* packed;
  int32_t packedDepth;
  float* c;
  std::size_t cStride;
};

}  // namespace talvo::product

#endif
