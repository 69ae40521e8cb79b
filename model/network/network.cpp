// talvo::Network: its layers, its weights, its scaling and its conversions
// to and from FeedForwardNet.
#include "talvo/network.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "model/draw_source.h"
#include "model/network/initial_weights.h"

namespace talvo {
namespace {

// The most weights a network may hold, so that every weight index fits an int32_t.
constexpr int64_t kMaxWeights = std::numeric_limits<int32_t>::max();

std::string LayerName(std::size_t index, std::size_t count) {
  // One-based: index 0 of 3 reads "layer 1 of 3".
  return "layer " + std::to_string(index + 1) + " of " + std::to_string(count);
}

bool KnownActivation(Activation activation) {
  // An activation is known when its enumerator's value is below Activations().count.
  return static_cast<std::size_t>(activation) < Activations().count;
}

void ValidateLayer(const Layer& layer, std::size_t index, std::size_t count) {
  const std::string name = LayerName(index, count);
  if (layer.width < 1) {
    throw std::invalid_argument(name + " has " + std::to_string(layer.width) +
                                " neurons; every layer needs at least 1");
  }
  if (!KnownActivation(layer.activation)) {
    throw std::invalid_argument(name + " has an activation this version does not know");
  }
  // Every layer but the last must be allowed in a hidden layer; the last may be any known
  // activation.
  if (index + 1 < count && !AllowedInHiddenLayer(layer.activation)) {
    throw std::invalid_argument(name + " is " + ActivationName(layer.activation) +
                                ", which only the output layer may be");
  }
  if (!std::isfinite(layer.steepness)) {
    throw std::invalid_argument(name + " has a steepness that is not finite");
  }
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  // Compares bits: a NaN equals the same NaN, while -0 and +0 differ. The empty case skips memcmp,
  // whose pointers may then be null.
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

void CheckSide(const std::vector<float>& scale, const std::vector<float>& offset, std::size_t count,
               const char* side) {
  const std::string what = std::string("the ") + side + " scaling";
  // Scale and offset must be the same length, either empty (no scaling on that side) or one per
  // value; e.g. 3 scales and 2 offsets are refused.
  if (scale.size() != offset.size() || (!scale.empty() && scale.size() != count)) {
    throw std::invalid_argument(what + " has " + std::to_string(scale.size()) + " scales and " +
                                std::to_string(offset.size()) + " offsets, for " +
                                std::to_string(count) + " " + side + "s (give both or neither)");
  }
  for (std::size_t i = 0; i < scale.size(); ++i) {
    // A zero scale is refused because DescaleOutputs divides by it.
    if (!std::isfinite(scale[i]) || scale[i] == 0.0f) {
      throw std::invalid_argument(what + "'s scale " + std::to_string(i + 1) +
                                  " is zero or not finite");
    }
    if (!std::isfinite(offset[i])) {
      throw std::invalid_argument(what + "'s offset " + std::to_string(i + 1) + " is not finite");
    }
  }
}

// The layers FeedForwardNet's four sizes describe.
std::vector<Layer> LayersOfShape(int32_t outputs, int32_t hidden, int32_t width) {
  // `hidden` copies of a layer of `width` neurons, then one output layer of `outputs`.
  std::vector<Layer> layers(static_cast<std::size_t>(hidden), Layer{width});
  layers.push_back(Layer{outputs});
  return layers;
}

Network FromFourSizes(int32_t inputs, int32_t outputs, int32_t hidden, int32_t width) {
  // The sizes FeedForwardNet refuses, it refuses with its own message
  // before drawing; the ones only this class refuses (a layer of no
  // neurons) are refused here, before drawing too.
  if (inputs >= 0 && outputs >= 0 && hidden >= 0 && width >= 0) {
    // A throwaway network, built only so that its validation throws; it draws from its own
    // SplitMix64, not the process-wide generator. A negative size skips it and reaches
    // FeedForwardNet's own refusal.
    Network(inputs, LayersOfShape(outputs, hidden, width));
  }
  return Network(FeedForwardNet(inputs, outputs, hidden, width));
}

}  // namespace

bool Scaling::operator==(const Scaling& o) const {
  return SameBits(inputScale, o.inputScale) && SameBits(inputOffset, o.inputOffset) &&
         SameBits(outputScale, o.outputScale) && SameBits(outputOffset, o.outputOffset);
}

Network::Network(int32_t inputCount, std::vector<Layer> layers, uint64_t seed)
    : inputCount(inputCount), layers(std::move(layers)) {
  // Validate must come first: Index sizes the weights from the widths, and DrawWeights writes into
  // exactly what Index sized.
  Validate();
  Index();
  network::DrawWeights(this->inputCount, this->layers, seed, weights);
}

Network Network::FromWidths(const std::vector<int32_t>& widths, Activation hidden,
                            Activation output, uint64_t seed) {
  // widths[0] is the number of inputs and each later entry a layer; {3, 5, 2} gives a hidden layer
  // of 5 with `hidden`'s activation and an output layer of 2 with `output`'s.
  if (widths.size() < 2) {
    throw std::invalid_argument(
        "a network needs its number of inputs and the width of at least one layer");
  }
  std::vector<Layer> layers;
  for (std::size_t i = 1; i < widths.size(); ++i) {
    layers.push_back(Layer{widths[i], i + 1 < widths.size() ? hidden : output});
  }
  return Network(widths[0], std::move(layers), seed);
}

Network::Network(int32_t inputCount, int32_t outputCount, int32_t hiddenLayerCount,
                 int32_t hiddenLayerWidth)
    : Network(FromFourSizes(inputCount, outputCount, hiddenLayerCount, hiddenLayerWidth)) {}

Network::Network(const FeedForwardNet& net)
    : inputCount(net.inputCount),
      layers(LayersOfShape(net.outputCount, net.hiddenLayerCount, net.hiddenLayerWidth)) {
  Validate();
  Index();
  // The zeros Index wrote are replaced by the net's own weights.
  weights = net.ExportWeights();
}

void Network::Validate() const {
  if (inputCount < 0) {
    throw std::invalid_argument("a network's number of inputs must not be negative");
  }
  if (layers.empty()) throw std::invalid_argument("a network needs at least one layer");
  int64_t count = 0;
  int64_t fanIn = inputCount;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    ValidateLayer(layers[i], i, layers.size());
    // Each term is below 2^31 * 2^31, and the sum is checked every layer.
    count += int64_t{layers[i].width} * (fanIn + 1);
    if (count > kMaxWeights) {
      throw std::invalid_argument("a network of these layers has more than " +
                                  std::to_string(kMaxWeights) + " weights, the most it may have");
    }
    fanIn = layers[i].width;
  }
}

void Network::Index() {
  // starts[i] is where layer i's weights begin; each layer follows the one before, neuron by
  // neuron, bias last, and every weight starts at 0.
  starts.clear();
  std::size_t count = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(layers.size()); ++i) {
    starts.push_back(count);
    count += static_cast<std::size_t>(layers[static_cast<std::size_t>(i)].width) *
             (static_cast<std::size_t>(InputsOf(i)) + 1);
  }
  weights.assign(count, 0.0f);
}

