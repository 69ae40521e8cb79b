#include "model/forward_pass.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "model/feed_forward_net.h"

namespace {

// The most values any layer of the pass reads or writes.
std::size_t WidestLayer(const FeedForwardNet& net) {
  std::size_t widest = static_cast<std::size_t>(net.inputCount);
  for (int32_t i = 0; i <= net.hiddenLayerCount; ++i) {
    widest = std::max(widest, static_cast<std::size_t>(net.layers[i].neuronCount));
  }
  return widest;
}

}  // namespace

void ForwardPass::Reserve(std::size_t size) {
  if (size <= kInline) {
    x = inlineX;
    y = inlineY;
    scratch = inlineScratch;
    return;
  }
  if (heapX.size() < size) {
    heapX.resize(size);
    heapY.resize(size);
    heapScratch.resize(size);
  }
  x = heapX.data();
  y = heapY.data();
  scratch = heapScratch.data();
}

std::vector<float> ForwardPass::Run(const FeedForwardNet& net,
                                    const std::vector<float>& inputs) {
  if (inputs.size() != static_cast<std::size_t>(net.inputCount)) return {};
  Reserve(WidestLayer(net));
  std::copy(inputs.begin(), inputs.end(), x);
  int32_t width = net.inputCount;
  for (int32_t i = 0; i <= net.hiddenLayerCount; ++i) {
    const NeuronLayer& layer = net.layers[i];
    ComputeLayer(isa, layer, x, width, scratch, y);
    std::swap(x, y);
    width = layer.neuronCount;
  }
  return std::vector<float>(x, x + width);
}
