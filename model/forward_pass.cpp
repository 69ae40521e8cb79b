#include "model/forward_pass.h"

#include <cstddef>

#include "model/feed_forward_net.h"

std::vector<float> ForwardPass::Run(const FeedForwardNet& net,
                                    const std::vector<float>& inputs) {
  if (inputs.size() != static_cast<std::size_t>(net.inputCount)) return {};
  activations.assign(inputs.begin(), inputs.end());
  for (int32_t i = 0; i <= net.hiddenLayerCount; ++i) {
    const NeuronLayer& layer = net.layers[i];
    const auto width = static_cast<std::size_t>(layer.neuronCount);
    sums.resize(width);
    ComputeLayerSums(isa, layer, activations.data(),
                     static_cast<int32_t>(activations.size()), sums.data());
    // The layer's outputs are floats; as doubles they are the next layer's
    // inputs, widened exactly.
    activations.resize(width);
    for (std::size_t n = 0; n < width; ++n) {
      activations[n] = FeedForwardNet::Logistic(sums[n], 1.0f);
    }
  }
  return std::vector<float>(activations.begin(), activations.end());
}
