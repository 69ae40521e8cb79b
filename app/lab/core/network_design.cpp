/*
 * Turns the lab panel's text into a network design and back. Hidden widths and seeds are parsed
 * from text and printed to it, a NetworkDesign becomes a layer list and then a Network with fresh
 * weights, and DesignOf reads a design off an existing network. LayersText describes a network's
 * layers and scaling in words for display. Parse errors are thrown as std::invalid_argument
 * quoting the rejected text.
 */
#include "app/lab/core/network_design.h"

#include <cctype>
#include <charconv>
#include <limits>
#include <stdexcept>

namespace talvo::lab {
namespace {

bool IsSeparator(char c) { return c == ',' || std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
    text.remove_suffix(1);
  }
  return text;
}

// `text` as a whole number of type T, all of it; none otherwise.
template <class T>
std::optional<T> WholeNumber(std::string_view text) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [stop, fault] = std::from_chars(text.data(), end, value);
  if (text.empty() || fault != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::string LayerText(const Layer& layer) {
  std::string text = std::to_string(layer.width) + " " + ActivationName(layer.activation);
  if (layer.steepness != 1.0f) {
    char number[32];
    // to_chars writes the shortest text that reads back to the same float, well within 32
    // characters.
    const auto written = std::to_chars(number, number + sizeof number, layer.steepness);
    text += " x" + std::string(number, written.ptr);
  }
  return text;
}

}  // namespace

std::vector<int32_t> ParseHiddenWidths(std::string_view text) {
  std::vector<int32_t> widths;
  std::size_t at = 0;
  while (at < text.size()) {
    // Commas and white space are skipped in any run, so "16,, 8" gives 16 and 8, and a string of
    // separators alone gives no widths.
    if (IsSeparator(text[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    const std::string_view piece = text.substr(at, end - at);
    const std::optional<int32_t> width = WholeNumber<int32_t>(piece);
    // Zero and negatives are refused here; no upper bound is checked.
    if (!width || *width < 1) {
      throw std::invalid_argument("\"" + std::string(piece) +
                                  "\" is not a width: give each hidden layer's neurons, "
                                  "as 16, 8");
    }
    widths.push_back(*width);
    at = end;
  }
  return widths;
}

std::string HiddenWidthsText(const std::vector<int32_t>& widths) {
  std::string text;
  for (const int32_t w : widths) text += (text.empty() ? "" : ", ") + std::to_string(w);
  return text;
}

std::optional<uint64_t> ParseSeed(std::string_view text) {
  const std::string_view seed = Trimmed(text);
  // Blank text means no seed, which FreshNetwork turns into the process's next draws for networks
  // of FeedForwardNet's form.
  if (seed.empty()) return std::nullopt;
  const std::optional<uint64_t> value = WholeNumber<uint64_t>(seed);
  if (!value) {
    throw std::invalid_argument("\"" + std::string(seed) +
                                "\" is not a seed: give a whole number from 0 to " +
                                std::to_string(std::numeric_limits<uint64_t>::max()) +
                                ", or nothing");
  }
  return value;
}

std::string SeedText(const std::optional<uint64_t>& seed) {
  return seed ? std::to_string(*seed) : std::string();
}

bool FeedForwardForm(const std::vector<Layer>& layers) {
  for (const Layer& layer : layers) {
    if (layer.activation != Activation::kLogistic || layer.steepness != 1.0f) return false;
  }
  // Only the hidden layers, all but the last, must match the first one's width; with one layer or
  // none the loop is skipped and the form holds.
  for (std::size_t l = 1; l + 1 < layers.size(); ++l) {
    if (layers[l].width != layers[0].width) return false;
  }
  return true;
}

std::vector<Layer> DesignLayers(const NetworkDesign& design, int32_t outputs) {
  std::vector<Layer> layers;
  for (const int32_t width : design.hiddenWidths) layers.push_back({width, design.hidden, 1.0f});
  layers.push_back({outputs, design.output, 1.0f});
  return layers;
}

Network FreshNetwork(int32_t inputs, const std::vector<Layer>& layers,
                     const std::optional<uint64_t>& seed) {
  if (!seed && !layers.empty() && FeedForwardForm(layers)) {
    // Example: layers of 3 logistic then 1 logistic give 1 hidden layer of width 3, so
    // Network(inputs, 1, 1, 3).
    const auto hidden = static_cast<int32_t>(layers.size() - 1);
    return Network(inputs, layers.back().width, hidden, hidden > 0 ? layers[0].width : 0);
  }
  return Network(inputs, layers, seed.value_or(0));
}

bool ReachesMinusOne(Activation activation) {
  return activation == Activation::kTanh || activation == Activation::kLinearPieceSymmetric ||
         activation == Activation::kStepwiseSymmetric;
}

NetworkDesign DesignOf(const Network& net, const std::optional<uint64_t>& seed) {
  NetworkDesign design;
  const std::vector<Layer>& layers = net.Layers();
  for (std::size_t l = 0; l + 1 < layers.size(); ++l) design.hiddenWidths.push_back(layers[l].width);
  // With only an output layer, the hidden activation stays at its logistic default.
  if (layers.size() > 1) design.hidden = layers[0].activation;
  design.output = layers.back().activation;
  design.seed = seed;
  return design;
}

std::string LayersText(const Network& net) {
  std::string text = "layers ";
  for (const Layer& layer : net.Layers()) {
    // Compares addresses to put a comma before every layer but the first.
    if (&layer != &net.Layers().front()) text += ", ";
    text += LayerText(layer);
  }
  const Scaling& s = net.GetScaling();
  if (!s.inputScale.empty()) text += s.outputScale.empty() ? "; inputs scaled" : "; inputs and outputs scaled";
  else if (!s.outputScale.empty()) text += "; outputs scaled";
  return text;
}

}  // namespace talvo::lab
