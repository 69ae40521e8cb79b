// Evaluation of talvo::Network against the long-hand reference, bit for
// bit, over every activation and shapes that cross the kernel's blocks and
// tiles, whatever the threads and the rows at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kernel_fixture.h"
#include "network_reference.h"
#include "talvo/feed_forward_net.h"
#include "talvo/network.h"

namespace talvo {
namespace {

using reference::ReferenceNetworkEvaluate;

struct Case {
  const char* name;
  int32_t inputs;
  std::vector<Layer> layers;
  std::size_t rows;
};

// Widths 1, 0 hidden layers, more inputs than a depth block of the product
// (256), widths 1 to 40 around every build's vectors and tiles, rows not a
// multiple of the block (64), steepness not 1.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const ActivationInfo& a : Activations()) {
    if (!AllowedInHiddenLayer(a.activation)) continue;
    cases.push_back({a.name, 3, {Layer{5, a.activation, 0.75f}, Layer{2, a.activation}}, 37});
  }
  cases.push_back(
      {"softmax output", 4, {Layer{6, Activation::kTanh}, Layer{3, Activation::kSoftmax}}, 21});
  cases.push_back({"softmax of one", 2, {Layer{1, Activation::kSoftmax, 3.0f}}, 5});
  cases.push_back({"no hidden layer", 3, {Layer{2}}, 17});
  cases.push_back(
      {"width one", 1, {Layer{1, Activation::kRelu}, Layer{1, Activation::kLinear}}, 16});
  cases.push_back({"wide",
                   150,
                   {Layer{70, Activation::kLeakyRelu}, Layer{40, Activation::kLogistic},
                    Layer{5, Activation::kSoftmax}},
                   45});
  cases.push_back({"no inputs", 0, {Layer{3, Activation::kTanh}, Layer{2}}, 3});
  cases.push_back({"longer than a depth block",
                   300,
                   {Layer{33, Activation::kTanh}, Layer{17, Activation::kLogistic}},
                   70});
  static const std::vector<std::string> widths = [] {
    std::vector<std::string> names;
    for (int32_t w = 1; w <= 40; ++w) names.push_back("width " + std::to_string(w));
    return names;
  }();
  for (int32_t w = 1; w <= 40; ++w) {
    cases.push_back({widths[static_cast<std::size_t>(w - 1)].c_str(),
                     w + 3,
                     {Layer{w, Activation::kLinear, 1.25f}, Layer{w, Activation::kLogistic}},
                     70});
  }
  return cases;
}

// Rows of inputs in [-4, 4], with a few exact zeros.
std::vector<float> Inputs(int32_t inputs, std::size_t rows, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> value(-4.0f, 4.0f);
  std::vector<float> x(static_cast<std::size_t>(inputs) * rows);
  for (float& v : x) v = gen() % 16 == 0 ? 0.0f : value(gen);
  return x;
}

// Biases drawn too (new networks start them at 0), so that every sum is
// off-centre.
Network WithBiases(Network net, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  for (int32_t i = 0; i < net.CountWeights(); ++i) net.MutableWeights()[i] += value(gen);
  return net;
}

std::vector<float> ReferenceRows(const Network& net, const std::vector<float>& x,
                                 std::size_t rows) {
  std::vector<float> out;
  const auto in = static_cast<std::size_t>(net.InputCount());
  for (std::size_t r = 0; r < rows; ++r) {
    const std::vector<float> row(x.begin() + static_cast<std::ptrdiff_t>(r * in),
                                 x.begin() + static_cast<std::ptrdiff_t>((r + 1) * in));
    const std::vector<float> y = ReferenceNetworkEvaluate(net, row);
    out.insert(out.end(), y.begin(), y.end());
  }
  return out;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

std::string FirstDifference(const std::vector<float>& got, const std::vector<float>& want) {
  for (std::size_t i = 0; i < got.size() && i < want.size(); ++i) {
    if (std::memcmp(&got[i], &want[i], sizeof(float)) != 0) {
      return "value " + std::to_string(i) + ": " + std::to_string(got[i]) + " against " +
             std::to_string(want[i]);
    }
  }
  return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size());
}

