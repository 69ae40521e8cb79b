/*
 * Lays out the error plot's axes: a logarithmic span of whole decades for the errors, positions on
 * that span, linear ticks for epochs, and decade labels.
 */
#include "app/lab/core/plot_scale.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace talvo::lab {

Decades DecadesCovering(const std::vector<double>& values) {
  double smallest = std::numeric_limits<double>::infinity();
  double largest = 0.0;
  for (const double v : values) {
    // The negated test also drops NaN.
    if (!(v > 0.0) || !std::isfinite(v)) continue;
    smallest = std::min(smallest, v);
    largest = std::max(largest, v);
  }
  if (largest == 0.0) return {};
  // Example: 0.003 and 0.2 give floor(-2.52) = -3 and ceil(-0.70) = 0.
  Decades d{static_cast<int>(std::floor(std::log10(smallest))),
            static_cast<int>(std::ceil(std::log10(largest)))};
  if (d.high == d.low) ++d.high;
  return d;
}

double DecadePosition(double value, const Decades& decades) {
  if (!(value > 0.0)) return 0.0;
  return (std::log10(value) - decades.low) / static_cast<double>(decades.high - decades.low);
}

std::vector<double> LinearTicks(double low, double high, int most) {
  std::vector<double> ticks;
  if (!(high > low) || most < 1) return ticks;
  const double span = high - low;
  // Example: 0 to 1000 with most 5: 200 floors to a step of 100, which gives 10 steps, too many;
  // factor 2 gives a step of 200 and ticks 0, 200, ..., 1000.
  double step = std::pow(10.0, std::floor(std::log10(span / most)));
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    if (span / (step * factor) <= most) {
      step *= factor;
      break;
    }
  }
  // The small slack keeps a last tick that rounding puts just above high.
  for (double t = std::ceil(low / step) * step; t <= high + step * 1e-9; t += step) {
    ticks.push_back(t);
  }
  return ticks;
}

std::string DecadeLabel(int exponent) {
  if (exponent >= 0 && exponent <= 4) {
    return std::to_string(static_cast<long>(std::pow(10, exponent)));
  }
  if (exponent >= -3 && exponent < 0) {
    // -2 gives "0." plus one zero plus "1": 0.01.
    return "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + "1";
  }
  return std::string("1e") + (exponent < 0 ? "-" : "+") + (std::abs(exponent) < 10 ? "0" : "") +
         std::to_string(std::abs(exponent));
}

}  // namespace talvo::lab
