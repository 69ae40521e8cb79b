#include "talvo/neuron_layer.h"

#include <limits>
#include <stdexcept>

namespace {

// Checks the counts before anything is drawn, so a rejected layer leaves
// the generator where it was.
int32_t CheckedNeuronCount(int32_t neuronCount, int32_t inputsPerNeuron) {
  if (neuronCount < 0) {
    throw std::invalid_argument("a layer's number of neurons must not be negative");
  }
  if (inputsPerNeuron < 0) {
    throw std::invalid_argument("a layer's number of inputs must not be negative");
  }
  // Only neurons need inputsPerNeuron + 1 to fit; an empty layer takes any
  // count, as the first layer of a network of zero width does.
  if (neuronCount > 0 && inputsPerNeuron == std::numeric_limits<int32_t>::max()) {
    throw std::invalid_argument("a layer's neurons of " + std::to_string(inputsPerNeuron) +
                                " inputs have more weights than they may have");
  }
  return neuronCount;
}

}  // namespace

NeuronLayer::NeuronLayer(int32_t neuronCount, int32_t inputsPerNeuron)
    : neuronCount(CheckedNeuronCount(neuronCount, inputsPerNeuron)),
      inputsPerNeuron(inputsPerNeuron) {
  neurons.reserve(static_cast<size_t>(neuronCount));
  for (int32_t i = 0; i < neuronCount; ++i) {
    neurons.emplace_back(inputsPerNeuron);
  }
}
