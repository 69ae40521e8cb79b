// talvo::Network in files: writing version 2, reading either version and
// FANN's, and saving.
#include "talvo/network_files.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/files/fann_network_format.h"
#include "model/files/file_io.h"
#include "model/files/network_format.h"
#include "model/files/number_text.h"
#include "model/files/text_source.h"

namespace talvo {

namespace {

using files::AppendCount;
using files::AppendFloat;

std::string NeuronName(size_t layer, size_t neuron) {
  return "neuron " + std::to_string(neuron) + " of layer " + std::to_string(layer);
}

// Only the first non-finite value is reported. For example, values {1, NaN} with "scale" and "the
// inputs" give "scale 1 of the inputs is not finite".
std::optional<std::string> NonFiniteScaling(const std::vector<float>& values, const char* noun,
                                            const char* owner) {
  for (size_t k = 0; k < values.size(); ++k) {
    if (!std::isfinite(values[k])) {
      return std::string(noun) + " " + std::to_string(k) + " of " + owner + " is not finite";
    }
  }
  return std::nullopt;
}

void AppendWords(std::string& text, std::string_view first, std::string_view second) {
  text += first;
  text += ' ';
  text += second;
  text += '\n';
}

void AppendWordAndCount(std::string& text, std::string_view word, uint64_t count) {
  text += word;
  text += ' ';
  AppendCount(text, count);
  text += '\n';
}

void AppendValues(std::string& text, const float* values, size_t count) {
  for (size_t k = 0; k < count; ++k) {
    if (k > 0) text += ' ';
    AppendFloat(text, values[k]);
  }
  text += '\n';
}

void AppendLayer(std::string& text, size_t index, const Layer& layer) {
  text += files::kLayerWord;
  text += ' ';
  AppendCount(text, index);
  text += ' ';
  text += files::kWidthWord;
  text += ' ';
  AppendCount(text, static_cast<uint64_t>(layer.width));
  text += ' ';
  text += files::kActivationWord;
  text += ' ';
  text += ActivationName(layer.activation);
  text += ' ';
  text += files::kSteepnessWord;
  text += ' ';
  AppendFloat(text, layer.steepness);
  text += '\n';
}

void AppendScaling(std::string& text, int side, const std::vector<float>& scale,
                   const std::vector<float>& offset) {
  // An empty scale vector means that side is unscaled, written as "none" with no value lines.
  // Otherwise a line of scales and a line of offsets follow, and the reader expects each line to
  // hold the input count or the output layer's width.
  if (scale.empty()) {
    AppendWords(text, files::kScalingWords[side], files::kNoScaling);
    return;
  }
  AppendWords(text, files::kScalingWords[side], files::kAffineScaling);
  AppendValues(text, scale.data(), scale.size());
  AppendValues(text, offset.data(), offset.size());
}

// The text of a network that files::Unsavable passed.
std::string CheckedText(const Network& net) {
  constexpr size_t kBytesPerWeight = 12;
  std::string text;
  // The 256-byte allowance is larger than version 1's 128 because it also has to cover the layer
  // description lines and the scaling lines.
  text.reserve(256 + kBytesPerWeight * static_cast<size_t>(net.CountWeights()));
  AppendWordAndCount(text, files::kNetworkFormatName, files::kLayeredFormatVersion);
  AppendWordAndCount(text, files::kInputsWord, static_cast<uint64_t>(net.InputCount()));
  AppendWordAndCount(text, files::kLayersWord, net.Layers().size());
  for (size_t i = 0; i < net.Layers().size(); ++i) AppendLayer(text, i, net.Layers()[i]);
  const Scaling& s = net.GetScaling();
  AppendScaling(text, 0, s.inputScale, s.inputOffset);
  AppendScaling(text, 1, s.outputScale, s.outputOffset);
  // The weights form one flat array, ordered layer by layer and then neuron by neuron, and each
  // neuron takes InputsOf(i) + 1 values. For example, with 3 inputs and layer 0 of width 2, the
  // first two lines hold 4 values each, and layer 1 starts at weights[8].
  const float* weights = net.Weights().data();
  for (size_t i = 0; i < net.Layers().size(); ++i) {
    AppendWordAndCount(text, files::kLayerWord, i);
    const size_t perNeuron = static_cast<size_t>(net.InputsOf(static_cast<int32_t>(i))) + 1;
    for (int32_t n = 0; n < net.Layers()[i].width; ++n, weights += perNeuron) {
      AppendValues(text, weights, perNeuron);
    }
  }
  // The checksum must come after every other line, because it hashes exactly the text written
  // before it.
  files::AppendChecksumLine(text);
  return text;
}

}  // namespace

std::optional<std::string> files::Unsavable(const Network& net) {
  // The flat weights are walked in the same order CheckedText writes them, so the layer, neuron
  // and weight numbers in a message match the lines of the file.
  const float* weights = net.Weights().data();
  for (size_t i = 0; i < net.Layers().size(); ++i) {
    const size_t perNeuron = static_cast<size_t>(net.InputsOf(static_cast<int32_t>(i))) + 1;
    for (size_t n = 0; n < static_cast<size_t>(net.Layers()[i].width); ++n) {
      for (size_t k = 0; k < perNeuron; ++k, ++weights) {
        if (!std::isfinite(*weights)) {
          return "weight " + std::to_string(k) + " of " + NeuronName(i, n) + " is not finite";
        }
      }
    }
  }
  const Scaling& s = net.GetScaling();
  if (auto fault = NonFiniteScaling(s.inputScale, "scale", "the inputs")) return fault;
  if (auto fault = NonFiniteScaling(s.inputOffset, "offset", "the inputs")) return fault;
  if (auto fault = NonFiniteScaling(s.outputScale, "scale", "the outputs")) return fault;
  // The scaling vectors are checked in order: input scales, input offsets, output scales, then
  // output offsets. The last check's result is returned as it stands, which is nullopt when every
  // value is finite.
  return NonFiniteScaling(s.outputOffset, "offset", "the outputs");
}

std::string NetworkFileText(const Network& net) {
  if (std::optional<std::string> fault = files::Unsavable(net)) {
    throw std::invalid_argument("cannot write the network: " + *fault);
  }
  return CheckedText(net);
}

void SaveNetworkFile(const Network& net, const std::string& path, NetworkFormat format) {
  const bool fann = format == NetworkFormat::kFann;
  std::optional<std::string> fault = files::Unsavable(net);
  // FANN's own limits are checked only for a FANN save, and only after the checks shared by both
  // formats pass. Either fault throws before any file is touched.
  if (!fault && fann) fault = files::FannUnwritable(net);
  if (fault) throw FileError(path, 0, "cannot save the network: " + *fault);
  files::ReplaceFile(path, fann ? files::CheckedFannText(net) : CheckedText(net));
}

talvo::ReadNetwork files::ReadAnyLayeredNetwork(TextSource& source) {
  // This peeks enough bytes to compare against the longer of the two format prefixes. Because the
  // format is chosen from peeked bytes, the chosen reader still starts at the first line.
  const size_t longest = std::max(kNetworkFormatName.size(), kFannFormatPrefix.size());
  const NetworkFormat format = NetworkFormatOf(source.Peek(longest), source.name());
  // The network is returned together with the format it was read in, which lets a caller save it
  // back the same way.
  if (format == NetworkFormat::kFann) return {ReadFannLayeredNetwork(source), format};
  return {ReadLayeredNetwork(source), format};
}

ReadNetwork NetworkFromText(std::string_view text, const std::string& name) {
  // The name only labels the text in FileError messages, since no file is opened here.
  files::TextSource source(text, name);
  return files::ReadAnyLayeredNetwork(source);
}

ReadNetwork NetworkFromFile(const std::string& path) {
  files::TextSource source = files::TextSource::OpenFile(path);
  return files::ReadAnyLayeredNetwork(source);
}

}  // namespace talvo
