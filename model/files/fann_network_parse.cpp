// Reading FANN network files: the lines in file order, each checked as it
// is read and held to the length its contents can take; the layer sizes
// against the bytes left, when those are known, before anything is
// allocated for them; and the network built only once the whole file has
// been read, so that a refused file draws no weights.
#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/files/data_formats.h"
#include "model/files/fann_network_format.h"
#include "model/files/number_text.h"
#include "model/files/text_source.h"
#include "talvo/fann_network.h"
#include "talvo/network.h"
#include "talvo/number_text.h"

namespace talvo {

namespace {

using files::Counted;
using files::FannField;
using files::FannRole;
using files::FannValue;
using files::FloatRead;
using files::NumberStatus;
using files::Quoted;

constexpr uint64_t kMaxSize = std::numeric_limits<int32_t>::max();
// FANN reads its other whole numbers as unsigned int.
constexpr uint64_t kMaxUnsigned = std::numeric_limits<uint32_t>::max();
// The least bytes a neuron, "(0,0,0)", and a connection, "(0,0)", take.
constexpr uint64_t kLeastNeuron = 7;
constexpr uint64_t kLeastConnection = 5;
// The longest header line, and the longest word of the lists of neurons
// and connections, which are read word by word, never held whole.
constexpr size_t kLineLimit = size_t{1} << 16;
constexpr size_t kWordLimit = 256;
// The weights held before any is read; more come as the connections do.
constexpr size_t kFirstWeights = size_t{1} << 16;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A line's text read from left to right: words, and the punctuation of
// FANN's lists, with blanks allowed between them.
class Cursor {
public:
  explicit Cursor(std::string_view text) : rest(text) {}

  bool AtEnd() {
    SkipBlanks();
    return rest.empty();
  }

  // Takes `c` when it comes next.
  bool Take(char c) {
    SkipBlanks();
    if (rest.empty() || rest.front() != c) return false;
    rest.remove_prefix(1);
    return true;
  }

  // The next word: up to a blank, a comma or a parenthesis.
  std::string_view Word() {
    SkipBlanks();
    size_t n = 0;
    while (n < rest.size() && !IsBlank(rest[n]) && rest[n] != ',' && rest[n] != '(' &&
           rest[n] != ')') {
      ++n;
    }
    const std::string_view word = rest.substr(0, n);
    rest.remove_prefix(n);
    return word;
  }

  // What comes next, for messages.
  std::string Found() {
    return AtEnd() ? std::string("the end of the line") : Quoted(rest);
  }

private:
  void SkipBlanks() {
    while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  }

  std::string_view rest;
};

// The rest of a line read straight from the source, word by word, as
// Cursor reads a line of text: FANN's lists of neurons and connections,
// each a single line, so that a long or endless one is never held whole.
// A word is valid until the next call.
class StreamCursor {
public:
  StreamCursor(files::TextSource& source, const std::string& name, int64_t line)
      : source(source), name(name), line(line) {}

  bool AtEnd() {
    SkipBlanks();
    const std::string_view held = source.Peek(1);
    return held.empty() || held[0] == '\n' || held[0] == '\r';
  }

  bool Take(char c) {
    SkipBlanks();
    const std::string_view held = source.Peek(1);
    if (held.empty() || held[0] != c) return false;
    source.Skip(1);
    return true;
  }

  std::string_view Word() {
    SkipBlanks();
    const std::string_view held = source.Peek(kWordLimit + 1);
    size_t n = 0;
    while (n < held.size() && !IsBlank(held[n]) && std::string_view(",()\r\n").find(held[n]) ==
                                                       std::string_view::npos) {
      ++n;
    }
    if (n > kWordLimit) {
      throw FileError(name, line, "a word longer than " + std::to_string(kWordLimit) +
                                      " bytes: " + Quoted(held.substr(0, n)));
    }
    source.Skip(n);
    return held.substr(0, n);
  }

  std::string Found() {
    if (AtEnd()) return "the end of the line";
    return Quoted(RestOfLine());
  }

  // Enough of the rest of the line for Quoted, which shows 40 bytes.
  std::string_view RestOfLine() {
    const std::string_view held = source.Peek(41).substr(0, 41);
    return held.substr(0, held.find_first_of("\r\n"));
  }

private:
  void SkipBlanks() {
    for (;;) {
      const std::string_view held = source.Buffered();
      size_t i = 0;
      while (i < held.size() && IsBlank(held[i])) ++i;
      source.Skip(i);
      if (i < held.size() || !source.Fill()) return;
    }
  }

