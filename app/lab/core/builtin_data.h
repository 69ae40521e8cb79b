#ifndef TALVO_APP_LAB_BUILTIN_DATA_H
#define TALVO_APP_LAB_BUILTIN_DATA_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "talvo/data_set.h"

// The lab's built-in data sets: points of the plane (two inputs) in two
// classes (one output, 0 or 1), the classes taking turns row by row, so
// that a validation share taken from the end holds both.
namespace talvo::lab {

enum class BuiltinSet {
  // The four corners of the unit square, output the XOR of the corner's
  // coordinates, in the order (0, 0), (0, 1), (1, 0), (1, 1) again and
  // again: 4 rows without noise are XOR's truth table.
  kXor,
  // A disc of radius 0.5 about the origin (output 1) inside a ring from
  // radius 0.8 to 1 (output 0), points spread evenly over each area.
  kCircles,
  // Two interleaved half circles of radius 1: the upper one centred on
  // the origin (output 0), the lower one on (1, 0.5) (output 1).
  kTwoMoons,
  // Two arms winding one and a half turns out from the centre, half a
  // turn apart (output 0 and 1).
  kSpiral,
};

// Which set, how many rows, and how much noise: every input moved by an
// amount drawn uniformly from [-noise, noise]. The same choice always
// gives the same rows: every draw comes from `seed` through a generator of
// the lab's own (SplitMix64, mixed with the set).
struct BuiltinChoice {
  BuiltinSet set = BuiltinSet::kXor;
  std::size_t rows = 4;
  double noise = 0.0;
  uint64_t seed = 1;
};

// The rows of `choice`: rows >= 1 and noise >= 0 (std::invalid_argument
// otherwise).
DataSet MakeBuiltinData(const BuiltinChoice& choice);

// "XOR", "circles", "two moons", "spiral".
const char* BuiltinSetName(BuiltinSet set);

// A short description of the choice, "XOR, 4 rows" or
// "spiral, 256 rows, noise 0.1".
std::string BuiltinDescription(const BuiltinChoice& choice);

}  // namespace talvo::lab

#endif
