#ifndef TALVO_ACTIVATION_H
#define TALVO_ACTIVATION_H

#include <cstddef>
#include <optional>
#include <string_view>

// The activation functions a talvo::Network layer may apply to
// steepness x sum. Their arithmetic, operation by operation, is written
// in talvo/network.h; this header is their names and help, the one table
// that the talvo program, Python and the lab take them from.
namespace talvo {

enum class Activation {
  kLogistic,               // 1 / (1 + e^-t)
  kTanh,                   // (e^t - e^-t) / (e^t + e^-t)
  kLinear,                 // t
  kLinearPiece,            // t clipped to [0, 1]
  kLinearPieceSymmetric,   // t clipped to [-1, 1]
  kRelu,                   // max(t, 0); its derivative is 0 at 0
  kLeakyRelu,              // t for t > 0, else 0.01 t
  kSoftmax,                // e^t_i / sum of e^t_k over the layer; output layer only
  kStepwise,               // the logistic, linear between fixed points
  kStepwiseSymmetric,      // tanh, linear between fixed points
};

// An activation by the name it is chosen by, with a line of help, and
// whether `talvo new` and its peers offer it for hidden and output layers.
// Every activation may be read from a file in any layer it is allowed in
// (softmax only in the output layer).
struct ActivationInfo {
  const char* name;  // "leaky-relu"
  Activation activation;
  const char* help;
  bool offeredHidden;
  bool offeredOutput;
};

struct ActivationList {
  const ActivationInfo* first;
  std::size_t count;
  const ActivationInfo* begin() const { return first; }
  const ActivationInfo* end() const { return first + count; }
};

// Every activation, in the order of the enumeration.
ActivationList Activations();

const char* ActivationName(Activation activation);
// The activation called `name` exactly; none for any other text.
std::optional<Activation> ActivationNamed(std::string_view name);
// Whether a hidden layer may have `activation` (all but softmax).
bool AllowedInHiddenLayer(Activation activation);
// The names offered for hidden (or output) layers, as help and messages
// give them: "logistic, tanh, relu, leaky-relu or linear".
std::string_view OfferedActivationsText(bool outputLayer);

}  // namespace talvo

#endif