void ExpectRowsMatchReference(const Network& net, std::size_t rows, uint32_t seed) {
  const std::vector<float> x = Inputs(net.InputCount(), rows, seed);
  const std::vector<float> want = ReferenceRows(net, x, rows);
  for (int32_t threads = 1; threads <= 8; ++threads) {
    std::vector<float> got(want.size(), -7.0f);
    EvaluateRows(net, x.data(), rows, got.data(), threads);
    EXPECT_TRUE(SameBits(got, want)) << threads << " threads, " << FirstDifference(got, want);
  }
  // One row at a time, as Evaluate takes them.
  std::vector<float> single;
  const auto in = static_cast<std::size_t>(net.InputCount());
  for (std::size_t r = 0; r < rows; ++r) {
    const std::vector<float> y =
        net.Evaluate(std::vector<float>(x.begin() + r * in, x.begin() + (r + 1) * in));
    single.insert(single.end(), y.begin(), y.end());
  }
  EXPECT_TRUE(SameBits(single, want)) << "Evaluate, " << FirstDifference(single, want);
}

// Each test once with the plain build of the kernel, once with the widest
// this processor runs.
class NetworkKernels : public Kernels {};
INSTANTIATE_KERNEL_TESTS(NetworkKernels);

TEST_P(NetworkKernels, EveryActivationAndShapeGivesTheReferencesBits) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    ExpectRowsMatchReference(WithBiases(Network(c.inputs, c.layers, 3), 11), c.rows, 5);
  }
}

TEST_P(NetworkKernels, LargeSumsReachEveryActivationsEnds) {
  // Weights of 20 make sums of up to a few hundred: exp overflows and
  // underflows, and t crosses every fixed point of the stepwise pieces.
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    Network net(c.inputs, c.layers, 8);
    for (int32_t i = 0; i < net.CountWeights(); ++i) net.MutableWeights()[i] *= 20.0f;
    ExpectRowsMatchReference(WithBiases(net, 4), c.rows, 6);
  }
}

TEST_P(NetworkKernels, ScalingIsAppliedOnBothSides) {
  Network net =
      WithBiases(Network(2, {Layer{4, Activation::kTanh}, Layer{2, Activation::kLinear}}, 1), 2);
  net.SetScaling({{0.5f, 3.0f}, {-1.0f, 0.25f}, {0.1f, 4.0f}, {0.5f, -2.0f}});
  ExpectRowsMatchReference(net, 40, 9);
  // Output scaling by hand: a linear net with one weight 1 and bias 0 is
  // t = x, so out = (x - offset) / scale exactly as floats give it.
  Network identity(1, {Layer{1, Activation::kLinear}});
  identity.ImportWeights({1.0f, 0.0f});
  identity.SetScaling({{2.0f}, {1.0f}, {4.0f}, {0.5f}});
  EXPECT_EQ(identity.Evaluate({3.0f}), std::vector<float>{(7.0f - 0.5f) / 4.0f});
}

// How far a Network's outputs may lie from FeedForwardNet's for the same
// weights and inputs. The two round differently: FeedForwardNet adds each
// exact product to a float sum with one rounding to float (a second, in
// double first, is below 2^-29 of it), the Network fuses each with one
// rounding; either sum of n terms is within gamma_n sum |w_k x_k| of the
// exact one, gamma_n = n u / (1 - n u), u = 2^-24 (1 + 2^-28). So the
// sums differ by at most 2 gamma_n sum |w_k x_k| plus sum |w_k| dx_k from
// inputs that already differ by dx_k. The logistic has slope at most 1/4,
// and the two logistics differ by at most 2^-21 at the same sum
// (FeedForwardNet's is rounded once from double, ours is within
// 1.94 * 2^-23 relative: E's 0.94 ulp and two roundings); so a layer's
// outputs differ by 1/4 of their sums' difference plus 2^-21.
std::vector<double> AgreementBound(const FeedForwardNet& net, const std::vector<float>& row) {
  const double u = std::ldexp(1.0, -24) * (1.0 + std::ldexp(1.0, -28));
  std::vector<double> x(row.begin(), row.end());
  std::vector<double> dx(row.size(), 0.0);
  for (const NeuronLayer& layer : net.layers) {
    std::vector<double> y;
    std::vector<double> dy;
    const int32_t n = layer.inputsPerNeuron + 1;
    const double gamma = n * u / (1.0 - n * u);
    for (const Neuron& neuron : layer.neurons) {
      double sum = -neuron.weights.back();
      double magnitude = std::fabs(neuron.weights.back());
      double carried = 0.0;
      for (int32_t k = 0; k + 1 < n; ++k) {
        const double w = neuron.weights[static_cast<std::size_t>(k)];
        sum += w * x[static_cast<std::size_t>(k)];
        magnitude += std::fabs(w * x[static_cast<std::size_t>(k)]);
        carried += std::fabs(w) * dx[static_cast<std::size_t>(k)];
      }
      y.push_back(1.0 / (1.0 + std::exp(-sum)));
      dy.push_back(0.25 * (2.0 * gamma * magnitude + carried * (1.0 + gamma)) +
                   std::ldexp(1.0, -21));
    }
    x = y;
    dx = dy;
  }
  return dx;
}

