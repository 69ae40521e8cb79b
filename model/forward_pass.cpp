#include "model/forward_pass.h"

#include <algorithm>
#include <cstdint>

#include "model/feed_forward_net.h"

namespace {

// The most outputs any layer of the pass writes.
std::size_t WidestLayer(const FeedForwardNet& net) {
  std::size_t widest = 0;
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
    return;
  }
  if (heapX.size() < size) {
    heapX.resize(size);
    heapY.resize(size);
  }
  x = heapX.data();
  y = heapY.data();
}

std::size_t ForwardPass::OutputCount(const FeedForwardNet& net) {
  return static_cast<std::size_t>(net.layers[net.hiddenLayerCount].neuronCount);
}

std::vector<float> ForwardPass::Run(const FeedForwardNet& net,
                                    const std::vector<float>& inputs) {
  if (inputs.size() != static_cast<std::size_t>(net.inputCount)) return {};
  std::vector<float> outputs(OutputCount(net));
  RunInto(net, inputs.data(), outputs.data());
  return outputs;
}

void ForwardPass::RunInto(const FeedForwardNet& net, const float* inputs,
                          float* outputs) {
  Reserve(WidestLayer(net));
  // The first layer reads the caller's array, the last writes the caller's
  // outputs, and the layers between take turns with the two buffers.
  const float* in = inputs;
  int32_t width = net.inputCount;
  for (int32_t i = 0; i <= net.hiddenLayerCount; ++i) {
    const NeuronLayer& layer = net.layers[i];
    float* out = i == net.hiddenLayerCount ? outputs : i % 2 == 0 ? x : y;
    kernel(layer, in, width, out);
    in = out;
    width = layer.neuronCount;
  }
}
