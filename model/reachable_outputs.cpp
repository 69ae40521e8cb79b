/*
 * Finds the first target output in a data set that lies outside kLeastOutput to kGreatestOutput,
 * and words a warning for it. FirstUnreachableOutput scans the flat output array row by row, and
 * both warning functions build their text from its result through WarningAt. OutputsFromZeroToOne
 * tells whether the network's outputs are unscaled and its last layer uses one of four listed
 * activations.
 */
#include "talvo/reachable_outputs.h"

#include <cstdint>

#include "model/files/data_lines.h"
#include "model/files/number_text.h"

namespace talvo {

bool OutputsFromZeroToOne(const Network& net) {
  // Any output scaling makes this false, whatever the activation.
  if (!net.GetScaling().outputScale.empty()) return false;
  switch (net.Layers().back().activation) {
    case Activation::kLogistic:
    case Activation::kLinearPiece:
    case Activation::kSoftmax:
    case Activation::kStepwise:
      return true;
    default:
      return false;
  }
}

std::optional<UnreachableOutput> FirstUnreachableOutput(const DataSet& data) {
  const std::size_t outputs = static_cast<std::size_t>(data.outputCount);
  for (std::size_t i = 0; i < data.outputs.size(); ++i) {
    const float value = data.outputs[i];
    // Written so that NaN, which compares false, is unreachable too.
    if (!(value >= kLeastOutput && value <= kGreatestOutput)) {
      // For example, with 3 outputs a flat index of 7 gives row 2 and output 1, counted from 0;
      // the warning shows them as output 2 of row 3.
      return UnreachableOutput{i / outputs, i % outputs, value};
    }
  }
  return std::nullopt;
}

std::string UnreachableOutputText(float value) {
  std::string text = "is ";
  files::AppendFloat(text, value);
  text += ", outside ";
  files::AppendFloat(text, kLeastOutput);
  text += " to ";
  files::AppendFloat(text, kGreatestOutput);
  return text + ", where the network's outputs lie: training cannot bring the error to 0";
}

namespace {

// The warning of `first`, an output of `data`, at `place`: "FILE:LINE" or
// a name alone.
std::string WarningAt(const std::string& place, const UnreachableOutput& first) {
  return place + ": warning: output " + std::to_string(first.output + 1) + " of row " +
         std::to_string(first.row + 1) + " " + UnreachableOutputText(first.value);
}

}  // namespace

std::optional<std::string> UnreachableOutputWarning(const DataSet& data, const std::string& path) {
  const std::optional<UnreachableOutput> first = FirstUnreachableOutput(data);
  if (!first) return std::nullopt;
  // A row's fields hold its inputs first, so with 4 inputs, output 1 is field 5.
  const std::size_t field = static_cast<std::size_t>(data.inputCount) + first->output;
  const int64_t line = files::LineOfValue(path, data, first->row, field);
  // When LineOfValue gives no positive line, the path stands alone, without a line number.
  return WarningAt(line > 0 ? path + ":" + std::to_string(line) : path, *first);
}

std::optional<std::string> StandardInputUnreachableOutputWarning(const DataSet& data) {
  const std::optional<UnreachableOutput> first = FirstUnreachableOutput(data);
  if (!first) return std::nullopt;
  return WarningAt("standard input", *first);
}

}  // namespace talvo