  files::TextSource& source;
  const std::string& name;
  const int64_t line;
};

std::string ActivationName(uint64_t activation) {
  constexpr size_t kKnown = std::size(files::kFannActivationNames);
  const std::string name = activation < kKnown
                               ? std::string(files::kFannActivationNames[activation])
                               : std::string("not one of FANN's");
  return std::to_string(activation) + " (" + name + ")";
}

struct NeuronEntry {
  uint64_t inputs;
  uint64_t activation;
  float steepness;
  std::string steepnessText;
};

const files::FannActivation* CounterpartOf(uint64_t activation) {
  for (const files::FannActivation& a : files::kFannActivations) {
    if (a.fann == activation) return &a;
  }
  return nullptr;
}

std::string CounterpartNames() {
  std::string text;
  const size_t count = std::size(files::kFannActivations);
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) text += i + 1 == count ? " or " : ", ";
    text += ActivationName(files::kFannActivations[i].fann);
  }
  return text;
}

// What a reader takes: FeedForwardNet's form alone, or every layered
// network that a talvo::Network computes.
enum class Target { kFeedForward, kLayered };

class FannReader {
public:
  FannReader(files::TextSource& source, Target target)
      : source(source), lines(source), name(source.name()),
        layered(target == Target::kLayered) {}

  FeedForwardNet Read() {
    const std::vector<float> weights = ReadFile();
    FeedForwardNet net(inputs, outputs, hidden, width);
    const bool imported = net.ImportWeights(weights);
    assert(imported && weights.size() == static_cast<size_t>(net.CountWeights()));
    (void)imported;
    return net;
  }

  Network ReadLayered() {
    const std::vector<float> weights = ReadFile();
    std::vector<Layer> layers;
    for (size_t l = 1; l < sizes.size(); ++l) {
      const files::FannActivation* a = CounterpartOf(layerActivations[l].activation);
      layers.push_back(Layer{static_cast<int32_t>(sizes[l] - 1), a->ours,
                             a->factor * layerActivations[l].steepness});
    }
    try {
      Network net(inputs, std::move(layers));
      net.ImportWeights(weights);
      net.SetScaling(std::move(scaling));
      return net;
    } catch (const std::invalid_argument& e) {
      // Every check is made while reading; this is the last line of defence.
      Fail(0, e.what());
    }
  }

private:
  [[noreturn]] void Fail(int64_t at, const std::string& message) const {
    throw FileError(name, at, message);
  }

  std::vector<float> ReadFile() {
    ReadFormatLine();
    for (const FannField& field : files::kFannFields) ReadField(field);
    if (scaleIncluded) ReadScaling();
    ReadNeurons();
    std::vector<float> weights = ReadConnections();
    ReadEnd();
    return weights;
  }

  // The next line without its line end, at most `limit` bytes of it.
  files::LineReader::Status NextLine(size_t limit, std::string_view& content) {
    const files::LineReader::Status status = lines.Next(limit, content);
    line = lines.number();
    return status;
  }

  // The value after "KEY=" on the next line.
  std::string_view KeyedLine(std::string_view key, const std::string& expected) {
    const std::string keyed = std::string(key) + "=";
    std::string_view content;
    const files::LineReader::Status status = NextLine(kLineLimit + keyed.size(), content);
    if (status == files::LineReader::Status::kEnd) {
      Fail(line + 1, "unexpected end of file, expected \"" + keyed + "\" and " + expected);
    }
    if (status == files::LineReader::Status::kTooLong) {
      Fail(line, "line too long: at most " + std::to_string(kLineLimit + keyed.size()) +
                     " bytes expected for \"" + keyed + "\" and " + expected);
    }
    if (content.substr(0, keyed.size()) != keyed) {
      Fail(line, "expected \"" + keyed + "\" and " + expected + ", found " + Quoted(content));
    }
    return content.substr(keyed.size());
  }

