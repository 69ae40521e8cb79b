// FeedForwardNet::Evaluate of the default network against fann_run on the
// same weights and inputs, one thread, timed as a user's program would: a
// loop of calls over 64 inputs, the clock around it, the fastest of several
// alternating rounds of each side. Only the installed headers and FANN's.
//
//   installed_evaluate [--rounds=N] [--calls=N]
#include <floatfann.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "talvo/feed_forward_net.h"

namespace {

// The least ratio of FANN's time over ours that the line asks for.
constexpr double kTarget = 1.1;

struct FannDeleter {
  void operator()(fann* ann) const { fann_destroy(ann); }
};

// FANN's network of the same function and weights: sigmoid at steepness
// 0.5 is our logistic; its bias neuron sends +1 where ours sends -1.
std::unique_ptr<fann, FannDeleter> SameInFann(const FeedForwardNet& net) {
  std::vector<unsigned> widths{static_cast<unsigned>(net.inputCount)};
  for (const NeuronLayer& layer : net.layers) {
    widths.push_back(static_cast<unsigned>(layer.neurons.size()));
  }
  std::unique_ptr<fann, FannDeleter> ann(
      fann_create_standard_array(static_cast<unsigned>(widths.size()), widths.data()));
  fann_set_activation_function_hidden(ann.get(), FANN_SIGMOID);
  fann_set_activation_function_output(ann.get(), FANN_SIGMOID);
  fann_set_activation_steepness_hidden(ann.get(), 0.5f);
  fann_set_activation_steepness_output(ann.get(), 0.5f);
  std::vector<fann_connection> connections(fann_get_total_connections(ann.get()));
  fann_get_connection_array(ann.get(), connections.data());
  // FANN lists connections in the same order as our weights.
  const std::vector<float> weights = net.ExportWeights();
  std::size_t i = 0;
  for (const NeuronLayer& layer : net.layers) {
    for (const Neuron& neuron : layer.neurons) {
      for (int32_t k = 0; k < neuron.weightCount; ++k, ++i) {
        connections[i].weight = k + 1 == neuron.weightCount ? -weights[i] : weights[i];
      }
    }
  }
  fann_set_weight_array(ann.get(), connections.data(), static_cast<unsigned>(connections.size()));
  return ann;
}

// Call i's input among the 64.
std::size_t Row(long i) { return static_cast<std::size_t>(i & 63); }

double Seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  // Many short rounds: the fastest of each side comes from moments when
  // nothing else slowed the core, which may come and go within seconds.
  int rounds = 150;
  long calls = 50000;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--rounds=", 0) == 0) {
      rounds = std::max(1, std::atoi(arg.c_str() + 9));
    } else if (arg.rfind("--calls=", 0) == 0) {
      calls = std::max(1L, std::atol(arg.c_str() + 8));
    } else {
      std::fprintf(stderr, "usage: installed_evaluate [--rounds=N] [--calls=N]\n");
      return 2;
    }
  }
  const FeedForwardNet net;
  const auto ann = SameInFann(net);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<std::vector<float>> inputs(64, std::vector<float>(2));
  for (auto& row : inputs) for (float& x : row) x = value(rng);
  float largest = 0.0f;
  for (auto& row : inputs) {
    const std::vector<float> y = net.Evaluate(row);
    const float* z = fann_run(ann.get(), row.data());
    for (std::size_t j = 0; j < y.size(); ++j) largest = std::max(largest, std::abs(y[j] - z[j]));
  }
  double ours = 1e300, theirs = 1e300;
  volatile float sink = 0.0f;
  for (int r = 0; r < rounds; ++r) {
    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i) sink = net.Evaluate(inputs[Row(i)])[0];
    ours = std::min(ours, Seconds(start));
    start = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i) sink = fann_run(ann.get(), inputs[Row(i)].data())[0];
    theirs = std::min(theirs, Seconds(start));
  }
  const double ratio = theirs / ours;
  std::printf("| default network 2-3-3-2, one Evaluate | %.1f | %.1f | %.2fx | %.1fx | %s |"
              " largest output difference %.3g |\n",
              ours / static_cast<double>(calls) * 1e9, theirs / static_cast<double>(calls) * 1e9,
              ratio, kTarget, ratio >= kTarget ? "yes" : "NO", largest);
  return largest < 1e-5f && sink > 0.0f ? 0 : 1;
}
