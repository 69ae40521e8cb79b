// Reading network files: every line is checked in file order as it is
// read, and the network is built only once the whole file has been read and
// its checksum matched, so that a bad file draws no weights and allocates
// no more than the lines read so far justify.
#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/files/network_format.h"
#include "model/files/number_text.h"
#include "model/files/text_source.h"
#include "model/files/data_formats.h"
#include "talvo/activation.h"
#include "talvo/files.h"
#include "talvo/network.h"
#include "talvo/number_text.h"

namespace talvo {

namespace {

using files::FloatRead;
using files::NetworkShape;
using files::NumberStatus;
using files::Counted;
using files::Quoted;

constexpr uint64_t kMaxSize = std::numeric_limits<int32_t>::max();
// The longest line but a neuron's.
constexpr size_t kShortLineLimit = 64;
// A neuron line's room per weight: the longest shortest form of a float
// takes 15 bytes; the rest leaves room for longer spellings and spaces.
constexpr size_t kLineBytesPerWeight = 32;
// The longest word of a neuron's line.
constexpr size_t kWordLimit = 256;
// The least bytes a file spends on each layer line ("layer 0" and its line
// feed), on each weight (a digit and a space or line feed), and on the
// checksum line ("checksum " and its digits).
constexpr uint64_t kLeastLayerLine = 8;
constexpr uint64_t kLeastPerWeight = 2;
constexpr uint64_t kLeastChecksumLine = 9 + files::kChecksumDigits;
// Version 2's layer line, "layer L width W activation A steepness S": the
// least it takes is "layer 0 width 1 activation tanh steepness 1" and its
// line feed; the most, with the longest names and numbers, under 128.
constexpr uint64_t kLeastLayerDescription = 44;
constexpr size_t kLayerLineLimit = 128;
// The weights held before any is read; more come as the lines do.
constexpr size_t kFirstWeights = size_t{1} << 16;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The words of a line, separated by runs of spaces and tabs.
class Words {
public:
  explicit Words(std::string_view line) : rest(line) {}

  bool Next(std::string_view& word) {
    size_t start = 0;
    while (start < rest.size() && IsBlank(rest[start])) ++start;
    size_t end = start;
    while (end < rest.size() && !IsBlank(rest[end])) ++end;
    word = rest.substr(start, end - start);
    rest.remove_prefix(end);
    return !word.empty();
  }

  size_t Count() const {
    Words copy = *this;
    size_t count = 0;
    for (std::string_view word; copy.Next(word);) ++count;
    return count;
  }

private:
  std::string_view rest;
};

// Whether `line` is exactly `word` and a count, which it stores in `count`.
bool ReadWordAndCount(std::string_view line, std::string_view word, uint64_t max, uint64_t& count) {
  Words words(line);
  std::string_view first, second, third;
  return words.Next(first) && first == word && words.Next(second) && !words.Next(third) &&
         files::ReadCount(second, max, count);
}

std::string NeuronName(int64_t layer, int64_t neuron) {
  return "neuron " + std::to_string(neuron) + " of layer " + std::to_string(layer);
}

// Weight count of a shape, or a value above kMaxSize when it has more;
// every product is checked before it is formed.
uint64_t WeightCount(const NetworkShape& s) {
  const uint64_t in = static_cast<uint64_t>(s.inputs), out = static_cast<uint64_t>(s.outputs);
  const uint64_t hidden = static_cast<uint64_t>(s.hidden), width = static_cast<uint64_t>(s.width);
  if (hidden == 0) return out * (in + 1);
  const uint64_t perMiddle = width * (width + 1);
  if (perMiddle != 0 && hidden - 1 > kMaxSize / perMiddle) return kMaxSize + 1;
  return width * (in + 1) + (hidden - 1) * perMiddle + out * (width + 1);
}

// What a file of either version holds, read and checked but not yet made
// into a network: the layers as a talvo::Network has them (version 1's
// logistic at steepness 1) and the line that described each, for the
// messages of the readers that take only some networks.
struct Contents {
  uint64_t version = files::kNetworkFormatVersion;
  NetworkShape shape{};  // version 1's four sizes
  int32_t inputs = 0;
  std::vector<Layer> layers;  // version 2's
  std::vector<int64_t> layerLines;
  Scaling scaling;
  int64_t scalingLines[2] = {0, 0};
  std::vector<float> weights;
};

// The lines of version 1's sizes, which nothing may come between.
constexpr int64_t kOutputsLine = 3;
constexpr int64_t kWidthLine = 5;

// A line of numbers read word by word, a neuron's weights or one side's
// scales or offsets, and its names for messages, made only when one is
// needed: `noun` names each value ("weight"), Owner() whose they are
// ("neuron 0 of layer 1", "the outputs"), Line() the line ("neuron 0 of
// layer 1", "the scales of the outputs").
struct ValueLine {
  const char* noun;
  int64_t layer;   // a neuron's layer, or -1 for a scaling line
  int32_t neuron;  // or the scaling's side: 0 inputs, 1 outputs