TEST(NetworkEvaluate, AgreesWithFeedForwardNetWithinTheDerivedBound) {
  const NetworkShape shapes[] = {{2, 1, 1, 2}, {3, 2, 2, 5}, {16, 4, 2, 32}, {100, 3, 1, 60}};
  for (const NetworkShape& shape : shapes) {
    const FeedForwardNet ffn(shape.inputs, shape.outputs, shape.hidden, shape.width);
    const Network net(ffn);
    const std::vector<float> x = Inputs(shape.inputs, 50, 17);
    double closest = 1e30;
    int differing = 0;
    for (std::size_t r = 0; r < 50; ++r) {
      const auto in = static_cast<std::size_t>(shape.inputs);
      const std::vector<float> row(x.begin() + static_cast<std::ptrdiff_t>(r * in),
                                   x.begin() + static_cast<std::ptrdiff_t>((r + 1) * in));
      const std::vector<float> ours = net.Evaluate(row);
      const std::vector<float> theirs = ffn.Evaluate(row);
      const std::vector<double> bound = AgreementBound(ffn, row);
      for (std::size_t j = 0; j < ours.size(); ++j) {
        const double gap = std::fabs(static_cast<double>(ours[j]) - theirs[j]);
        EXPECT_LE(gap, bound[j]) << "shape " << shape.inputs << "-" << shape.width << ", row " << r;
        closest = std::min(closest, bound[j] - gap);
        differing += ours[j] != theirs[j];
        EXPECT_LT(bound[j], 1e-2) << "a bound this loose would test little";
      }
    }
    EXPECT_GE(closest, 0.0);
    RecordProperty("differing_" + std::to_string(shape.width), differing);
  }
}

TEST(NetworkEvaluate, WrongInputCountGivesNothing) {
  const Network net(3, {Layer{2}});
  EXPECT_TRUE(net.Evaluate({1.0f, 2.0f}).empty());
  EXPECT_TRUE(net.Evaluate({1.0f, 2.0f, 3.0f, 4.0f}).empty());
}

TEST(NetworkEvaluate, NaNReachesTheOutputsItFeeds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case& c : Cases()) {
    if (c.inputs == 0) continue;
    SCOPED_TRACE(c.name);
    const Network net = WithBiases(Network(c.inputs, c.layers, 2), 3);
    std::vector<float> x(static_cast<std::size_t>(c.inputs), 0.5f);
    x[0] = nan;
    for (float y : net.Evaluate(x)) EXPECT_TRUE(std::isnan(y));
  }
}

TEST(NetworkEvaluate, ThreadsEvaluatingAtOnceGetTheSameBits) {
  // Six callers at once, each sharing its rows with the pool, one of them
  // in another rounding mode: every share sets its own thread's state.
  const Network net = WithBiases(
      Network(12, {Layer{40, Activation::kLogistic}, Layer{3, Activation::kLinear}}, 6), 7);
  const std::size_t rows = 3000;
  const std::vector<float> x = Inputs(12, rows, 8);
  std::vector<float> want(rows * 3);
  EvaluateRows(net, x.data(), rows, want.data(), 1);
  std::vector<std::vector<float>> got(6, std::vector<float>(rows * 3));
  std::vector<std::thread> callers;
  for (int i = 0; i < 6; ++i) {
    callers.emplace_back([&, i] {
      if (i == 0) std::fesetround(FE_UPWARD);
      EvaluateRows(net, x.data(), rows, got[static_cast<std::size_t>(i)].data(), 1 + i % 3);
      if (i == 0) std::fesetround(FE_TONEAREST);
    });
  }
  for (std::thread& caller : callers) caller.join();
  for (const std::vector<float>& g : got)
    EXPECT_TRUE(SameBits(g, want)) << FirstDifference(g, want);
}

TEST(NetworkEvaluate, SameBitsOnEveryRun) {
  const Network net = WithBiases(
      Network(30, {Layer{64, Activation::kTanh}, Layer{10, Activation::kSoftmax}}, 4), 5);
  const std::size_t rows = 5000;
  const std::vector<float> x = Inputs(30, rows, 3);
  std::vector<float> first(rows * 10);
  EvaluateRows(net, x.data(), rows, first.data(), 0);
  for (int run = 0; run < 3; ++run) {
    for (int32_t threads : {0, 3, 8}) {
      std::vector<float> again(rows * 10);
      EvaluateRows(net, x.data(), rows, again.data(), threads);
      EXPECT_TRUE(SameBits(again, first)) << threads << " threads";
    }
  }
}

}  // namespace
}  // namespace talvo
