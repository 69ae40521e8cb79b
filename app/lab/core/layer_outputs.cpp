/*
 * Gives each layer's outputs for one row by building, for every l from 1 up, a network of just the
 * first l layers and evaluating it. Each call therefore reruns all the earlier layers.
 */
#include "app/lab/core/layer_outputs.h"

#include <cstddef>

namespace talvo::lab {
namespace {

// The network of the first `count` layers of `net`, with its weights and
// its input scaling.
Network FirstLayers(const Network& net, std::size_t count) {
  const std::vector<Layer>& layers = net.Layers();
  Network part(net.InputCount(), std::vector<Layer>(layers.begin(), layers.begin() + count));
  const std::vector<float>& w = net.Weights();
  // The part's weights are the leading ones of the whole network, as many as the part counts.
  part.ImportWeights(std::vector<float>(w.begin(), w.begin() + part.CountWeights()));
  // Output scaling is left out, so the values stay in the network's own units.
  Scaling inputsOnly;
  inputsOnly.inputScale = net.GetScaling().inputScale;
  inputsOnly.inputOffset = net.GetScaling().inputOffset;
  part.SetScaling(std::move(inputsOnly));
  return part;
}

}  // namespace

std::vector<std::vector<float>> LayerOutputs(const Network& net, const float* inputs) {
  const std::vector<float> in(inputs, inputs + net.InputCount());
  std::vector<std::vector<float>> outputs;
  outputs.reserve(net.Layers().size());
  for (std::size_t l = 1; l <= net.Layers().size(); ++l) {
    outputs.push_back(FirstLayers(net, l).Evaluate(in));
  }
  return outputs;
}

}  // namespace talvo::lab
