#ifndef TALVO_APP_LAB_PLOT_SCALE_H
#define TALVO_APP_LAB_PLOT_SCALE_H

#include <string>
#include <vector>

// The error plot's axes: epochs on a linear axis, errors on a logarithmic
// one over whole decades.
namespace talvo::lab {

// 10^low .. 10^high, low < high.
struct Decades {
  int low = -3;
  int high = 0;
};

// The fewest whole decades that hold every value of `values` that is
// finite and above 0 (others are ignored); -3 .. 0 when there is none. A
// value that is a power of ten bounds its decade (0.01 gives -2 .. -1
// alone, never -3 .. -2).
Decades DecadesCovering(const std::vector<double>& values);

// Where `value` lies on the axis of `decades`: 0 at 10^low, 1 at 10^high,
// by its logarithm; values at or below 0 lie at 0.
double DecadePosition(double value, const Decades& decades);

// Tick values for a linear axis from `low` to `high` (low < high): every
// multiple in that range of the smallest step, 1, 2 or 5 times a power of
// ten, that divides the range into at most `most` steps.
std::vector<double> LinearTicks(double low, double high, int most);

// The label of decade `exponent`'s tick: "1", "10", "0.1", "1e-05".
std::string DecadeLabel(int exponent);

}  // namespace talvo::lab

#endif
