// Writing FANN network files, saving and loading them, and telling the two
// network formats apart.
#include <algorithm>
#include <charconv>
#include <iterator>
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
#include "talvo/network_files.h"
#include "talvo/number_text.h"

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

void AppendFannReal(std::string& text, double value) {
  char buffer[48];
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value,
                                               std::chars_format::scientific,
                                               files::kFannRealDigits);
  text.append(buffer, r.ptr);
}

void AppendHeader(std::string& text, const std::vector<uint64_t>& widths, bool scaled) {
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
    } else if (field.role == files::FannRole::kScaleIncluded && scaled) {
      text += '1';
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
// A layer's FANN activation function and steepness.
struct FannLayer {
  uint64_t activation;
  float steepness;
};

void AppendNeurons(std::string& text, const std::vector<uint64_t>& widths,
                   const std::vector<FannLayer>& layers) {
  text += files::kFannNeuronsKey;
  text += '=';
  for (uint64_t n = 0; n <= widths[0]; ++n) AppendNeuron(text, 0, 0, 0.0f);
  for (size_t l = 1; l < widths.size(); ++l) {
    const FannLayer& layer = layers[l - 1];
    for (uint64_t n = 0; n < widths[l]; ++n) {
      AppendNeuron(text, widths[l - 1] + 1, layer.activation, layer.steepness);
    }
    AppendNeuron(text, 0, layer.activation, layer.steepness);
  }
  text += '\n';
}

// Every weight in our weight order, which is FANN's order of connections,
// each naming the neuron it comes from by its index among all of FANN's
// neurons; a bias weight changes sign, as FANN's bias neuron gives +1
// where ours gives -1.
void AppendConnections(std::string& text, const float* weights,
                       const std::vector<uint64_t>& widths) {
  text += files::kFannConnectionsKey;
  text += '=';
  uint64_t sourceStart = 0;  // index of the first neuron of the layer read
  for (size_t l = 1; l < widths.size(); ++l) {
    const uint64_t perNeuron = widths[l - 1] + 1;
    for (uint64_t n = 0; n < widths[l]; ++n) {
      for (uint64_t k = 0; k < perNeuron; ++k) {
        const float weight = *weights++;
        text += '(';
        AppendCount(text, sourceStart + k);
        text += ", ";
        AppendFannReal(text, k + 1 == perNeuron ? -weight : weight);
        text += ") ";
      }
    }
    sourceStart += perNeuron;
  }
  text += '\n';
}

// One side's scaling lines: ours, x * scale + offset, as FANN's map
// ((x - mean) / deviation + 1) * factor + new_min with mean 1, deviation
// 1, factor = scale and new_min = offset, which our reader's scale = factor
// / deviation and offset = factor - mean * scale + new_min give back
// exactly; a side of no scaling as scale 1 and offset 0.
void AppendScaling(std::string& text, const std::string_view* keys, size_t count,
                   const std::vector<float>& scale, const std::vector<float>& offset) {
  for (int k = 0; k < 4; ++k) {
    text += keys[k];
    text += '=';
    for (size_t i = 0; i < count; ++i) {
      const double s = scale.empty() ? 1.0 : scale[i];
      const double o = offset.empty() ? 0.0 : offset[i];
      const double values[4] = {1.0, 1.0, o, s};
      AppendFannReal(text, values[k]);
      text += ' ';
    }
    text += '\n';
  }
}

// The text of a network that Unsavable passed.
std::string CheckedFannText(const FeedForwardNet& net) {
  // "(123, -1.23456789012345678901e-01) ": some 36 bytes a weight.
  constexpr size_t kBytesPerWeight = 36;
  const std::vector<uint64_t> widths = FannLayerWidths(net);
  std::string text;
  text.reserve(2048 + kBytesPerWeight * static_cast<size_t>(net.CountWeights()));
  AppendHeader(text, widths, false);
  AppendNeurons(text, widths,
                std::vector<FannLayer>(net.layers.size(),
                                       FannLayer{files::kFannSigmoid, files::kFannSteepness}));
  AppendConnections(text, net.ExportWeights().data(), widths);
  return text;
}

const files::FannActivation* FannCounterpart(Activation activation) {
  for (const files::FannActivation& a : files::kFannActivations) {
    if (a.ours == activation) return &a;
  }
  return nullptr;
}

std::string WritableNames() {
  std::string text;
  const size_t count = std::size(files::kFannActivations);
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) text += i + 1 == count ? " or " : ", ";
    text += ActivationName(files::kFannActivations[i].ours);
  }
  return text;
}

}  // namespace

std::optional<std::string> files::FannUnwritable(const Network& net) {
  for (size_t i = 0; i < net.Layers().size(); ++i) {
    const Layer& layer = net.Layers()[i];
    const std::string place = "layer " + std::to_string(i);
    const FannActivation* a = FannCounterpart(layer.activation);
    if (a == nullptr) {
      return place + " is " + ActivationName(layer.activation) +
             ", which FANN 2.2 has no activation function for: a FANN file holds " +
             WritableNames() + " layers";
    }
    if ((layer.steepness / a->factor) * a->factor != layer.steepness) {
      return "the steepness " + ShortestText(layer.steepness) + " of " + place +
             " has no exact FANN steepness, " + ShortestText(a->factor) + " times which it is";
    }
  }
  return std::nullopt;
}

std::string files::CheckedFannText(const Network& net) {
  constexpr size_t kBytesPerWeight = 36;
  std::vector<uint64_t> widths{static_cast<uint64_t>(net.InputCount())};
  std::vector<FannLayer> layers;
  for (const Layer& layer : net.Layers()) {
    widths.push_back(static_cast<uint64_t>(layer.width));
    const FannActivation* a = FannCounterpart(layer.activation);
    layers.push_back(FannLayer{a->fann, layer.steepness / a->factor});
  }
  const Scaling& s = net.GetScaling();
  const bool scaled = !s.Empty();
  std::string text;
  text.reserve(2048 + kBytesPerWeight * static_cast<size_t>(net.CountWeights()));
  AppendHeader(text, widths, scaled);
  if (scaled) {
    AppendScaling(text, kFannScaleKeys, widths.front(), s.inputScale, s.inputOffset);
    AppendScaling(text, kFannScaleKeys + 4, widths.back(), s.outputScale, s.outputOffset);
  }
  AppendNeurons(text, widths, layers);
  AppendConnections(text, net.Weights().data(), widths);
  return text;
}

std::string FannFileText(const Network& net) {
  std::optional<std::string> fault = files::Unsavable(net);
  if (!fault) fault = files::FannUnwritable(net);
  if (fault) throw std::invalid_argument("cannot write the network as a FANN file: " + *fault);
  return files::CheckedFannText(net);
}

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