  // The rest of the next line after "KEY=", read from the source; EndList
  // then moves past its line end.
  StreamCursor KeyedStream(std::string_view key, const std::string& expected) {
    const std::string keyed = std::string(key) + "=";
    line = lines.number() + 1;
    StreamCursor cursor(source, name, line);
    const std::string_view held = source.Peek(keyed.size());
    if (held.empty()) {
      Fail(line, "unexpected end of file, expected \"" + keyed + "\" and " + expected);
    }
    if (held.substr(0, keyed.size()) != keyed) {
      Fail(line, "expected \"" + keyed + "\" and " + expected + ", found " +
                     Quoted(cursor.RestOfLine()));
    }
    source.Skip(keyed.size());
    return cursor;
  }

  void ReadFormatLine() {
    const std::string expected = "\"" + std::string(files::kFannFormatLine) + "\"";
    std::string_view first;
    // A first line too long for the format line is told apart by its start.
    if (NextLine(kLineLimit, first) == files::LineReader::Status::kEnd) {
      Fail(1, "not a FANN network file: it is empty, expected " + expected);
    }
    while (!first.empty() && IsBlank(first.back())) first.remove_suffix(1);
    if (first == files::kFannFormatLine) return;
    if (first.substr(0, files::kFannFixedPointPrefix.size()) == files::kFannFixedPointPrefix) {
      Fail(line, "a fixed-point FANN network (" + Quoted(first) +
                     "): only floating-point ones, " + expected + ", convert");
    }
    if (first.substr(0, files::kFannFormatPrefix.size()) == files::kFannFormatPrefix) {
      Fail(line, "unsupported FANN network version " + Quoted(first) + ", expected " + expected);
    }
    Fail(line, "not a FANN network file: expected " + expected + " on the first line, found " +
                   Quoted(first));
  }

  // ---- The header ----------------------------------------------------------

  void ReadField(const FannField& field) {
    const bool whole = field.value == FannValue::kCount || field.value == FannValue::kCounts;
    const bool list = field.value == FannValue::kCounts || field.value == FannValue::kReals;
    const std::string expected = list ? (whole ? "whole numbers" : "numbers")
                                      : (whole ? "a whole number" : "a number");
    Cursor cursor(KeyedLine(field.name, expected));
    std::vector<uint64_t> counts;
    uint64_t found = 0;
    for (; !cursor.AtEnd(); ++found) {
      const std::string_view word = cursor.Word();
      const auto what = [&] {
        const std::string key(field.name);
        return list ? "value " + std::to_string(found) + " of " + key : key;
      };
      if (word.empty()) Fail(line, what() + " is not a number: " + cursor.Found());
      if (whole) {
        counts.push_back(ReadWhole(word, MaxOf(field), what));
      } else {
        ReadReal(word, what);
      }
    }
    if (!list && found != 1) {
      Fail(line, "expected " + expected + " after \"" + std::string(field.name) + "=\", found " +
                     Counted(found, "value"));
    }
    Apply(field, counts, found);
  }

  static uint64_t MaxOf(const FannField& field) {
    const bool size = field.role == FannRole::kLayerCount || field.role == FannRole::kLayerSizes;
    return size ? kMaxSize : kMaxUnsigned;
  }

  // `what` names the number for a message, made only when one is needed.
  template <class What>
  uint64_t ReadWhole(std::string_view word, uint64_t max, const What& what) const {
    uint64_t value = 0;
    if (!files::ReadCount(word, max, value)) {
      Fail(line, what() + " must be a whole number from 0 to " + std::to_string(max) + ", found " +
                     Quoted(word));
    }
    return value;
  }

  template <class What>
  float ReadReal(std::string_view word, const What& what) const {
    const char* end = word.data() + word.size();
    const FloatRead read = files::ReadFloat(word.data(), end);
    if (read.status != NumberStatus::kOk || read.end != end) {
      Fail(line, files::NumberFault(read, word, what()));
    }
    return read.value;
  }