bool Network::ImportWeights(const std::vector<float>& values) {
  // Too few values leave the weights unchanged and return false; values past the network's count
  // are ignored.
  if (values.size() < weights.size()) return false;
  std::copy(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(weights.size()),
            weights.begin());
  return true;
}

void Network::SetScaling(Scaling newScaling) {
  // Both sides are checked before the assignment, so a refused scaling leaves the current one in
  // place.
  CheckSide(newScaling.inputScale, newScaling.inputOffset, static_cast<std::size_t>(inputCount),
            "input");
  CheckSide(newScaling.outputScale, newScaling.outputOffset,
            static_cast<std::size_t>(OutputCount()), "output");
  scaling = std::move(newScaling);
}

std::optional<NetworkShape> Network::Shape() const {
  // Only an unscaled network of logistic layers at steepness 1, its hidden layers all one width,
  // has a shape; one with no hidden layers has width 0.
  if (!scaling.Empty()) return std::nullopt;
  for (const Layer& layer : layers) {
    if (layer.activation != Activation::kLogistic || layer.steepness != 1.0f) return std::nullopt;
  }
  const auto hidden = static_cast<int32_t>(layers.size()) - 1;
  const int32_t width = hidden == 0 ? 0 : layers[0].width;
  for (int32_t i = 0; i < hidden; ++i) {
    if (layers[static_cast<std::size_t>(i)].width != width) return std::nullopt;
  }
  return NetworkShape{inputCount, OutputCount(), hidden, width};
}

FeedForwardNet Network::ToFeedForwardNet() const {
  const std::optional<NetworkShape> shape = Shape();
  if (!shape) {
    throw std::invalid_argument(
        "only a network of logistic layers at steepness 1, its hidden layers of one width and "
        "no scaling, has a FeedForwardNet");
  }
  // Built with draws of zero, which the weights then replace: the
  // process-wide generator is left where it was.
  const ScopedDrawOverride noDraws([] { return 0; });
  FeedForwardNet net(shape->inputs, shape->outputs, shape->hidden, shape->width);
  net.ImportWeights(weights);
  return net;
}

bool Network::operator==(const Network& o) const {
  // Weights and scaling compare by bits, so networks equal here give the same bits from the same
  // inputs.
  return inputCount == o.inputCount && layers == o.layers && SameBits(weights, o.weights) &&
         scaling == o.scaling;
}

}  // namespace talvo