  static ValueLine Weights(int64_t layer, int32_t neuron) { return {"weight", layer, neuron}; }
  static ValueLine Scaling(const char* noun, int side) { return {noun, -1, side}; }

  std::string Owner() const {
    if (layer >= 0) return NeuronName(layer, neuron);
    return neuron == 0 ? "the inputs" : "the outputs";
  }
  std::string Line() const {
    return layer >= 0 ? Owner() : "the " + std::string(noun) + "s of " + Owner();
  }
};

std::string ActivationNamesText() {
  std::string text;
  const ActivationList all = Activations();
  for (const ActivationInfo* a = all.begin(); a != all.end(); ++a) {
    if (a != all.begin()) text += a + 1 == all.end() ? " or " : ", ";
    text += a->name;
  }
  return text;
}

class NetworkReader {
public:
  explicit NetworkReader(files::TextSource& source)
      : source(source), lines(source), name(source.name()) {}

  Contents Read() {
    c.version = ReadFormatLine();
    if (c.version == files::kNetworkFormatVersion) {
      c.shape = ReadShape();
      c.weights = ReadLayers(static_cast<int64_t>(c.shape.hidden) + 1,
                             [&](int64_t i) { return files::LayerShapeOf(c.shape, i); });
    } else {
      ReadLayered();
      c.weights = ReadLayers(static_cast<int64_t>(c.layers.size()), [&](int64_t i) {
        return files::LayerShape{c.layers[static_cast<size_t>(i)].width, InputsOf(i)};
      });
    }
    ReadChecksum();
    return std::move(c);
  }

private:
  [[noreturn]] void Fail(int64_t at, const std::string& message) const {
    throw FileError(name, at, message);
  }

  int32_t InputsOf(int64_t layer) const {
    return layer == 0 ? c.inputs : c.layers[static_cast<size_t>(layer) - 1].width;
  }

  // The next line without its line end, after checking that it is there,
  // that it is at most `limit` bytes long and that it holds no control
  // character. `expected` names what the line should hold, for messages.
  template <class Expected>
  std::string_view NextLine(size_t limit, const Expected& expected) {
    std::string_view content;
    const files::LineReader::Status status = lines.Next(limit, content);
    line = lines.number();
    if (status == files::LineReader::Status::kEnd) {
      Fail(line + 1, "unexpected end of file, expected " + expected());
    }
    if (status == files::LineReader::Status::kTooLong) {
      Fail(line,
           "line too long: at most " + std::to_string(limit) + " bytes expected for " + expected());
    }
    CheckBytes(content);
    hash.Add(content);
    hash.Add("\n");
    return content;
  }

  void CheckBytes(std::string_view content) const {
    for (unsigned char ch : content) {
      if (ch >= 0x20 && ch != 0x7f) continue;
      if (ch == '\t') continue;
      if (ch == 0) Fail(line, "unexpected NUL byte");
      Fail(line, "unexpected control character " + Quoted(std::string(1, static_cast<char>(ch))));
    }
  }

  static std::string FormatLine(uint64_t version) {
    return "\"" + std::string(files::kNetworkFormatName) + " " + std::to_string(version) + "\"";
  }

