#include "app/lab/core/builtin_data.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace talvo::lab {
namespace {

constexpr double kPi = 3.14159265358979323846;

// SplitMix64: the same sequence for a seed on every platform.
class Draws {
public:
  explicit Draws(uint64_t seed) : state(seed) {}

  // Uniform in [0, 1), from the top 53 bits of a draw.
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  // Uniform in [-1, 1).
  double Signed() { return 2.0 * Unit() - 1.0; }

private:
  uint64_t Next() {
    uint64_t z = state += 0x9e3779b97f4a7c15u;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }

  uint64_t state;
};

struct Point {
  double x;
  double y;
  float desired;
};

// Row r's point before noise; each set draws what it needs, always in the
// same order.
Point XorPoint(std::size_t r) {
  const int corner = static_cast<int>(r % 4);
  const int a = corner >> 1;
  const int b = corner & 1;
  return {static_cast<double>(a), static_cast<double>(b), static_cast<float>(a ^ b)};
}

Point CirclesPoint(std::size_t r, Draws& draws) {
  const bool inner = r % 2 == 0;
  const double area = draws.Unit();
  const double angle = 2.0 * kPi * draws.Unit();
  // sqrt spreads points evenly over the area between the two radii.
  const double low = inner ? 0.0 : 0.8;
  const double high = inner ? 0.5 : 1.0;
  const double radius = std::sqrt(low * low + area * (high * high - low * low));
  return {radius * std::cos(angle), radius * std::sin(angle), inner ? 1.0f : 0.0f};
}

Point MoonsPoint(std::size_t r, Draws& draws) {
  const double t = kPi * draws.Unit();
  if (r % 2 == 0) return {std::cos(t), std::sin(t), 0.0f};
  return {1.0 - std::cos(t), 0.5 - std::sin(t), 1.0f};
}

Point SpiralPoint(std::size_t r, std::size_t rows) {
  const std::size_t arm = r % 2;
  const std::size_t perArm = (rows + 1) / 2;
  const double t = perArm > 1 ? static_cast<double>(r / 2) / static_cast<double>(perArm - 1) : 0.0;
  const double angle = 3.0 * kPi * t + kPi * static_cast<double>(arm);
  const double radius = 0.1 + 0.9 * t;
  return {radius * std::cos(angle), radius * std::sin(angle), static_cast<float>(arm)};
}

// Each set its own stream, so that XOR and spiral of one seed are not
// drawn from the same numbers.
uint64_t StreamOf(const BuiltinChoice& c) {
  return c.seed ^ (0x5bd1e995u * (static_cast<uint64_t>(c.set) + 1));
}

}  // namespace

DataSet MakeBuiltinData(const BuiltinChoice& choice) {
  if (choice.rows == 0) throw std::invalid_argument("a built-in set needs at least one row");
  if (!(choice.noise >= 0.0)) throw std::invalid_argument("the noise must not be negative");
  Draws draws(StreamOf(choice));
  DataSet data;
  data.inputCount = 2;
  data.outputCount = 1;
  data.rowCount = choice.rows;
  data.inputs.reserve(2 * choice.rows);
  data.outputs.reserve(choice.rows);
  for (std::size_t r = 0; r < choice.rows; ++r) {
    Point p{};
    switch (choice.set) {
      case BuiltinSet::kXor: p = XorPoint(r); break;
      case BuiltinSet::kCircles: p = CirclesPoint(r, draws); break;
      case BuiltinSet::kTwoMoons: p = MoonsPoint(r, draws); break;
      case BuiltinSet::kSpiral: p = SpiralPoint(r, choice.rows); break;
    }
    // The noise is drawn for every row, noise 0 or not, so that the points
    // of a set move smoothly as the noise grows.
    const double dx = choice.noise * draws.Signed();
    const double dy = choice.noise * draws.Signed();
    data.inputs.push_back(static_cast<float>(p.x + dx));
    data.inputs.push_back(static_cast<float>(p.y + dy));
    data.outputs.push_back(p.desired);
  }
  return data;
}

const char* BuiltinSetName(BuiltinSet set) {
  switch (set) {
    case BuiltinSet::kXor: return "XOR";
    case BuiltinSet::kCircles: return "circles";
    case BuiltinSet::kTwoMoons: return "two moons";
    case BuiltinSet::kSpiral: return "spiral";
  }
  return "?";
}

std::string BuiltinDescription(const BuiltinChoice& choice) {
  std::ostringstream text;
  text << BuiltinSetName(choice.set) << ", " << choice.rows
       << (choice.rows == 1 ? " row" : " rows");
  if (choice.noise > 0.0) text << ", noise " << choice.noise;
  return text.str();
}

}  // namespace talvo::lab