  // What a field's values mean beyond their form.
  void Apply(const FannField& field, const std::vector<uint64_t>& counts, uint64_t found) {
    const std::string key = std::string(field.name);
    switch (field.role) {
      case FannRole::kSetting:
        return;
      case FannRole::kLayerCount:
        if (counts[0] < 2) {
          Fail(line, "num_layers must be at least 2, an input and an output layer, found " +
                         std::to_string(counts[0]));
        }
        layerCount = counts[0];
        return;
      case FannRole::kNetworkType:
        if (counts[0] != 0) {
          Fail(line, "network_type=" + std::to_string(counts[0]) +
                         ": only layered networks (network_type=0) convert; in a shortcut "
                         "network (1) every neuron reads all the layers before it");
        }
        return;
      case FannRole::kListLength:
        listLength = counts[0];
        listLengthKey = key;
        return;
      case FannRole::kCountedList:
        if (found != listLength) {
          Fail(line, key + " holds " + Counted(found, "value") + ", " + listLengthKey + " says " +
                         std::to_string(listLength));
        }
        return;
      case FannRole::kLayerSizes:
        if (found != layerCount) {
          Fail(line, "layer_sizes holds " + Counted(found, "size") + ", num_layers says " +
                         std::to_string(layerCount));
        }
        SetShape(counts);
        return;
      case FannRole::kScaleIncluded:
        if (layered && counts[0] <= 1) {
          scaleIncluded = counts[0] == 1;
          return;
        }
        if (layered) {
          Fail(line, "scale_included=" + std::to_string(counts[0]) +
                         ": expected 0 (no scaling) or 1 (scaling parameters follow)");
        }
        if (counts[0] != 0) {
          Fail(line, "scale_included=" + std::to_string(counts[0]) +
                         ": the file holds FANN's scaling of inputs and outputs, which a talvo "
                         "network does not keep; only scale_included=0 converts");
        }
        return;
    }
  }

  // The shape from the layer sizes, which count each layer's bias neuron:
  // checked as our networks require and against the bytes left.
  void SetShape(const std::vector<uint64_t>& layerSizes) {
    for (size_t l = 0; l < layerSizes.size(); ++l) {
      if (layerSizes[l] == 0) {
        Fail(line, "layer " + std::to_string(l) +
                       " has size 0: every FANN layer holds at least its bias neuron");
      }
    }
    for (size_t l = 1; layered && l < layerSizes.size(); ++l) {
      if (layerSizes[l] == 1) {
        Fail(line, "layer " + std::to_string(l) +
                       " has no neuron but its bias neuron: every layer after the inputs must "
                       "have at least one");
      }
    }
    for (size_t l = 2; !layered && l + 1 < layerSizes.size(); ++l) {
      if (layerSizes[l] != layerSizes[1]) {
        Fail(line, "hidden layer " + std::to_string(l) + " has " +
                       Counted(layerSizes[l] - 1, "neuron") + " and hidden layer 1 has " +
                       std::to_string(layerSizes[1] - 1) +
                       " (bias neurons not counted): only networks whose hidden layers are all "
                       "of one width convert");
      }
    }
    sizes = layerSizes;
    uint64_t neurons = 0;
    for (uint64_t size : sizes) neurons += size;
    for (size_t l = 1; l < sizes.size(); ++l) {
      connections += (sizes[l] - 1) * sizes[l - 1];
      if (connections > kMaxSize) {
        Fail(line, "the layer sizes make more than the " + std::to_string(kMaxSize) +
                       " weights a network can hold");
      }
    }
    CheckRoomFor(neurons);
    inputs = static_cast<int32_t>(sizes.front() - 1);
    outputs = static_cast<int32_t>(sizes.back() - 1);
    hidden = static_cast<int32_t>(sizes.size() - 2);
    width = hidden > 0 ? static_cast<int32_t>(sizes[1] - 1) : 0;
  }

  // Refuses sizes that the bytes left, when they are known in advance,
  // cannot hold; a stream is held to them line by line instead.
  void CheckRoomFor(uint64_t neurons) const {
    if (!source.KnownLeft()) return;
    const uint64_t bytes = *source.KnownLeft();
    const uint64_t keys = files::kFannNeuronsKey.size() + files::kFannConnectionsKey.size() + 2;
    if (neurons > bytes / kLeastNeuron || connections > bytes / kLeastConnection ||
        kLeastNeuron * neurons + kLeastConnection * connections + keys > bytes) {
      Fail(line, "the layer sizes call for " + Counted(neurons, "neuron") + " and " +
                     Counted(connections, "connection") + ", more than the " +
                     Counted(bytes, "byte") + " left in the file can hold");
    }
  }

  // ---- Neurons and connections --------------------------------------------

