#ifndef TALVO_MODEL_FILES_FANN_NETWORK_FORMAT_H
#define TALVO_MODEL_FILES_FANN_NETWORK_FORMAT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "talvo/activation.h"
#include "talvo/fann_network.h"
#include "talvo/feed_forward_net.h"
#include "talvo/network.h"
#include "talvo/network_files.h"

// What the writer and the reader of FANN network files share: the layout
// of the text fann_save writes (README.md in this folder describes it).
namespace talvo::files {

class TextSource;

inline constexpr std::string_view kFannFormatLine = "FANN_FLO_2.1";
// Every FANN network file's first line begins so, and a fixed-point
// network's so.
inline constexpr std::string_view kFannFormatPrefix = "FANN_";
inline constexpr std::string_view kFannFixedPointPrefix = "FANN_FIX_";

// The one activation function and steepness that convert: FANN's sigmoid
// 1 / (1 + exp(-2 * steepness * sum)) at steepness 0.5 is our logistic.
inline constexpr uint64_t kFannSigmoid = 3;
inline constexpr float kFannSteepness = 0.5f;

// FANN's activation functions, by their number in the file, for messages.
inline constexpr std::string_view kFannActivationNames[] = {
    "FANN_LINEAR",  // 0
    "FANN_THRESHOLD",  // 1
    "FANN_THRESHOLD_SYMMETRIC",  // 2
    "FANN_SIGMOID",  // 3
    "FANN_SIGMOID_STEPWISE",  // 4
    "FANN_SIGMOID_SYMMETRIC",  // 5
    "FANN_SIGMOID_SYMMETRIC_STEPWISE",  // 6
    "FANN_GAUSSIAN",  // 7
    "FANN_GAUSSIAN_SYMMETRIC",  // 8
    "FANN_GAUSSIAN_STEPWISE",  // 9
    "FANN_ELLIOT",  // 10
    "FANN_ELLIOT_SYMMETRIC",  // 11
    "FANN_LINEAR_PIECE",  // 12
    "FANN_LINEAR_PIECE_SYMMETRIC",  // 13
    "FANN_SIN_SYMMETRIC",  // 14
    "FANN_COS_SYMMETRIC",  // 15
    "FANN_SIN",  // 16
    "FANN_COS",  // 17
};

// FANN's activation functions that have a counterpart here. FANN applies
// its function to steepness x sum, and its sigmoids are 1 / (1 + exp(-2v))
// and 2 / (1 + exp(-2v)) - 1 of that v: our logistic of twice it and our
// tanh of it. So our steepness is `factor` times FANN's. The stepwise
// sigmoids follow their sigmoids.
struct FannActivation {
  uint64_t fann;
  Activation ours;
  float factor;
};
inline constexpr FannActivation kFannActivations[] = {
    {0, Activation::kLinear, 1.0f},                 // FANN_LINEAR
    {3, Activation::kLogistic, 2.0f},               // FANN_SIGMOID
    {4, Activation::kStepwise, 2.0f},               // FANN_SIGMOID_STEPWISE
    {5, Activation::kTanh, 1.0f},                   // FANN_SIGMOID_SYMMETRIC
    {6, Activation::kStepwiseSymmetric, 1.0f},      // FANN_SIGMOID_SYMMETRIC_STEPWISE
    {12, Activation::kLinearPiece, 1.0f},           // FANN_LINEAR_PIECE
    {13, Activation::kLinearPieceSymmetric, 1.0f},  // FANN_LINEAR_PIECE_SYMMETRIC
};

// The scaling lines that follow "scale_included=1", each a list of one
// value per input (the first four) or per output. FANN maps a value x to
// ((x - mean) / deviation + 1) * factor + new_min.
inline constexpr std::string_view kFannScaleKeys[8] = {
    "scale_mean_in",  "scale_deviation_in",  "scale_new_min_in",  "scale_factor_in",
    "scale_mean_out", "scale_deviation_out", "scale_new_min_out", "scale_factor_out",
};

// The keys of the last two lines, each followed by '=' and a list of
// "(num_inputs, activation_function, activation_steepness)" for every
// neuron, or "(connected_to_neuron, weight)" for every connection.
inline constexpr std::string_view kFannNeuronsKey =
    "neurons (num_inputs, activation_function, activation_steepness)";
inline constexpr std::string_view kFannConnectionsKey = "connections (connected_to_neuron, weight)";

// The form of a header field's value.
enum class FannValue {
  kCount,   // a whole number
  kReal,    // a finite decimal number
  kCounts,  // whole numbers separated by blanks
  kReals,   // finite decimal numbers separated by blanks
};

// What the reader does with a header field beyond checking its form.
enum class FannRole {
  kSetting,       // a training setting: checked, not kept
  kLayerCount,    // num_layers: at least 2
  kNetworkType,   // must be 0, layered
  kListLength,    // the number of values of the next field
  kCountedList,   // as many values as the field before says
  kLayerSizes,    // as many as num_layers, each counting its bias neuron
  kScaleIncluded, // must be 0: no scaling parameters follow
};

struct FannField {
  std::string_view name;
  FannValue value;
  FannRole role;
  // What the writer puts after '=': FANN's default as fann_save writes it.
  // Empty for the two fields that come from the network's shape.
  std::string_view written;
};

// The header fields, one a line after the first, in the order fann_save
// writes them and FANN's reader reads them.
inline constexpr FannField kFannFields[] = {
    {"num_layers", FannValue::kCount, FannRole::kLayerCount, ""},
    {"learning_rate", FannValue::kReal, FannRole::kSetting, "0.700000"},
    {"connection_rate", FannValue::kReal, FannRole::kSetting, "1.000000"},
    {"network_type", FannValue::kCount, FannRole::kNetworkType, "0"},
    {"learning_momentum", FannValue::kReal, FannRole::kSetting, "0.000000"},
    {"training_algorithm", FannValue::kCount, FannRole::kSetting, "2"},
    {"train_error_function", FannValue::kCount, FannRole::kSetting, "1"},
    {"train_stop_function", FannValue::kCount, FannRole::kSetting, "0"},
    {"cascade_output_change_fraction", FannValue::kReal, FannRole::kSetting, "0.010000"},
    {"quickprop_decay", FannValue::kReal, FannRole::kSetting, "-0.000100"},
    {"quickprop_mu", FannValue::kReal, FannRole::kSetting, "1.750000"},
    {"rprop_increase_factor", FannValue::kReal, FannRole::kSetting, "1.200000"},
    {"rprop_decrease_factor", FannValue::kReal, FannRole::kSetting, "0.500000"},
    {"rprop_delta_min", FannValue::kReal, FannRole::kSetting, "0.000000"},
    {"rprop_delta_max", FannValue::kReal, FannRole::kSetting, "50.000000"},
    {"rprop_delta_zero", FannValue::kReal, FannRole::kSetting, "0.100000"},
    {"cascade_output_stagnation_epochs", FannValue::kCount, FannRole::kSetting, "12"},
    {"cascade_candidate_change_fraction", FannValue::kReal, FannRole::kSetting, "0.010000"},
    {"cascade_candidate_stagnation_epochs", FannValue::kCount, FannRole::kSetting, "12"},
    {"cascade_max_out_epochs", FannValue::kCount, FannRole::kSetting, "150"},
    {"cascade_min_out_epochs", FannValue::kCount, FannRole::kSetting, "50"},
    {"cascade_max_cand_epochs", FannValue::kCount, FannRole::kSetting, "150"},
    {"cascade_min_cand_epochs", FannValue::kCount, FannRole::kSetting, "50"},
    {"cascade_num_candidate_groups", FannValue::kCount, FannRole::kSetting, "2"},
    {"bit_fail_limit", FannValue::kReal, FannRole::kSetting, "3.49999994039535522461e-01"},
    {"cascade_candidate_limit", FannValue::kReal, FannRole::kSetting,
     "1.00000000000000000000e+03"},
    {"cascade_weight_multiplier", FannValue::kReal, FannRole::kSetting,
     "4.00000005960464477539e-01"},
    {"cascade_activation_functions_count", FannValue::kCount, FannRole::kListLength, "10"},
    {"cascade_activation_functions", FannValue::kCounts, FannRole::kCountedList,
     "3 5 7 8 10 11 14 15 16 17 "},
    {"cascade_activation_steepnesses_count", FannValue::kCount, FannRole::kListLength, "4"},
    {"cascade_activation_steepnesses", FannValue::kReals, FannRole::kCountedList,
     "2.50000000000000000000e-01 5.00000000000000000000e-01 7.50000000000000000000e-01 "
     "1.00000000000000000000e+00 "},
    {"layer_sizes", FannValue::kCounts, FannRole::kLayerSizes, ""},
    {"scale_included", FannValue::kCount, FannRole::kScaleIncluded, "0"},
};

// What the reader takes for granted of the table: a field of one value
// for each role that reads one (num_layers, network_type, a list's length,
// scale_included), a list for the two that read lists, and each counted
// list right after its length.
constexpr bool FannFieldsAreConsistent() {
  FannRole previous = FannRole::kSetting;
  for (const FannField& field : kFannFields) {
    const bool list = field.value == FannValue::kCounts || field.value == FannValue::kReals;
    const bool listRole =
        field.role == FannRole::kCountedList || field.role == FannRole::kLayerSizes;
    const bool oneCount = field.value == FannValue::kCount;
    if (field.role != FannRole::kSetting && !listRole && !oneCount) return false;
    if (listRole != list && field.role != FannRole::kSetting) return false;
    if (field.role == FannRole::kCountedList && previous != FannRole::kListLength) return false;
    previous = field.role;
  }
  return true;
}
static_assert(FannFieldsAreConsistent());

// Reals in the neuron and connection lists are written as fann_save writes
// them, as C's "%.20e" would: 21 significant digits, far more than a float
// needs to read back to the same bits, whether the reader rounds the text
// to a float directly or through a double.
inline constexpr int kFannRealDigits = 20;

// The network that `source` holds, as ParseFannNetwork reads a text.
FeedForwardNet ReadFannNetwork(TextSource& source);
// The network that `source` holds, in whichever format it is.
LoadedNetwork ReadAnyNetwork(TextSource& source);

// The talvo::Network that the FANN file in `source` holds: any widths,
// the activations that have a counterpart here, FANN's scaling.
Network ReadFannLayeredNetwork(TextSource& source);
// A talvo::Network from a file of either format, as NetworkFromText.
talvo::ReadNetwork ReadAnyLayeredNetwork(TextSource& source);

// Why `net`, which Unsavable passed, has no FANN file (an activation FANN
// has no function for, a steepness that does not halve exactly), or
// nullopt; and the text of one that has.
std::optional<std::string> FannUnwritable(const Network& net);
std::string CheckedFannText(const Network& net);

}  // namespace talvo::files

#endif