  uint64_t ReadFormatLine() {
    const std::string expected = FormatLine(files::kNetworkFormatVersion);
    // Any other file is told apart before its bytes are looked at.
    const std::string_view format = files::kNetworkFormatName;
    if (source.Peek(format.size()).substr(0, format.size()) != format) {
      Fail(1, "not a talvo network file: expected " + expected + " on the first line");
    }
    const std::string_view first = NextLine(kShortLineLimit, [&] { return expected; });
    uint64_t version = 0;
    if (ReadWordAndCount(first, format, std::numeric_limits<uint64_t>::max(), version)) {
      if (version == files::kNetworkFormatVersion || version == files::kLayeredFormatVersion) {
        return version;
      }
      Fail(line, "unsupported version " + std::to_string(version) + ", expected " + expected +
                     " or " + FormatLine(files::kLayeredFormatVersion));
    }
    Fail(line, "expected " + expected + ", found " + Quoted(first));
  }

  int32_t ReadSize(std::string_view word) {
    const std::string expected = "\"" + std::string(word) + "\" and a count";
    const std::string_view text = NextLine(kShortLineLimit, [&] { return expected; });
    Words words(text);
    std::string_view first, second, third;
    if (!words.Next(first) || first != word || !words.Next(second) || words.Next(third)) {
      Fail(line, "expected " + expected + ", found " + Quoted(text));
    }
    uint64_t value = 0;
    if (!files::ReadCount(second, kMaxSize, value)) {
      Fail(line, std::string(word) + " must be a whole number from 0 to " +
                     std::to_string(kMaxSize) + ", found " + Quoted(second));
    }
    return static_cast<int32_t>(value);
  }

  // The four sizes, checked as FeedForwardNet checks them and against the
  // bytes left in the file.
  NetworkShape ReadShape() {
    NetworkShape shape;
    shape.inputs = ReadSize(files::kSizeNames[0]);
    shape.outputs = ReadSize(files::kSizeNames[1]);
    shape.hidden = ReadSize(files::kSizeNames[2]);
    if (static_cast<uint64_t>(shape.hidden) == kMaxSize) {
      Fail(line, "hidden-layers must be at most " + std::to_string(kMaxSize - 1));
    }
    shape.width = ReadSize(files::kSizeNames[3]);
    const uint64_t weights = WeightCount(shape);
    if (weights > kMaxSize) {
      Fail(line, "the sizes make more weights than the " + std::to_string(kMaxSize) +
                     " a network can hold");
    }
    CheckRoomFor(static_cast<uint64_t>(shape.hidden) + 1, weights, 0);
    return shape;
  }

  // ---- Version 2's layers and scaling ---------------------------------------

  void ReadLayered() {
    c.inputs = ReadSize(files::kInputsWord);
    const int32_t count = ReadSize(files::kLayersWord);
    if (count == 0) Fail(line, "layers must be at least 1: a network has an output layer");
    const std::optional<uint64_t> left = source.KnownLeft();
    const uint64_t layers = static_cast<uint64_t>(count);
    if (left && *left / (kLeastLayerDescription + kLeastLayerLine) < layers) {
      Fail(line, "the file says " + Counted(layers, "layer") + ", more than the " +
                     Counted(*left, "byte") + " left in the file can hold");
    }
    uint64_t weights = 0;
    for (int32_t i = 0; i < count; ++i) {
      c.layers.push_back(ReadLayerDescription(i, i + 1 == count));
      c.layerLines.push_back(line);
      weights += static_cast<uint64_t>(c.layers.back().width) *
                 (static_cast<uint64_t>(InputsOf(i)) + 1);
      if (weights > kMaxSize) {
        Fail(line, "the layers make more weights than the " + std::to_string(kMaxSize) +
                       " a network can hold");
      }
    }
    CheckRoomFor(layers, weights, 0);
    ReadScaling(0, c.inputs, c.scaling.inputScale, c.scaling.inputOffset);
    ReadScaling(1, c.layers.back().width, c.scaling.outputScale, c.scaling.outputOffset);
  }