  // Where neuron `index` of layer `layer` is: "input 1", "neuron 0 of
  // layer 2", "the bias neuron of layer 1".
  std::string Place(size_t layer, uint64_t index) const {
    if (index + 1 == sizes[layer]) return "the bias neuron of layer " + std::to_string(layer);
    if (layer == 0) return "input " + std::to_string(index);
    return "neuron " + std::to_string(index) + " of layer " + std::to_string(layer);
  }

  // "neuron 4 (neuron 0 of layer 1)": the neuron's number in the file, as
  // connected_to_neuron gives it, and its place.
  std::string NeuronName(uint64_t number, size_t layer, uint64_t index) const {
    return "neuron " + std::to_string(number) + " (" + Place(layer, index) + ")";
  }

  template <class Name>
  void Expect(StreamCursor& cursor, char c, const Name& item) const {
    if (!cursor.Take(c)) {
      Fail(line, "expected \"" + std::string(1, c) + "\" in " + item() + ", found " +
                     cursor.Found());
    }
  }

  template <class Name>
  NeuronEntry ReadNeuronEntry(StreamCursor& cursor, const Name& neuron) const {
    NeuronEntry e;
    Expect(cursor, '(', neuron);
    e.inputs = ReadWhole(cursor.Word(), kMaxSize, [&] { return "the input count of " + neuron(); });
    Expect(cursor, ',', neuron);
    e.activation = ReadWhole(cursor.Word(), kMaxUnsigned,
                             [&] { return "the activation function of " + neuron(); });
    Expect(cursor, ',', neuron);
    e.steepnessText = std::string(cursor.Word());
    e.steepness =
        ReadReal(e.steepnessText, [&] { return "the activation steepness of " + neuron(); });
    Expect(cursor, ')', neuron);
    return e;
  }

  // Input and bias neurons compute nothing: their activation is never used.
  template <class Name>
  void CheckNeuron(const NeuronEntry& e, size_t layer, uint64_t index, const Name& neuron) {
    if (layer == 0 || index + 1 == sizes[layer]) {
      if (e.inputs != 0) {
        Fail(line, neuron() + " has " + Counted(e.inputs, "input") +
                       ", expected none: FANN's input and bias neurons read nothing");
      }
      return;
    }
    if (e.inputs != sizes[layer - 1]) {
      Fail(line, neuron() + " has " + Counted(e.inputs, "input") + ", expected " +
                     std::to_string(sizes[layer - 1]) + ": one from each neuron of layer " +
                     std::to_string(layer - 1) +
                     ", its bias neuron included; only fully connected layered networks convert");
    }
    if (layered) {
      CheckLayerActivation(e, layer, index, neuron);
      return;
    }
    if (e.activation != files::kFannSigmoid) {
      Fail(line, neuron() + " has activation function " + ActivationName(e.activation) +
                     ": only " + ActivationName(files::kFannSigmoid) + " converts");
    }
    if (e.steepness != files::kFannSteepness) {
      Fail(line, neuron() + " has activation steepness " + std::string(e.steepnessText) +
                     ": only 0.5 converts");
    }
  }

  // Every neuron of a layer but its bias neuron has the layer's first
  // neuron's activation function and steepness, one with a counterpart.
  template <class Name>
  void CheckLayerActivation(const NeuronEntry& e, size_t layer, uint64_t index,
                            const Name& neuron) {
    if (index == 0) {
      const files::FannActivation* a = CounterpartOf(e.activation);
      if (a == nullptr) {
        Fail(line, neuron() + " has activation function " + ActivationName(e.activation) +
                       ", which has no counterpart here: only " + CounterpartNames() +
                       " convert");
      }
      if (!std::isfinite(a->factor * e.steepness)) {
        Fail(line, neuron() + " has activation steepness " + e.steepnessText +
                       ", too large: our steepness is " + ShortestText(a->factor) +
                       " times FANN's and must be finite");
      }
      layerActivations[layer] = {e.activation, e.steepness, e.steepnessText};
      return;
    }
    const LayerActivation& first = layerActivations[layer];
    if (e.activation != first.activation || e.steepness != first.steepness) {
      Fail(line, neuron() + " has activation function " + ActivationName(e.activation) +
                     " at steepness " + e.steepnessText + " and neuron 0 of its layer " +
                     ActivationName(first.activation) + " at steepness " +
                     first.steepnessText +
                     ": only layers whose neurons share one activation function and steepness "
                     "convert");
    }
  }

