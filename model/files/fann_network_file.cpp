// Writing FANN network files, saving and loading them, and telling the two
// network formats apart.
#include <algorithm>
#include <charconv>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/files/fann_network_format.h"
#include "model/files/file_io.h"
#include "model/files/network_format.h"
#include "model/files/number_text.h"
#include "model/files/text_source.h"
#include "talvo/fann_network.h"

namespace talvo {

namespace {

using files::AppendCount;

void AppendFannReal(std::string& text, float value) {
  // The longest, "-1.17549435082228750797e-38", is 27 bytes.
  char buffer[48];
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value,
                                               std::chars_format::scientific,
                                               files::kFannRealDigits);
  text.append(buffer, r.ptr);
}

// The neuron counts of FANN's layers, bias neurons not counted: the inputs,
// each hidden layer, the outputs.
std::vector<uint64_t> FannLayerWidths(const FeedForwardNet& net) {
  std::vector<uint64_t> widths{static_cast<uint64_t>(net.inputCount)};
  for (const NeuronLayer& layer : net.layers) {
    widths.push_back(static_cast<uint64_t>(layer.neuronCount));
  }
  return widths;
}

void AppendHeader(std::string& text, const std::vector<uint64_t>& widths) {
  text += files::kFannFormatLine;
  text += '\n';
  for (const files::FannField& field : files::kFannFields) {
    text += field.name;
    text += '=';
    if (field.role == files::FannRole::kLayerCount) {
      AppendCount(text, widths.size());
    } else if (field.role == files::FannRole::kLayerSizes) {
      for (uint64_t width : widths) {
        AppendCount(text, width + 1);
        text += ' ';
      }
    } else {
      text += field.written;
    }
    text += '\n';
  }
}

void AppendNeuron(std::string& text, uint64_t inputs, uint64_t activation, float steepness) {
  text += '(';
  AppendCount(text, inputs);
  text += ", ";
  AppendCount(text, activation);
  text += ", ";
  AppendFannReal(text, steepness);
  text += ") ";
}

// Every neuron of every layer, its bias neuron last; the input layer's
// neurons compute nothing and are written as fann_create_standard leaves
// them, every other neuron as fann_set_activation_function_hidden and
// _output with fann_set_activation_steepness_hidden and _output leave it.
void AppendNeurons(std::string& text, const std::vector<uint64_t>& widths) {
  text += files::kFannNeuronsKey;
  text += '=';
  for (uint64_t n = 0; n <= widths[0]; ++n) AppendNeuron(text, 0, 0, 0.0f);
  for (size_t l = 1; l < widths.size(); ++l) {
    for (uint64_t n = 0; n < widths[l]; ++n) {
      AppendNeuron(text, widths[l - 1] + 1, files::kFannSigmoid, files::kFannSteepness);
    }
    AppendNeuron(text, 0, files::kFannSigmoid, files::kFannSteepness);
  }
  text += '\n';
}

// Every weight in our weight order, which is FANN's order of connections,
// each naming the neuron it comes from by its index among all of FANN's
// neurons; a bias weight changes sign, as FANN's bias neuron gives +1
// where ours gives -1.
void AppendConnections(std::string& text, const FeedForwardNet& net,
                       const std::vector<uint64_t>& widths) {
  text += files::kFannConnectionsKey;
  text += '=';
  uint64_t sourceStart = 0;  // index of the first neuron of the layer read
  for (size_t i = 0; i < net.layers.size(); ++i) {
    for (const Neuron& neuron : net.layers[i].neurons) {
      for (int32_t k = 0; k < neuron.weightCount; ++k) {
        const float weight = neuron.weights[static_cast<size_t>(k)];
        text += '(';
        AppendCount(text, sourceStart + static_cast<uint64_t>(k));
        text += ", ";
        AppendFannReal(text, k + 1 == neuron.weightCount ? -weight : weight);
        text += ") ";
      }
    }
    sourceStart += widths[i] + 1;
  }
  text += '\n';
}

// The text of a network that Unsavable passed.
std::string CheckedFannText(const FeedForwardNet& net) {
  // "(123, -1.23456789012345678901e-01) ": some 36 bytes a weight.
  constexpr size_t kBytesPerWeight = 36;
  const std::vector<uint64_t> widths = FannLayerWidths(net);
  std::string text;
  text.reserve(2048 + kBytesPerWeight * static_cast<size_t>(net.CountWeights()));
  AppendHeader(text, widths);
  AppendNeurons(text, widths);
  AppendConnections(text, net, widths);
  return text;
}

}  // namespace

std::string FannNetworkText(const FeedForwardNet& net) {
  if (std::optional<std::string> fault = files::Unsavable(net)) {
    throw std::invalid_argument("cannot write the network as a FANN file: " + *fault);
  }
  return CheckedFannText(net);
}

void SaveFannNetwork(const FeedForwardNet& net, const std::string& path) {
  if (std::optional<std::string> fault = files::Unsavable(net)) {
    throw FileError(path, 0, "cannot save the network: " + *fault);
  }
  files::ReplaceFile(path, CheckedFannText(net));
}

FeedForwardNet LoadFannNetwork(const std::string& path) {
  files::TextSource source = files::TextSource::OpenFile(path);
  return files::ReadFannNetwork(source);
}

NetworkFormat NetworkFormatOf(std::string_view text, const std::string& name) {
  if (text.substr(0, files::kNetworkFormatName.size()) == files::kNetworkFormatName) {
    return NetworkFormat::kTalvo;
  }
  if (text.substr(0, files::kFannFormatPrefix.size()) == files::kFannFormatPrefix) {
    return NetworkFormat::kFann;
  }
  throw FileError(name, 1,
                  "not a network file: expected \"" + std::string(files::kNetworkFormatName) +
                      " " + std::to_string(files::kNetworkFormatVersion) + "\" or \"" +
                      std::string(files::kFannFormatLine) + "\" on the first line");
}

LoadedNetwork files::ReadAnyNetwork(TextSource& source) {
  const size_t longest = std::max(kNetworkFormatName.size(), kFannFormatPrefix.size());
  const NetworkFormat format = NetworkFormatOf(source.Peek(longest), source.name());
  if (format == NetworkFormat::kFann) return {ReadFannNetwork(source), format};
  return {ReadNetwork(source), format};
}

LoadedNetwork LoadAnyNetwork(const std::string& path) {
  files::TextSource source = files::TextSource::OpenFile(path);
  return files::ReadAnyNetwork(source);
}

}  // namespace talvo