  // "layer L width W activation NAME steepness S".
  Layer ReadLayerDescription(int32_t index, bool output) {
    const std::string expected = "\"layer " + std::to_string(index) +
                                 " width W activation A steepness S\"";
    const std::string_view text = NextLine(kLayerLineLimit, [&] { return expected; });
    Words words(text);
    std::string_view w[9];
    size_t n = 0;
    while (n < 9 && words.Next(w[n])) ++n;
    uint64_t number = 0;
    if (n != 8 || w[0] != files::kLayerWord || !files::ReadCount(w[1], kMaxSize, number) ||
        number != static_cast<uint64_t>(index) || w[2] != files::kWidthWord ||
        w[4] != files::kActivationWord || w[6] != files::kSteepnessWord) {
      Fail(line, "expected " + expected + ", found " + Quoted(text));
    }
    const std::string layer = "layer " + std::to_string(index);
    Layer result;
    uint64_t width = 0;
    if (!files::ReadCount(w[3], kMaxSize, width) || width == 0) {
      Fail(line, "the width of " + layer + " must be a whole number from 1 to " +
                     std::to_string(kMaxSize) + ", found " + Quoted(w[3]));
    }
    result.width = static_cast<int32_t>(width);
    const std::optional<Activation> activation = ActivationNamed(w[5]);
    if (!activation) {
      Fail(line, layer + " has activation " + Quoted(w[5]) + ", expected " +
                     ActivationNamesText());
    }
    if (!output && !AllowedInHiddenLayer(*activation)) {
      Fail(line, layer + " is a hidden layer and " + std::string(ActivationName(*activation)) +
                     " is for the output layer only");
    }
    result.activation = *activation;
    const char* end = w[7].data() + w[7].size();
    const FloatRead read = files::ReadFloat(w[7].data(), end);
    if (read.status != NumberStatus::kOk || read.end != end) {
      Fail(line, files::NumberFault(read, w[7], "the steepness of " + layer));
    }
    result.steepness = read.value;
    return result;
  }

  // "input-scaling none", or "input-scaling affine" and then a line of
  // `count` scales and a line of `count` offsets; the same for outputs.
  void ReadScaling(int side, int32_t count, std::vector<float>& scale,
                   std::vector<float>& offset) {
    const std::string_view word = files::kScalingWords[side];
    const std::string expected = "\"" + std::string(word) + " " +
                                 std::string(files::kNoScaling) + "\" or \"" + std::string(word) +
                                 " " + std::string(files::kAffineScaling) + "\"";
    const std::string_view text = NextLine(kShortLineLimit, [&] { return expected; });
    c.scalingLines[side] = line;
    Words words(text);
    std::string_view first, second, third;
    if (!words.Next(first) || first != word || !words.Next(second) || words.Next(third) ||
        (second != files::kNoScaling && second != files::kAffineScaling)) {
      Fail(line, "expected " + expected + ", found " + Quoted(text));
    }
    if (second == files::kNoScaling) return;
    const ValueLine scales = ValueLine::Scaling("scale", side);
    CheckRoomFor(0, 0, 2 * static_cast<uint64_t>(count));
    ReadValues(static_cast<size_t>(count), scales, scale);
    for (size_t k = 0; k < scale.size(); ++k) {
      if (scale[k] == 0.0f) {
        Fail(line, "scale " + std::to_string(k) + " of " + scales.Owner() +
                       " is 0: a scale must not be");
      }
    }
    ReadValues(static_cast<size_t>(count), ValueLine::Scaling("offset", side), offset);
  }

  // Refuses what the bytes left, when they are known in advance, cannot
  // hold: `layers` layer lines, `weights` weights or `values` other
  // numbers, and the checksum; a stream is held to them line by line.
  void CheckRoomFor(uint64_t layers, uint64_t weights, uint64_t values) const {
    const std::optional<uint64_t> left = source.KnownLeft();
    const uint64_t least = kLeastLayerLine * layers + kLeastPerWeight * (weights + values) +
                           kLeastChecksumLine;
    if (!left || *left >= least) return;
    if (values > 0) {
      Fail(line, "the scaling calls for " + Counted(values, "value") + ", more than the " +
                     Counted(*left, "byte") + " left in the file can hold");
    }
    Fail(line, "the sizes call for " + Counted(weights, "weight") + " in " +
                   Counted(layers, "layer") + ", more than the " + Counted(*left, "byte") +
                   " left in the file can hold");
  }

  // ---- The weights ----------------------------------------------------------

  // The weights grow with the lines read, never ahead of them by more
  // than kFirstWeights. `shapeOf(i)` is layer i's shape.
  template <class ShapeOf>
  std::vector<float> ReadLayers(int64_t count, const ShapeOf& shapeOf) {
    std::vector<float> weights;
    weights.reserve(kFirstWeights);
    for (int64_t i = 0; i < count; ++i) {
      ReadLayerLine(i);
      const files::LayerShape layer = shapeOf(i);
      for (int32_t n = 0; n < layer.neurons; ++n) {
        ReadValues(static_cast<size_t>(layer.inputs) + 1, ValueLine::Weights(i, n), weights);
      }
    }
    weights.shrink_to_fit();
    return weights;
  }