  void ReadNeurons() {
    layerActivations.assign(sizes.size(), LayerActivation{});
    uint64_t total = 0;
    for (uint64_t size : sizes) total += size;
    StreamCursor cursor = KeyedStream(files::kFannNeuronsKey, "a list of neurons");
    uint64_t number = 0;
    for (size_t l = 0; l < sizes.size(); ++l) {
      for (uint64_t i = 0; i < sizes[l]; ++i, ++number) {
        if (cursor.AtEnd()) {
          Fail(line, "expected " + Counted(total, "neuron") + " as layer_sizes says, found " +
                         std::to_string(number));
        }
        const auto neuron = [&] { return NeuronName(number, l, i); };
        CheckNeuron(ReadNeuronEntry(cursor, neuron), l, i, neuron);
      }
    }
    if (!cursor.AtEnd()) {
      Fail(line, "more than the " + Counted(total, "neuron") + " layer_sizes says: " +
                     cursor.Found());
    }
    lines.EndLine();
  }

  template <class Name>
  float ReadConnection(StreamCursor& cursor, uint64_t expectedSource, size_t sourceLayer,
                       uint64_t sourceIndex, const Name& connection) const {
    Expect(cursor, '(', connection);
    const uint64_t source =
        ReadWhole(cursor.Word(), kMaxUnsigned, [&] { return "the neuron of " + connection(); });
    if (source != expectedSource) {
      Fail(line, connection() + " comes from neuron " + std::to_string(source) + ", expected " +
                     std::to_string(expectedSource) + " (" + Place(sourceLayer, sourceIndex) +
                     "): only fully connected layered networks convert, each neuron reading "
                     "the layer before it in order");
    }
    Expect(cursor, ',', connection);
    const float weight =
        ReadReal(cursor.Word(), [&] { return "the weight of " + connection(); });
    Expect(cursor, ')', connection);
    return weight;
  }

  // The connections in file order, which is our weight order: for each
  // layer after the inputs, each neuron but the bias, each neuron of the
  // layer before it, the bias neuron last. Bias weights change sign.
  std::vector<float> ReadConnections() {
    StreamCursor cursor = KeyedStream(files::kFannConnectionsKey, "a list of connections");
    std::vector<float> weights;
    weights.reserve(std::min(static_cast<size_t>(connections), kFirstWeights));
    uint64_t next = 0;
    uint64_t sourceStart = 0;  // the number of the layer before's first neuron
    for (size_t l = 1; l < sizes.size(); ++l) {
      const uint64_t sources = sizes[l - 1];
      const uint64_t layerStart = sourceStart + sources;
      for (uint64_t i = 0; i + 1 < sizes[l]; ++i) {
        for (uint64_t k = 0; k < sources; ++k, ++next) {
          if (cursor.AtEnd()) {
            Fail(line, "expected " + Counted(connections, "connection") +
                           " as the neurons say, found " + std::to_string(next));
          }
          const auto connection = [&] {
            const std::string input =
                k + 1 == sources ? "the bias weight" : "input " + std::to_string(k);
            return "connection " + std::to_string(next) + " (" + input + " of " +
                   NeuronName(layerStart + i, l, i) + ")";
          };
          const float weight = ReadConnection(cursor, sourceStart + k, l - 1, k, connection);
          weights.push_back(k + 1 == sources ? -weight : weight);
        }
      }
      sourceStart = layerStart;
    }
    if (!cursor.AtEnd()) {
      Fail(line, "more than the " + Counted(connections, "connection") + " the neurons read: " +
                     cursor.Found());
    }
    lines.EndLine();
    return weights;
  }

  // ---- Scaling ---------------------------------------------------------------

  // The eight lines after "scale_included=1", and the affine maps they
  // make: FANN's ((x - mean) / deviation + 1) * factor + new_min is ours,
  // x * scale + offset, with scale = factor / deviation and offset =
  // factor - mean * scale + new_min, worked out in double and rounded once.
  // A side that maps every value to itself is left out.
  void ReadScaling() {
    std::vector<double> values[8];
    int64_t keyLines[8];
    for (int k = 0; k < 8; ++k) {
      const uint64_t count = static_cast<uint64_t>(k < 4 ? inputs : outputs);
      values[k] = ReadScaleLine(files::kFannScaleKeys[k], count, k < 4 ? "input" : "output");
      keyLines[k] = line;
    }
    ScalingOf(values, keyLines, 0, scaling.inputScale, scaling.inputOffset);
    ScalingOf(values + 4, keyLines + 4, 1, scaling.outputScale, scaling.outputOffset);
  }

