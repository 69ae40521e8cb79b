#ifndef TALVO_MODEL_FILES_NETWORK_FORMAT_H
#define TALVO_MODEL_FILES_NETWORK_FORMAT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "talvo/feed_forward_net.h"
#include "talvo/network.h"

// What the writer and the reader of network files share; README.md in this
// folder describes the format.
namespace talvo::files {

class TextSource;

inline constexpr std::string_view kNetworkFormatName = "talvo-network";
inline constexpr uint64_t kNetworkFormatVersion = 1;
// The layered form: any widths, activations, steepness and scaling.
inline constexpr uint64_t kLayeredFormatVersion = 2;
// The size lines, in order: inputs, outputs, hidden layers, hidden width.
inline constexpr std::string_view kSizeNames[4] = {"inputs", "outputs", "hidden-layers",
                                                   "hidden-width"};
inline constexpr std::string_view kLayerWord = "layer";
// Version 2's lines before the weights: "inputs N", "layers N", then for
// each layer "layer L width W activation NAME steepness S", then
// "input-scaling none|affine" and "output-scaling none|affine", each
// affine one followed by a line of scales and a line of offsets.
inline constexpr std::string_view kInputsWord = "inputs";
inline constexpr std::string_view kLayersWord = "layers";
inline constexpr std::string_view kWidthWord = "width";
inline constexpr std::string_view kActivationWord = "activation";
inline constexpr std::string_view kSteepnessWord = "steepness";
inline constexpr std::string_view kScalingWords[2] = {"input-scaling", "output-scaling"};
inline constexpr std::string_view kNoScaling = "none";
inline constexpr std::string_view kAffineScaling = "affine";
inline constexpr std::string_view kChecksumWord = "checksum";
inline constexpr int kChecksumDigits = 16;

// FNV-1a, 64 bits, over the bytes added so far.
class Fnv1a64 {
public:
  void Add(std::string_view bytes) {
    for (unsigned char byte : bytes) {
      state = (state ^ byte) * 0x100000001b3u;
    }
  }
  uint64_t value() const { return state; }

private:
  uint64_t state = 0xcbf29ce484222325u;
};

// `value` as the checksum line writes it: 16 lower-case hex digits.
inline std::string ChecksumHex(uint64_t value) {
  std::string digits(kChecksumDigits, '0');
  for (size_t i = digits.size(); i-- > 0; value >>= 4) {
    digits[i] = "0123456789abcdef"[value & 15];
  }
  return digits;
}

// Ends `text`, a network file's every line before its checksum, with the
// checksum line of all of it.
inline void AppendChecksumLine(std::string& text) {
  Fnv1a64 hash;
  hash.Add(text);
  text += kChecksumWord;
  text += ' ';
  text += ChecksumHex(hash.value());
  text += '\n';
}

// The files read and write the four sizes as the model's NetworkShape.
using talvo::NetworkShape;

// The neuron count and per-neuron input count of layer `index` (0 ..
// shape.hidden) of a network of `shape`, as FeedForwardNet builds it.
struct LayerShape {
  int32_t neurons;
  int32_t inputs;
};

inline LayerShape LayerShapeOf(const NetworkShape& shape, int64_t index) {
  const int32_t inputs = index == 0 ? shape.inputs : shape.width;
  const int32_t neurons = index == shape.hidden ? shape.outputs : shape.width;
  return {neurons, inputs};
}

// Why `net` can be written in no network file, ours or FANN's, or nullopt:
// layers that do not match the four sizes (the fields are public, so
// anything may have been written into them), or a weight that is infinite
// or NaN.
std::optional<std::string> Unsavable(const FeedForwardNet& net);
// Why `net` can be written in no network file: a weight or a scaling
// value that is infinite or NaN; or nullopt.
std::optional<std::string> Unsavable(const Network& net);

// The network that `source` holds, as ParseNetwork reads a text: a
// version 1 file, or a version 2 file of FeedForwardNet's form.
FeedForwardNet ReadNetwork(TextSource& source);

// The network that `source` holds, a file of either version.
Network ReadLayeredNetwork(TextSource& source);

}  // namespace talvo::files

#endif