  void ReadLayerLine(int64_t index) {
    const std::string expected = "\"layer " + std::to_string(index) + "\"";
    const std::string_view text = NextLine(kShortLineLimit, [&] { return expected; });
    uint64_t value = 0;
    if (!ReadWordAndCount(text, files::kLayerWord, kMaxSize, value) ||
        value != static_cast<uint64_t>(index)) {
      Fail(line, "expected " + expected + ", found " + Quoted(text));
    }
  }

  // A line of `count` numbers, read word by word from the source and never
  // held whole, as a neuron may read millions of inputs; its values
  // appended as they are read. Its faults rank as a held line's would: its
  // length and its bytes first (and a word too long for any number), then
  // its count of values, then the first value that is not one, kept until
  // the line's end.
  void ReadValues(size_t count, const ValueLine& what, std::vector<float>& out) {
    line = lines.number() + 1;
    if (source.Peek(1).empty()) Fail(line, "unexpected end of file, expected " + what.Line());
    const size_t limit = kLineBytesPerWeight * count;
    size_t used = 0;
    size_t found = 0;
    std::optional<std::string> badValue;
    for (std::string_view word; NextWord(limit, used, what, word); ++found) {
      if (found >= count || badValue) continue;
      const char* end = word.data() + word.size();
      const FloatRead read = files::ReadFloat(word.data(), end);
      if (read.status != NumberStatus::kOk || read.end != end) {
        const std::string value = std::string(what.noun) + " " + std::to_string(found) + " of " +
                                  what.Owner();
        badValue = files::NumberFault(read, word, value);
      }
      out.push_back(read.value);
    }
    lines.EndLine();
    hash.Add("\n");
    if (found != count) {
      Fail(line, "expected " + Counted(count, what.noun) + " for " + what.Owner() + ", found " +
                     std::to_string(found));
    }
    if (badValue) Fail(line, *badValue);
  }

  // The next word of a value line, valid until the next call; false at the
  // line's end. What it passes over, blanks and the word, is checked,
  // counted against the line's `limit` in `used` and hashed.
  bool NextWord(size_t limit, size_t& used, const ValueLine& what, std::string_view& word) {
    for (;;) {
      const std::string_view held = source.Buffered();
      size_t blanks = 0;
      while (blanks < held.size() && IsBlank(held[blanks])) ++blanks;
      PassOver(held.substr(0, blanks), limit, used, what);
      if (blanks < held.size() || !source.Fill()) break;
    }
    const std::string_view held = source.Peek(kWordLimit + 1);
    size_t n = 0;
    while (n < held.size() && n <= kWordLimit && !IsBlank(held[n]) && held[n] != '\n' &&
           held[n] != '\r') {
      ++n;
    }
    word = held.substr(0, n);
    CheckBytes(word);
    if (n > kWordLimit) {
      Fail(line, "a word longer than the " + std::to_string(kWordLimit) + " bytes a " +
                     what.noun + " may take: " + Quoted(word));
    }
    PassOver(word, limit, used, what);
    return n > 0;
  }

  void PassOver(std::string_view bytes, size_t limit, size_t& used, const ValueLine& what) {
    used += bytes.size();
    if (used > limit) {
      Fail(line, "line too long: at most " + std::to_string(limit) + " bytes expected for " +
                     what.Line());
    }
    hash.Add(bytes);
    source.Skip(bytes.size());
  }

  void ReadChecksum() {
    const uint64_t computed = hash.value();
    const std::string expected = "\"checksum\" and 16 hex digits";
    const std::string_view text = NextLine(kShortLineLimit, [&] { return expected; });
    uint64_t stated = 0;
    if (!ReadChecksumLine(text, stated)) {
      Fail(line, "expected " + expected + ", found " + Quoted(text));
    }
    if (stated != computed) {
      Fail(line, "checksum mismatch: the file says " + files::ChecksumHex(stated) +
                     ", its contents give " + files::ChecksumHex(computed));
    }
    if (!lines.SkipBlankLines()) Fail(lines.number(), "unexpected text after the checksum");
  }

