// Network::Evaluate and EvaluateRows: blocks of rows through the layer
// kernel, the rows shared among the library's threads.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "model/network/float_environment.h"
#include "model/network/layer_kernel.h"
#include "model/threads/shares.h"
#include "model/threads/thread_pool.h"
#include "talvo/network.h"

namespace talvo {
namespace {

using network::kBlockRows;

// Rough cost of one row, in weight terms; an activation costs about as
// much as a dozen or two terms.
int64_t TermsPerRow(const Network& net) {
  int64_t terms = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(net.Layers().size()); ++i) {
    terms += int64_t{net.Layers()[static_cast<std::size_t>(i)].width} *
             (int64_t{net.InputsOf(i)} + 1 + 16);
  }
  return terms;
}

// Room for two blocks of a layer's values, kBlockRows rows of the widest of
// the inputs and the layers, each block held with its rows back to back;
// and every layer's weights, packed at the first block of more than one
// row, once for the whole run.
class Workspace {
public:
  explicit Workspace(const Network& net)
      : stride(static_cast<std::size_t>(net.InputCount())), packed(net.Layers().size()) {
    for (const Layer& layer : net.Layers()) {
      stride = std::max(stride, static_cast<std::size_t>(layer.width));
    }
    first.resize(stride * kBlockRows);
    second.resize(stride * kBlockRows);
  }

  // The weights of every layer packed, for blocks of more than one row.
  const std::vector<network::PackedLayer>& Packed(const Network& net, int rows) {
    if (rows > 1 && !isPacked) {
      for (std::size_t i = 0; i < packed.size(); ++i) {
        packed[i].Pack(network::ViewOf(net, static_cast<int32_t>(i)));
      }
      isPacked = true;
    }
    return packed;
  }

  std::size_t stride;
  std::vector<float> first;
  std::vector<float> second;

private:
  std::vector<network::PackedLayer> packed;
  bool isPacked = false;
};

// Rows [0, rows) of a block, rows <= kBlockRows: the inputs of row r at
// in + r * InputCount(), the outputs to out + r * OutputCount().
void EvaluateBlock(const Network& net, Workspace& space, const float* in, int rows, float* out) {
  const auto inputs = static_cast<std::size_t>(net.InputCount());
  const auto outputs = static_cast<std::size_t>(net.OutputCount());
  const Scaling& scaling = net.GetScaling();
  const float* x = in;
  std::size_t xStride = inputs;
  if (!scaling.inputScale.empty()) {
    std::copy(in, in + static_cast<std::size_t>(rows) * inputs, space.first.data());
    network::ScaleInputs(scaling, net.InputCount(), space.first.data(), inputs, rows);
    x = space.first.data();
  }
  const auto layers = static_cast<int32_t>(net.Layers().size());
  const std::vector<network::PackedLayer>& packed = space.Packed(net, rows);
  for (int32_t i = 0; i < layers; ++i) {
    const network::LayerView view = network::ViewOf(net, i);
    const bool last = i + 1 == layers;
    float* y = last ? out : (x == space.second.data() ? space.first.data() : space.second.data());
    // Each layer's rows back to back, which Activate runs through as one.
    const std::size_t yStride = last ? outputs : static_cast<std::size_t>(view.neurons);
    network::LayerSums(view, packed[static_cast<std::size_t>(i)], x, xStride, rows, y, yStride);
    network::Activate(view, y, yStride, rows, y, yStride);
    x = y;
    xStride = yStride;
  }
  network::DescaleOutputs(scaling, net.OutputCount(), out, outputs, rows);
}

void EvaluateRun(const Network& net, const float* inputs, std::size_t begin, std::size_t end,
                 float* outputs) {
  const network::FloatEnvironment environment;
  Workspace space(net);
  const auto in = static_cast<std::size_t>(net.InputCount());
  const auto out = static_cast<std::size_t>(net.OutputCount());
  for (std::size_t r = begin; r < end; r += kBlockRows) {
    const int rows = static_cast<int>(std::min<std::size_t>(kBlockRows, end - r));
    EvaluateBlock(net, space, inputs + r * in, rows, outputs + r * out);
  }
}

}  // namespace

std::vector<float> Network::Evaluate(const std::vector<float>& inputs) const {
  if (inputs.size() != static_cast<std::size_t>(inputCount)) return {};
  std::vector<float> outputs(static_cast<std::size_t>(OutputCount()));
  EvaluateRows(*this, inputs.data(), 1, outputs.data(), 1);
  return outputs;
}

void EvaluateRows(const Network& net, const float* inputs, std::size_t rowCount, float* outputs,
                  int32_t threads) {
  if (rowCount == 0) return;
  const int64_t terms = static_cast<int64_t>(rowCount) * TermsPerRow(net);
  const int32_t runs = threads::ThreadsFor(terms, threads::kEvaluationCosts, threads,
                                           static_cast<int64_t>(rowCount));
  threads::RunShares(runs, [&](int32_t run) {
    const std::size_t begin =
        rowCount * static_cast<std::size_t>(run) / static_cast<std::size_t>(runs);
    const std::size_t end =
        rowCount * (static_cast<std::size_t>(run) + 1) / static_cast<std::size_t>(runs);
    EvaluateRun(net, inputs, begin, end, outputs);
  });
}

}  // namespace talvo
