// Network's portable kernel against FeedForwardNet's kernels, one thread,
// on shapes both can hold: evaluations a second and nanoseconds a weight
// for each shape and row count, and their ratio.
//
//   network_bench [--rows=R] [--activation=NAME]
// R (default: 10000 and 200000) rows per call; NAME (default logistic) the
// activation of every layer of the Network (FeedForwardNet's are logistic).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "talvo/evaluate_rows.h"
#include "talvo/feed_forward_net.h"
#include "talvo/network.h"

namespace {

struct Shape {
  const char* name;
  int32_t inputs, outputs, hidden, width;
};

constexpr Shape kShapes[] = {
    {"2-3-3-2", 2, 2, 2, 3},
    {"16-32-32-4", 16, 4, 2, 32},
    {"64-256-256-10", 64, 10, 2, 256},
    {"784-64-10", 784, 10, 1, 64},
};

// Seconds per call of `run`, the fastest of enough calls to take half a
// second (at least three).
template <class Run>
double Seconds(Run run) {
  using Clock = std::chrono::steady_clock;
  double best = 1e30;
  double total = 0.0;
  for (int calls = 0; calls < 3 || total < 0.5; ++calls) {
    const Clock::time_point start = Clock::now();
    run();
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    best = s < best ? s : best;
    total += s;
  }
  return best;
}

void Measure(const Shape& s, std::size_t rows, talvo::Activation activation) {
  const FeedForwardNet ffn(s.inputs, s.outputs, s.hidden, s.width);
  talvo::Network net(ffn);
  std::vector<talvo::Layer> layers = net.Layers();
  for (talvo::Layer& l : layers) l.activation = activation;
  talvo::Network other(s.inputs, layers);
  other.ImportWeights(net.Weights());
  std::mt19937 gen(1);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<float> x(rows * static_cast<std::size_t>(s.inputs));
  for (float& v : x) v = value(gen);
  std::vector<float> y(rows * static_cast<std::size_t>(s.outputs));
  const double ours = Seconds([&] { talvo::EvaluateRows(other, x.data(), rows, y.data(), 1); });
  const double theirs = Seconds([&] { talvo::EvaluateRows(ffn, x.data(), rows, y.data(), 1); });
  const double weights = static_cast<double>(net.CountWeights()) * static_cast<double>(rows);
  std::printf(
      "%-14s %7zu rows  Network %11.0f /s %6.3f ns/weight   FeedForwardNet %11.0f /s %6.3f "
      "ns/weight   ratio %.2f\n",
      s.name, rows, static_cast<double>(rows) / ours, ours * 1e9 / weights,
      static_cast<double>(rows) / theirs, theirs * 1e9 / weights, ours / theirs);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> rowCounts = {10000, 200000};
  talvo::Activation activation = talvo::Activation::kLogistic;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--rows=", 0) == 0) {
      rowCounts = {static_cast<std::size_t>(std::strtoull(arg.c_str() + 7, nullptr, 10))};
    } else if (arg.rfind("--activation=", 0) == 0 && talvo::ActivationNamed(arg.substr(13))) {
      activation = *talvo::ActivationNamed(arg.substr(13));
    } else {
      std::fprintf(stderr, "usage: network_bench [--rows=R] [--activation=NAME]\n");
      return 2;
    }
  }
  for (const Shape& s : kShapes) {
    for (std::size_t rows : rowCounts) Measure(s, rows, activation);
  }
  return 0;
}
