// The portable build of the layer kernel (the baseline vector: NEON on
// AArch64, plain loops elsewhere), the choice among the builds, and the
// parts of training's arithmetic that are not in its loops.
#include "model/network/layer_kernel.h"

#if defined(__aarch64__)
#include <arm_neon.h>
#endif

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "model/kernels/kernels.h"
#include "model/kernels/x86/x86_kernels.h"
#include "model/network/activation_functions.h"
#include "model/network/layer_kernel_isas.h"
#include "model/product/fma_product.h"

namespace talvo::network {

namespace plain {
namespace {
constexpr kernels::KernelIsa kIsa = kernels::KernelIsa::kPlain;
#if defined(__aarch64__)
// 32 registers: 6 rows x 4 vectors of chains, 4 of B, 1 of A.
constexpr int kWideVectors = 4;
constexpr int kWideRows = 6;
constexpr int kNarrowRows = 8;
#else
constexpr int kWideVectors = 2;
constexpr int kWideRows = 4;
constexpr int kNarrowRows = 4;
#endif
#include "model/simd/baseline-inl.h"
#include "model/product/fma_product-inl.h"
}  // namespace
#include "model/network/layer_kernel-inl.h"
}  // namespace plain

#if TALVO_X86_KERNELS
namespace fma {
extern const Arithmetic kArithmetic;
}  // namespace fma
namespace avx512 {
extern const Arithmetic kArithmetic;
}  // namespace avx512
#endif

const Arithmetic* ArithmeticFor(kernels::KernelIsa isa) {
  // KernelIsa compares by order, so any isa ranked above what kernels::SupportedKernelIsa()
  // reports is refused before the switch.
  if (isa > kernels::SupportedKernelIsa()) return nullptr;
  switch (isa) {
#if TALVO_X86_KERNELS
    case kernels::KernelIsa::kAvx512: return &avx512::kArithmetic;
    case kernels::KernelIsa::kAvx2: return &fma::kArithmetic;
#else
    // Without the x86 builds compiled in, these are refused even where the processor supports
    // them.
    case kernels::KernelIsa::kAvx512:
    case kernels::KernelIsa::kAvx2: return nullptr;
#endif
    // The portable build is always present, so kPlain never yields nullptr.
    case kernels::KernelIsa::kPlain: break;
  }
  return &plain::kArithmetic;
}

// Requires ActiveKernelIsa() to name a build ArithmeticFor returns; its result is dereferenced
// unchecked.
const Arithmetic& ActiveArithmetic() { return *ArithmeticFor(kernels::ActiveKernelIsa()); }

namespace {

std::size_t At(int r, std::size_t stride, int32_t j) {
  return static_cast<std::size_t>(r) * stride + static_cast<std::size_t>(j);
}

// v = fma(v, scale[i], offset[i]) over `count` columns of each row, one rounding a value; e.g.
// scale 2, offset -1 turns 3 into 5. An empty scale means no scaling, and offset must then be as
// long as scale, which Network::SetScaling's checks give.
void MapScaled(const std::vector<float>& scale, const std::vector<float>& offset, int32_t count,
               float* v, std::size_t stride, int rows) {
  if (scale.empty()) return;
  for (int r = 0; r < rows; ++r) {
    for (int32_t i = 0; i < count; ++i) {
      float& value = v[At(r, stride, i)];
      value =
          std::fma(value, scale[static_cast<std::size_t>(i)], offset[static_cast<std::size_t>(i)]);
    }
  }
}

}  // namespace

LayerView ViewOf(const Network& net, int32_t layer) {
  // The view points into net's weight vector, so it stays valid only while that vector is neither
  // resized nor replaced.
  const Layer& l = net.Layers()[static_cast<std::size_t>(layer)];
  return {net.InputsOf(layer), l.width, l.activation, l.steepness,
          net.Weights().data() + net.WeightStart(layer)};
}

// Neuron j's weights are row j of a matrix of inputs + 1 columns, so B,
// the inputs by the neurons with the bias weights as its last row, reads
// down its columns.
void PackedLayer::Pack(const LayerView& layer) {
  // The build is recorded with the floats, so LayerSums reads them with the same build's layout
  // even if the active build changes later.
  arithmetic = &ActiveArithmetic();
  const std::size_t perNeuron = static_cast<std::size_t>(layer.inputs) + 1;
  // Depth inputs + 1 so that the bias weight is packed as the row after the inputs, where
  // biasedSums reads it.
  floats.resize(arithmetic->packedFloats(layer.inputs + 1, layer.neurons));
  // depthStride 1 and colStride inputs + 1 make B(k, j) neuron j's k-th weight, k = inputs being
  // its bias.
  arithmetic->pack(layer.weights, 1, perNeuron, layer.inputs + 1, layer.neurons, floats.data());
}

void LayerSums(const LayerView& layer, const PackedLayer& packed, const float* x,
               std::size_t xStride, int rows, float* t, std::size_t tStride) {
  // A single row ignores `packed` and sums from layer.weights with the active build.
  if (rows == 1) return ActiveArithmetic().rowSums(layer, x, t);
  const product::Product p{rows,          layer.neurons, layer.inputs, x,      xStride, 1,
                           packed.floats.data(), layer.inputs + 1, t, tStride};
  packed.arithmetic->biasedSums(p, layer.steepness);
}

void Activate(const LayerView& layer, const float* t, std::size_t tStride, int rows, float* y,
              std::size_t yStride) {
  ActiveArithmetic().activate(layer, t, tStride, rows, y, yStride);
}

void Backward(const LayerView& layer, const float* t, const float* y, const float* g,
              float* delta, int rows) {
  ActiveArithmetic().backward(layer, t, y, g, delta, rows);
}

void AddTo(float* total, const float* values, std::size_t count) {
  ActiveArithmetic().addTo(total, values, count);
}

void ScaleInputs(const Scaling& scaling, int32_t inputs, float* x, std::size_t stride, int rows) {
  MapScaled(scaling.inputScale, scaling.inputOffset, inputs, x, stride, rows);
}

void DescaleOutputs(const Scaling& scaling, int32_t outputs, float* y, std::size_t stride,
                    int rows) {
  // The inverse of ScaleDesired: (v - offset) / scale, two roundings; with scale 2 and offset -1,
  // 5 becomes (5 + 1) / 2 = 3.
  if (scaling.outputScale.empty()) return;
  for (int r = 0; r < rows; ++r) {
    for (int32_t j = 0; j < outputs; ++j) {
      float& value = y[At(r, stride, j)];
      const auto i = static_cast<std::size_t>(j);
      value = (value - scaling.outputOffset[i]) / scaling.outputScale[i];
    }
  }
}

void ScaleDesired(const Scaling& scaling, int32_t outputs, float* d, std::size_t stride, int rows) {
  // Desired outputs take the output side's scale and offset, the same mapping as inputs.
  MapScaled(scaling.outputScale, scaling.outputOffset, outputs, d, stride, rows);
}

}  // namespace talvo::network
