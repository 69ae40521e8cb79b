// FeedForwardNet::EvaluateBatch and talvo::EvaluateRows: rows split over
// the library's threads.
#include <cstddef>
#include <vector>

#include "model/forward_pass.h"
#include "model/row_split.h"
#include "talvo/evaluate_rows.h"
#include "talvo/feed_forward_net.h"

namespace {

using talvo::ForwardPass;
using talvo::kernels::NetView;
using Rows = std::vector<std::vector<float>>;

// One output row per input row: OutputCount values where the input has
// inputCount values, none where it has not. Allocated here, on the calling
// thread, so that the rows are freed where they were allocated.
Rows OutputRows(const NetView& net, const Rows& inputs) {
  const size_t width = ForwardPass::OutputCount(net);
  Rows outputs(inputs.size());
  for (size_t r = 0; r < inputs.size(); ++r) {
    if (inputs[r].size() == static_cast<size_t>(net.inputCount)) outputs[r].resize(width);
  }
  return outputs;
}

}  // namespace

Rows FeedForwardNet::EvaluateBatch(const Rows& inputs) const {
  const NetView view = talvo::kernels::ViewOf(*this);
  Rows outputs = OutputRows(view, inputs);
  const talvo::kernels::NetworkKernel kernel = talvo::kernels::ActiveNetworkKernel();
  talvo::SplitRows(view, inputs.size(), 0, [&](size_t begin, size_t end) {
    ForwardPass pass(view, kernel);
    for (size_t r = begin; r < end; ++r) {
      if (!outputs[r].empty()) pass.Run(inputs[r].data(), outputs[r].data());
    }
  });
  return outputs;
}

namespace talvo {

void EvaluateRows(const FeedForwardNet& net, const float* inputs, std::size_t rowCount,
                  float* outputs, int32_t threads) {
  const NetView view = kernels::ViewOf(net);
  const kernels::NetworkKernel kernel = kernels::ActiveNetworkKernel();
  const auto in = static_cast<std::size_t>(net.inputCount);
  const std::size_t out = ForwardPass::OutputCount(view);
  SplitRows(view, rowCount, threads, [&](std::size_t begin, std::size_t end) {
    ForwardPass pass(view, kernel);
    for (std::size_t r = begin; r < end; ++r) pass.Run(inputs + r * in, outputs + r * out);
  });
}

}  // namespace talvo