  static bool ReadChecksumLine(std::string_view text, uint64_t& value) {
    Words words(text);
    std::string_view first, digits, third;
    if (!words.Next(first) || first != files::kChecksumWord || !words.Next(digits) ||
        words.Next(third) || digits.size() != files::kChecksumDigits) {
      return false;
    }
    const char* end = digits.data() + digits.size();
    const std::from_chars_result r = std::from_chars(digits.data(), end, value, 16);
    return r.ec == std::errc() && r.ptr == end;
  }

  files::TextSource& source;
  files::LineReader lines;
  const std::string& name;
  int64_t line = 0;
  files::Fnv1a64 hash;
  Contents c;
};

// Why a version 2 file's network is not of FeedForwardNet's form, at the
// line that shows it, or nothing.
void RequireFeedForwardForm(const Contents& c, const std::string& name) {
  const std::string why =
      ": only a network of logistic layers at steepness 1, its hidden layers of one width and "
      "no scaling reads as a FeedForwardNet";
  for (size_t i = 0; i < c.layers.size(); ++i) {
    const Layer& layer = c.layers[i];
    const std::string place = "layer " + std::to_string(i);
    if (layer.activation != Activation::kLogistic || layer.steepness != 1.0f) {
      throw FileError(name, c.layerLines[i],
                      place + " is " + ActivationName(layer.activation) + " at steepness " +
                          ShortestText(layer.steepness) + why);
    }
    if (i > 0 && i + 1 < c.layers.size() && layer.width != c.layers[0].width) {
      throw FileError(name, c.layerLines[i],
                      place + " has width " + std::to_string(layer.width) + " and layer 0 " +
                          std::to_string(c.layers[0].width) + why);
    }
  }
  if (!c.scaling.inputScale.empty() || !c.scaling.outputScale.empty()) {
    const int side = c.scaling.inputScale.empty() ? 1 : 0;
    throw FileError(name, c.scalingLines[side],
                    std::string("the file scales its ") + (side == 0 ? "inputs" : "outputs") + why);
  }
}

FeedForwardNet FeedForwardOf(Contents c, const std::string& name) {
  if (c.version == files::kLayeredFormatVersion) {
    RequireFeedForwardForm(c, name);
    const int32_t hidden = static_cast<int32_t>(c.layers.size()) - 1;
    c.shape = {c.inputs, c.layers.back().width, hidden, hidden > 0 ? c.layers[0].width : 0};
  }
  FeedForwardNet net(c.shape.inputs, c.shape.outputs, c.shape.hidden, c.shape.width);
  net.ImportWeights(c.weights);
  return net;
}

// Version 1's layers as a talvo::Network holds them, which has no layer of
// no neurons.
void LayersOfShape(Contents& c, const std::string& name) {
  const NetworkShape& s = c.shape;
  if (s.outputs == 0) {
    throw FileError(name, kOutputsLine, "a network of no outputs has no layered form");
  }
  if (s.hidden > 0 && s.width == 0) {
    throw FileError(name, kWidthLine, "hidden layers of no neurons have no layered form");
  }
  c.inputs = s.inputs;
  c.layers.assign(static_cast<size_t>(s.hidden), Layer{s.width, Activation::kLogistic, 1.0f});
  c.layers.push_back(Layer{s.outputs, Activation::kLogistic, 1.0f});
}

Network LayeredOf(Contents c, const std::string& name) {
  if (c.version == files::kNetworkFormatVersion) LayersOfShape(c, name);
  try {
    Network net(c.inputs, std::move(c.layers));
    net.ImportWeights(c.weights);
    net.SetScaling(std::move(c.scaling));
    return net;
  } catch (const std::invalid_argument& e) {
    // Every check is made while reading; this is the last line of defence.
    throw FileError(name, 0, e.what());
  }
}

}  // namespace

FeedForwardNet files::ReadNetwork(TextSource& source) {
  return FeedForwardOf(NetworkReader(source).Read(), source.name());
}

Network files::ReadLayeredNetwork(TextSource& source) {
  return LayeredOf(NetworkReader(source).Read(), source.name());
}

FeedForwardNet ParseNetwork(std::string_view text, const std::string& name) {
  files::TextSource source(text, name);
  return files::ReadNetwork(source);
}

}  // namespace talvo
