// Reading network files: every line is checked in file order as it is
// read, and the network is built only once the whole file has been read and
// its checksum matched, so that a bad file draws no weights and allocates
// no more than the lines read so far justify.
#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "model/files/network_format.h"
#include "model/files/number_text.h"
#include "model/files/text_source.h"
#include "talvo/files.h"

namespace talvo {

namespace {

using files::FloatRead;
using files::NetworkShape;
using files::NumberStatus;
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

std::string Counted(uint64_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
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

class NetworkReader {
public:
  explicit NetworkReader(files::TextSource& source)
      : source(source), lines(source), name(source.name()) {}

  FeedForwardNet Read() {
    ReadFormatLine();
    const NetworkShape shape = ReadShape();
    const std::vector<float> weights = ReadLayers(shape);
    ReadChecksum();
    FeedForwardNet net(shape.inputs, shape.outputs, shape.hidden, shape.width);
    net.ImportWeights(weights);
    return net;
  }

private:
  [[noreturn]] void Fail(int64_t at, const std::string& message) const {
    throw FileError(name, at, message);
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
    for (unsigned char c : content) {
      if (c >= 0x20 && c != 0x7f) continue;
      if (c == '\t') continue;
      if (c == 0) Fail(line, "unexpected NUL byte");
      Fail(line, "unexpected control character " + Quoted(std::string(1, static_cast<char>(c))));
    }
  }

  void ReadFormatLine() {
    const std::string expected = "\"" + std::string(files::kNetworkFormatName) + " " +
                                 std::to_string(files::kNetworkFormatVersion) + "\"";
    // Any other file is told apart before its bytes are looked at.
    const std::string_view format = files::kNetworkFormatName;
    if (source.Peek(format.size()).substr(0, format.size()) != format) {
      Fail(1, "not a talvo network file: expected " + expected + " on the first line");
    }
    const std::string_view first = NextLine(kShortLineLimit, [&] { return expected; });
    uint64_t version = 0;
    if (ReadWordAndCount(first, format, std::numeric_limits<uint64_t>::max(), version)) {
      if (version == files::kNetworkFormatVersion) return;
      Fail(line, "unsupported version " + std::to_string(version) + ", expected " + expected);
    }
    Fail(line, "expected " + expected + ", found " + Quoted(first));
  }

  int32_t ReadSize(int index) {
    const std::string_view word = files::kSizeNames[index];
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
    shape.inputs = ReadSize(0);
    shape.outputs = ReadSize(1);
    shape.hidden = ReadSize(2);
    if (static_cast<uint64_t>(shape.hidden) == kMaxSize) {
      Fail(line, "hidden-layers must be at most " + std::to_string(kMaxSize - 1));
    }
    shape.width = ReadSize(3);
    const uint64_t weights = WeightCount(shape);
    if (weights > kMaxSize) {
      Fail(line, "the sizes make more weights than the " + std::to_string(kMaxSize) +
                     " a network can hold");
    }
    CheckRoomFor(shape, weights);
    return shape;
  }

  // Refuses sizes that the bytes left, when they are known in advance,
  // cannot hold; a stream is held to them line by line instead.
  void CheckRoomFor(const NetworkShape& shape, uint64_t weights) const {
    const std::optional<uint64_t> left = source.KnownLeft();
    const uint64_t layers = static_cast<uint64_t>(shape.hidden) + 1;
    const uint64_t least =
        kLeastLayerLine * layers + kLeastPerWeight * weights + kLeastChecksumLine;
    if (left && *left < least) {
      Fail(line, "the sizes call for " + Counted(weights, "weight") + " in " +
                     Counted(layers, "layer") + ", more than the " + Counted(*left, "byte") +
                     " left in the file can hold");
    }
  }

  // The weights grow with the lines read, never ahead of them by more
  // than kFirstWeights.
  std::vector<float> ReadLayers(const NetworkShape& shape) {
    std::vector<float> weights;
    weights.reserve(std::min(static_cast<size_t>(WeightCount(shape)), kFirstWeights));
    for (int64_t i = 0; i <= shape.hidden; ++i) {
      ReadLayerLine(i);
      const files::LayerShape layer = files::LayerShapeOf(shape, i);
      for (int32_t n = 0; n < layer.neurons; ++n) ReadNeuron(i, n, layer.inputs + 1, weights);
    }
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

  // A neuron's line, read word by word from the source and never held
  // whole, as a neuron may read millions of inputs; its weights appended
  // as they are read. Its faults rank as a held line's would: its length
  // and its bytes first (and a word too long for any weight), then its
  // count of weights, then the first weight that is not one, kept until
  // the line's end.
  void ReadNeuron(int64_t layer, int32_t neuron, int32_t weightCount, std::vector<float>& out) {
    const auto name = [&] { return NeuronName(layer, neuron); };
    line = lines.number() + 1;
    if (source.Peek(1).empty()) Fail(line, "unexpected end of file, expected " + name());
    const size_t count = static_cast<size_t>(weightCount);
    const size_t limit = kLineBytesPerWeight * count;
    size_t used = 0;
    size_t found = 0;
    std::optional<std::string> badWeight;
    for (std::string_view word; NextWord(limit, used, name, word); ++found) {
      if (found >= count || badWeight) continue;
      const char* end = word.data() + word.size();
      const FloatRead read = files::ReadFloat(word.data(), end);
      if (read.status != NumberStatus::kOk || read.end != end) {
        const std::string weight = "weight " + std::to_string(found) + " of " + name();
        badWeight = files::NumberFault(read, word, weight);
      }
      out.push_back(read.value);
    }
    lines.EndLine();
    hash.Add("\n");
    if (found != count) {
      Fail(line, "expected " + Counted(count, "weight") + " for " + name() + ", found " +
                     std::to_string(found));
    }
    if (badWeight) Fail(line, *badWeight);
  }

  // The next word of a neuron's line, valid until the next call; false at
  // the line's end. What it passes
  // over, blanks and the word, is checked, counted against the line's
  // `limit` in `used` and hashed.
  template <class Name>
  bool NextWord(size_t limit, size_t& used, const Name& name, std::string_view& word) {
    for (;;) {
      const std::string_view held = source.Buffered();
      size_t blanks = 0;
      while (blanks < held.size() && IsBlank(held[blanks])) ++blanks;
      PassOver(held.substr(0, blanks), limit, used, name);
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
      Fail(line, "a word longer than the " + std::to_string(kWordLimit) +
                     " bytes a weight may take: " + Quoted(word));
    }
    PassOver(word, limit, used, name);
    return n > 0;
  }

  template <class Name>
  void PassOver(std::string_view bytes, size_t limit, size_t& used, const Name& name) {
    used += bytes.size();
    if (used > limit) {
      Fail(line, "line too long: at most " + std::to_string(limit) + " bytes expected for " +
                     name());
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
};

}  // namespace

FeedForwardNet files::ReadNetwork(TextSource& source) { return NetworkReader(source).Read(); }

FeedForwardNet ParseNetwork(std::string_view text, const std::string& name) {
  files::TextSource source(text, name);
  return files::ReadNetwork(source);
}

}  // namespace talvo
