/*
 * Keeps one table of the activations, in the enumeration's order, holding each one's name,
 * description and whether it is offered for hidden and for output layers. Lookups go by
 * enumeration value or by name, and the text listing the offered names is built once for each kind
 * of layer.
 */
#include <string>

#include "talvo/activation.h"

namespace talvo {
namespace {

// In the order of the enumeration, which Activations() promises.
constexpr ActivationInfo kActivations[] = {
    {"logistic", Activation::kLogistic, "1 / (1 + e^-t), from 0 to 1", true, true},
    {"tanh", Activation::kTanh, "the hyperbolic tangent, from -1 to 1", true, true},
    {"linear", Activation::kLinear, "t itself", true, true},
    {"linear-piece", Activation::kLinearPiece, "t clipped to [0, 1]", false, false},
    {"linear-piece-symmetric", Activation::kLinearPieceSymmetric, "t clipped to [-1, 1]", false,
     false},
    {"relu", Activation::kRelu, "t above 0, else 0", true, false},
    {"leaky-relu", Activation::kLeakyRelu, "t above 0, else 0.01 t", true, false},
    {"softmax", Activation::kSoftmax, "e^t over the sum of the layer's e^t; outputs only", false,
     true},
    {"stepwise", Activation::kStepwise, "the logistic, linear between fixed points", false, false},
    {"stepwise-symmetric", Activation::kStepwiseSymmetric, "tanh, linear between fixed points",
     false, false},
};

// Joins the offered names with ", " and puts " or " before the last, so names a, b, c give "a, b
// or c", one name stands alone, and none gives an empty string.
std::string OfferedText(bool outputLayer) {
  std::string names[sizeof kActivations / sizeof kActivations[0]];
  std::size_t count = 0;
  for (const ActivationInfo& a : kActivations) {
    if (outputLayer ? a.offeredOutput : a.offeredHidden) names[count++] = a.name;
  }
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += i + 1 == count ? " or " : ", ";
    text += names[i];
  }
  return text;
}

}  // namespace

ActivationList Activations() { return {kActivations, sizeof kActivations / sizeof kActivations[0]}; }

const char* ActivationName(Activation activation) {
  // Indexes the table by the enumeration's value, so the table must keep the enumeration's order.
  return kActivations[static_cast<std::size_t>(activation)].name;
}

std::optional<Activation> ActivationNamed(std::string_view name) {
  // A linear, case-sensitive exact match; an unknown name gives nullopt.
  for (const ActivationInfo& a : kActivations) {
    if (name == a.name) return a.activation;
  }
  return std::nullopt;
}

bool AllowedInHiddenLayer(Activation activation) { return activation != Activation::kSoftmax; }

std::string_view OfferedActivationsText(bool outputLayer) {
  // Each string is built once, on the first call, and the returned views point into these statics
  // for the rest of the program.
  static const std::string hidden = OfferedText(false);
  static const std::string output = OfferedText(true);
  return outputLayer ? output : hidden;
}

}  // namespace talvo
