#include "app/lab/core/layer_outputs.h"

namespace talvo::lab {

std::vector<std::vector<float>> LayerOutputs(const FeedForwardNet& net, const float* inputs) {
  std::vector<std::vector<float>> outputs;
  outputs.reserve(net.layers.size());
  std::vector<float> in(inputs, inputs + net.inputCount);
  for (const NeuronLayer& layer : net.layers) {
    std::vector<float> out;
    out.reserve(static_cast<std::size_t>(layer.neuronCount));
    for (const Neuron& neuron : layer.neurons) {
      const std::vector<float>& w = neuron.weights;
      float sum = 0.0f;
      for (std::size_t k = 0; k < in.size(); ++k) {
        sum = static_cast<float>(static_cast<double>(sum) +
                                 static_cast<double>(w[k]) * static_cast<double>(in[k]));
      }
      sum = static_cast<float>(static_cast<double>(sum) + static_cast<double>(w[in.size()]) * -1.0);
      out.push_back(FeedForwardNet::Logistic(sum, 1.0f));
    }
    outputs.push_back(out);
    in = std::move(out);
  }
  return outputs;
}

}  // namespace talvo::lab
