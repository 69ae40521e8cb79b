// Writing network files, and saving and loading them.
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "model/files/file_io.h"
#include "model/files/network_format.h"
#include "model/files/number_text.h"
#include "model/files/text_source.h"
#include "talvo/files.h"

namespace talvo {

namespace {

using files::AppendCount;
using files::AppendFloat;
using files::LayerShape;

std::string NeuronName(size_t layer, size_t neuron) {
  return "neuron " + std::to_string(neuron) + " of layer " + std::to_string(layer);
}

// Why the layers are not those the four sizes describe (the fields are
// public, so anything may have been written into them), or nullopt.
std::optional<std::string> LayerFault(const FeedForwardNet& net) {
  // Negative sizes are refused before any is cast to size_t, and there must be one layer per
  // hidden layer plus the output layer: inputs 2, outputs 1, hidden 1, width 3 calls for 2 layers.
  const NetworkShape shape = net.Shape();
  if (shape.inputs < 0 || shape.outputs < 0 || shape.hidden < 0 || shape.width < 0 ||
      net.layers.size() != static_cast<size_t>(shape.hidden) + 1) {
    return "the network's layers do not match its sizes";
  }
  for (size_t i = 0; i < net.layers.size(); ++i) {
    const NeuronLayer& layer = net.layers[i];
    // In that example, layer 0 must hold 3 neurons of 2 inputs each, and layer 1 must hold 1
    // neuron of 3 inputs.
    const LayerShape expected = files::LayerShapeOf(shape, static_cast<int64_t>(i));
    if (layer.neuronCount != expected.neurons || layer.inputsPerNeuron != expected.inputs ||
        layer.neurons.size() != static_cast<size_t>(expected.neurons)) {
      return "layer " + std::to_string(i) + " does not match the network's sizes";
    }
    for (size_t n = 0; n < layer.neurons.size(); ++n) {
      const Neuron& neuron = layer.neurons[n];
      // Each neuron needs one weight more than its inputs, so 2 inputs give a weightCount of 3.
      // The vector may hold extra entries beyond weightCount, which are ignored, but it may not
      // hold fewer.
      if (neuron.weightCount != static_cast<int64_t>(expected.inputs) + 1 ||
          neuron.weights.size() < static_cast<size_t>(neuron.weightCount)) {
        return NeuronName(i, n) + " does not match the network's sizes";
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> files::Unsavable(const FeedForwardNet& net) {
  // The layer checks run first, so the loop below can index weights[k] for every k below
  // weightCount without reading past the vector.
  if (std::optional<std::string> fault = LayerFault(net)) return fault;
  for (size_t i = 0; i < net.layers.size(); ++i) {
    const std::vector<Neuron>& neurons = net.layers[i].neurons;
    for (size_t n = 0; n < neurons.size(); ++n) {
      for (int32_t k = 0; k < neurons[n].weightCount; ++k) {
        // std::isfinite refuses NaN as well as both infinities. Only the first bad weight is
        // named, scanning layer by layer, then neuron by neuron, then weight by weight.
        if (!std::isfinite(neurons[n].weights[static_cast<size_t>(k)])) {
          return "weight " + std::to_string(k) + " of " + NeuronName(i, n) + " is not finite";
        }
      }
    }
  }
  return std::nullopt;
}

namespace {

void AppendWordAndCount(std::string& text, std::string_view word, uint64_t count) {
  text += word;
  text += ' ';
  AppendCount(text, count);
  text += '\n';
}

void AppendNeuron(std::string& text, const Neuron& neuron) {
  for (int32_t k = 0; k < neuron.weightCount; ++k) {
    if (k > 0) text += ' ';
    AppendFloat(text, neuron.weights[static_cast<size_t>(k)]);
  }
  text += '\n';
}

// The text of a network that Unsavable passed.
std::string CheckedNetworkText(const FeedForwardNet& net) {
  // About 12 bytes a weight: most random weights print as 9 to 11 digits.
  constexpr size_t kBytesPerWeight = 12;
  std::string text;
  // The reservation is 128 bytes for the format and size lines plus about 12 bytes per weight. It
  // only sets capacity, so the text still grows if the weights print longer.
  text.reserve(128 + kBytesPerWeight * static_cast<size_t>(net.CountWeights()));
  // The text starts with the format name and version 1, then the four size lines in kSizeNames
  // order. Each layer follows as a "layer i" line and one line per neuron.
  AppendWordAndCount(text, files::kNetworkFormatName, files::kNetworkFormatVersion);
  const NetworkShape shape = net.Shape();
  const int32_t sizes[4] = {shape.inputs, shape.outputs, shape.hidden, shape.width};
  for (int i = 0; i < 4; ++i) {
    AppendWordAndCount(text, files::kSizeNames[i], static_cast<uint64_t>(sizes[i]));
  }
  for (size_t i = 0; i < net.layers.size(); ++i) {
    AppendWordAndCount(text, files::kLayerWord, i);
    for (const Neuron& neuron : net.layers[i].neurons) AppendNeuron(text, neuron);
  }
  // The checksum covers every byte appended so far, so it must be written last. A line added after
  // it would fall outside the hash, and the reader refuses text after the checksum.
  files::AppendChecksumLine(text);
  return text;
}

}  // namespace

std::string NetworkText(const FeedForwardNet& net) {
  // This throws invalid_argument, while SaveNetwork reports the same fault as a FileError that
  // names the path.
  if (std::optional<std::string> fault = files::Unsavable(net)) {
    throw std::invalid_argument("cannot write the network: " + *fault);
  }
  return CheckedNetworkText(net);
}

void SaveNetwork(const FeedForwardNet& net, const std::string& path) {
  if (std::optional<std::string> fault = files::Unsavable(net)) {
    throw FileError(path, 0, "cannot save the network: " + *fault);
  }
  // The whole text is built before ReplaceFile runs, so a network that Unsavable refuses never
  // touches the file at `path`.
  files::ReplaceFile(path, CheckedNetworkText(net));
}

FeedForwardNet LoadNetwork(const std::string& path) {
  // This reads as ParseNetwork does: a version 1 file, or a version 2 file in FeedForwardNet's
  // form.
  files::TextSource source = files::TextSource::OpenFile(path);
  return files::ReadNetwork(source);
}

}  // namespace talvo
