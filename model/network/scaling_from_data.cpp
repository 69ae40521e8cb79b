// Scaling chosen from a data set: the rule is in model/files/README.md,
// "Scaling".
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "talvo/network.h"

namespace talvo {

namespace {

// Where a side's values are mapped.
enum class Target {
  kNone,         // left as they are
  kRange,        // the smallest to `low`, the largest to `high`
  kStandardize,  // the mean to 0, one deviation to 1
};

struct SideRule {
  Target target;
  double low, high;
};

SideRule OutputRule(Activation activation) {
  switch (activation) {
    case Activation::kLogistic:
    case Activation::kStepwise:
    case Activation::kLinearPiece:
    case Activation::kRelu:
    case Activation::kLeakyRelu:
      return {Target::kRange, 0.0, 1.0};
    case Activation::kTanh:
    case Activation::kStepwiseSymmetric:
    case Activation::kLinearPieceSymmetric:
      return {Target::kRange, -1.0, 1.0};
    case Activation::kLinear:
      return {Target::kStandardize, 0.0, 0.0};
    case Activation::kSoftmax:
      break;
  }
  return {Target::kNone, 0.0, 0.0};
}

// Column `column` of a row-major array of `width` columns and `rows` rows.
std::vector<double> Column(const std::vector<float>& values, std::size_t rows, std::size_t width,
                           std::size_t column) {
  std::vector<double> out(rows);
  for (std::size_t r = 0; r < rows; ++r) out[r] = values[r * width + column];
  return out;
}

// The map of one column, worked out in double and rounded once to float;
// a constant column keeps scale 1 and goes to the middle of the target.
void AppendMap(const std::vector<double>& column, const SideRule& rule, std::vector<float>& scale,
               std::vector<float>& offset) {
  const auto [lowest, highest] = std::minmax_element(column.begin(), column.end());
  double s = 1.0, o = 0.0;
  if (rule.target == Target::kRange) {
    if (*highest > *lowest) {
      s = (rule.high - rule.low) / (*highest - *lowest);
      o = rule.low - *lowest * s;
    } else {
      o = (rule.low + rule.high) / 2 - *lowest;
    }
  } else {
    double sum = 0.0;
    for (double v : column) sum += v;
    const double mean = sum / static_cast<double>(column.size());
    double squares = 0.0;
    for (double v : column) squares += (v - mean) * (v - mean);
    const double deviation = std::sqrt(squares / static_cast<double>(column.size()));
    if (deviation > 0.0) s = 1.0 / deviation;
    o = -mean * s;
  }
  scale.push_back(static_cast<float>(s));
  offset.push_back(static_cast<float>(o));
}

void ScaleSide(const std::vector<float>& values, std::size_t rows, std::size_t width,
               const SideRule& rule, std::vector<float>& scale, std::vector<float>& offset) {
  if (rule.target == Target::kNone) return;
  for (std::size_t k = 0; k < width; ++k) {
    AppendMap(Column(values, rows, width, k), rule, scale, offset);
  }
}

}  // namespace

Scaling ScalingFromData(const Network& net, const DataSet& data) {
  if (data.inputCount != net.InputCount() || data.outputCount != net.OutputCount()) {
    throw std::invalid_argument(
        "the data's rows have " + std::to_string(data.inputCount) + " inputs and " +
        std::to_string(data.outputCount) + " outputs, the network's " +
        std::to_string(net.InputCount()) + " and " + std::to_string(net.OutputCount()));
  }
  if (data.rowCount == 0) throw std::invalid_argument("the data has no rows to scale by");
  const std::size_t inputs = static_cast<std::size_t>(data.inputCount);
  const std::size_t outputs = static_cast<std::size_t>(data.outputCount);
  Scaling scaling;
  ScaleSide(data.inputs, data.rowCount, inputs, {Target::kRange, -1.0, 1.0}, scaling.inputScale,
            scaling.inputOffset);
  ScaleSide(data.outputs, data.rowCount, outputs, OutputRule(net.Layers().back().activation),
            scaling.outputScale, scaling.outputOffset);
  return scaling;
}

}  // namespace talvo
