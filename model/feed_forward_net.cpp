/*
 * Builds a network of neuron layers from four sizes, checked first so that its weight count fits
 * in int32_t, and moves its weights in and out as one flat array. There are hiddenLayerCount + 1
 * layers, with the output layer last, and each loop indexes them by that count. Export and import
 * walk layers and neurons in the same order, so an exported array imports back as it was. Evaluate
 * runs a ForwardPass over a view of the network.
 */
#include "talvo/feed_forward_net.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "model/forward_pass.h"

namespace {

constexpr int64_t kMaxCount = std::numeric_limits<int32_t>::max();

void RequireNonNegative(int32_t value, const char* name) {
  if (value < 0) {
    throw std::invalid_argument(std::string("the number of ") + name + " must not be negative");
  }
}

// Weight count of a shape, or -1 when it exceeds int32_t. Every product is
// checked against the limit before it is formed, so nothing overflows.
int64_t ShapeWeightCount(int64_t in, int64_t out, int64_t hidden,
                         int64_t width) {
  if (hidden == 0) {
    const int64_t count = out * (in + 1);
    return count <= kMaxCount ? count : -1;
  }
  const int64_t first = width * (in + 1);
  const int64_t perMiddle = width * (width + 1);
  const int64_t last = out * (width + 1);
  // Dividing the limit keeps (hidden - 1) * perMiddle from overflowing, and a zero width leaves
  // nothing to check. The default shape (2 inputs, 2 outputs, 2 hidden layers of 3) counts 3*3 +
  // 1*12 + 2*4 = 29.
  if (perMiddle != 0 && hidden - 1 > kMaxCount / perMiddle) return -1;
  const int64_t count = first + (hidden - 1) * perMiddle + last;
  return count <= kMaxCount ? count : -1;
}

void ValidateShape(int32_t in, int32_t out, int32_t hidden, int32_t width) {
  RequireNonNegative(in, "inputs");
  RequireNonNegative(out, "outputs");
  RequireNonNegative(hidden, "hidden layers");
  RequireNonNegative(width, "neurons in a hidden layer");
  // The largest count is refused on its own: with a zero width its weight count stays small, yet
  // loops that count hiddenLayerCount + 1 layers with an int32_t index cannot reach that many.
  if (hidden == std::numeric_limits<int32_t>::max() ||
      ShapeWeightCount(in, out, hidden, width) < 0) {
    throw std::invalid_argument("a network of these sizes has more than " +
                                std::to_string(kMaxCount) + " weights, the most it may have");
  }
}

}  // namespace

FeedForwardNet::FeedForwardNet() : FeedForwardNet(2, 2, 2, 3) {}

FeedForwardNet::FeedForwardNet(int32_t inputCount, int32_t outputCount,
                               int32_t hiddenLayerCount,
                               int32_t hiddenLayerWidth)
    : inputCount(inputCount),
      outputCount(outputCount),
      hiddenLayerCount(hiddenLayerCount),
      hiddenLayerWidth(hiddenLayerWidth) {
  ValidateShape(inputCount, outputCount, hiddenLayerCount, hiddenLayerWidth);
  BuildLayers();
}

void FeedForwardNet::SetShape(int32_t inputCount, int32_t outputCount,
                              int32_t hiddenLayerCount,
                              int32_t hiddenLayerWidth) {
  // Build the replacement completely before touching this network, so a
  // failure part-way (out of memory) leaves it as it was.
  FeedForwardNet rebuilt(inputCount, outputCount, hiddenLayerCount,
                         hiddenLayerWidth);
  *this = std::move(rebuilt);
}

void FeedForwardNet::BuildLayers() {
  layers.reserve(layers.size() + static_cast<size_t>(hiddenLayerCount) + 1);
  if (hiddenLayerCount == 0) {
    // Each layer gets its own neuron count and then the count feeding it, so here the inputs feed
    // the output layer directly.
    layers.emplace_back(outputCount, inputCount);
    return;
  }
  layers.emplace_back(hiddenLayerWidth, inputCount);
  for (int32_t i = 1; i < hiddenLayerCount; ++i) {
    layers.emplace_back(hiddenLayerWidth, hiddenLayerWidth);
  }
  layers.emplace_back(outputCount, hiddenLayerWidth);
}

std::vector<float> FeedForwardNet::ExportWeights() const {
  std::vector<float> weights;
  weights.reserve(static_cast<size_t>(CountWeights()));
  for (int32_t i = 0; i <= hiddenLayerCount; ++i) {
    const NeuronLayer& layer = layers[i];
    for (int32_t n = 0; n < layer.neuronCount; ++n) {
      const Neuron& neuron = layer.neurons[n];
      // Only the first weightCount weights of each neuron go out, in the order ImportWeights reads
      // them back.
      weights.insert(weights.end(), neuron.weights.begin(),
                     neuron.weights.begin() + neuron.weightCount);
    }
  }
  return weights;
}

bool FeedForwardNet::ImportWeights(const std::vector<float>& weights) {
  // A short array is refused before anything is copied, so the network is unchanged; extra values
  // are ignored.
  if (weights.size() < static_cast<size_t>(CountWeights())) return false;
  const float* next = weights.data();
  for (int32_t i = 0; i <= hiddenLayerCount; ++i) {
    NeuronLayer& layer = layers[i];
    for (int32_t n = 0; n < layer.neuronCount; ++n) {
      Neuron& neuron = layer.neurons[n];
      std::copy(next, next + neuron.weightCount, neuron.weights.begin());
      next += neuron.weightCount;
    }
  }
  return true;
}

int32_t FeedForwardNet::CountWeights() const {
  int64_t count = 0;
  for (int32_t i = 0; i <= hiddenLayerCount; ++i) {
    const NeuronLayer& layer = layers[i];
    for (int32_t n = 0; n < layer.neuronCount; ++n) {
      count += layer.neurons[n].weightCount;
    }
  }
  return static_cast<int32_t>(count);
}

std::vector<float> FeedForwardNet::Evaluate(
    const std::vector<float>& inputs) const {
  // A wrong input count gives an empty vector, not an exception.
  if (inputs.size() != static_cast<std::size_t>(inputCount)) return {};
  const talvo::kernels::NetView view = talvo::kernels::ViewOf(*this);
  std::vector<float> outputs(talvo::ForwardPass::OutputCount(view));
  talvo::ForwardPass(view).Run(inputs.data(), outputs.data());
  return outputs;
}

float FeedForwardNet::Logistic(float netInput, float scale) {
  // Worked in double: 0 gives 0.5, and 2 at scale 1 gives about 0.881. A very negative input at
  // scale 1 overflows exp to infinity and gives 0, not NaN.
  const double exponent = -static_cast<double>(netInput) / scale;
  return static_cast<float>(1.0 / (1.0 + std::exp(exponent)));
}