  std::vector<double> ReadScaleLine(std::string_view key, uint64_t count, const char* item) {
    StreamCursor cursor = KeyedStream(key, "a list of numbers");
    std::vector<double> values;
    values.reserve(std::min(static_cast<size_t>(count), kFirstWeights));
    const std::string keyText(key);
    for (uint64_t i = 0; !cursor.AtEnd(); ++i) {
      if (i == count) {
        Fail(line, keyText + " holds more than " + Counted(count, "value") + ", one for each " +
                       item + ": " + cursor.Found());
      }
      const std::string_view word = cursor.Word();
      const auto what = [&] { return "value " + std::to_string(i) + " of " + keyText; };
      if (word.empty()) Fail(line, what() + " is not a number: " + cursor.Found());
      ReadReal(word, what);  // its form, as every real of the file
      double value = 0;
      std::from_chars(word.data(), word.data() + word.size(), value);
      values.push_back(value);
    }
    if (values.size() != count) {
      Fail(line, keyText + " holds " + Counted(values.size(), "value") + ", expected " +
                     std::to_string(count) + ", one for each " + item);
    }
    lines.EndLine();
    return values;
  }

  // values: mean, deviation, new_min, factor, each one per input (output).
  void ScalingOf(const std::vector<double>* values, const int64_t* keyLines, int side,
                 std::vector<float>& scale, std::vector<float>& offset) const {
    bool identity = true;
    for (size_t i = 0; i < values[0].size(); ++i) {
      const double mean = values[0][i], deviation = values[1][i];
      const double newMin = values[2][i], factor = values[3][i];
      const double s = factor / deviation;
      const double o = factor - mean * s + newMin;
      const float s32 = static_cast<float>(s), o32 = static_cast<float>(o);
      if (!std::isfinite(s32) || !std::isfinite(o32) || s32 == 0.0f) {
        const std::string place = (side == 0 ? "input " : "output ") + std::to_string(i);
        Fail(keyLines[deviation == 0 ? 1 : 3],
             "the scaling of " + place + " (mean " + ShortestText(mean) + ", deviation " +
                 ShortestText(deviation) + ", new_min " + ShortestText(newMin) + ", factor " +
                 ShortestText(factor) + ") gives scale " + ShortestText(s) + " and offset " +
                 ShortestText(o) + ": expected a finite scale other than 0 and a finite offset");
      }
      scale.push_back(s32);
      offset.push_back(o32);
      identity = identity && s32 == 1.0f && o32 == 0.0f;
    }
    if (identity) {
      scale.clear();
      offset.clear();
    }
  }

  void ReadEnd() {
    if (lines.SkipBlankLines()) return;
    // Enough of the text for Quoted, which shows at most 40 bytes.
    std::string_view text = source.Peek(41).substr(0, 41);
    text = text.substr(0, text.find_first_of("\r\n"));
    Fail(lines.number(), "unexpected text after the connections: " + Quoted(text));
  }

  files::TextSource& source;
  files::LineReader lines;
  const std::string& name;
  int64_t line = 0;
  uint64_t layerCount = 0;
  uint64_t listLength = 0;
  std::string listLengthKey;
  // Each layer's neuron count, its bias neuron included.
  std::vector<uint64_t> sizes;
  uint64_t connections = 0;
  int32_t inputs = 0, outputs = 0, hidden = 0, width = 0;
  // The layered reader's own.
  struct LayerActivation {
    uint64_t activation = 0;
    float steepness = 0;
    std::string steepnessText;
  };
  const bool layered;
  bool scaleIncluded = false;
  Scaling scaling;
  std::vector<LayerActivation> layerActivations;  // each layer's, from its first neuron
};

}  // namespace

FeedForwardNet files::ReadFannNetwork(TextSource& source) {
  return FannReader(source, Target::kFeedForward).Read();
}

Network files::ReadFannLayeredNetwork(TextSource& source) {
  return FannReader(source, Target::kLayered).ReadLayered();
}

FeedForwardNet ParseFannNetwork(std::string_view text, const std::string& name) {
  files::TextSource source(text, name);
  return files::ReadFannNetwork(source);
}

}  // namespace talvo
