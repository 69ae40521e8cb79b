// Networks of the layered form learn what they are built for: XOR with
// logistic and with tanh layers, two moons with ReLU hidden layers, and
// sin over [-pi, pi] with tanh hidden layers and a linear output, each to
// a stated error, the networks drawn from fixed seeds.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "talvo/network.h"
#include "talvo/training.h"

namespace {

using talvo::Activation;

constexpr double kPi = 3.14159265358979323846;

talvo::DataSet Xor(float low) {
  return {2, 1, 4, {0, 0, 0, 1, 1, 0, 1, 1}, {low, 1, 1, low}};
}

// `count` points of two interleaved half circles, radius 1, the second
// shifted by (1, -0.5), with normal noise of deviation 0.1: label 0 on
// the first, 1 on the second.
talvo::DataSet TwoMoons(std::size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> angle(0.0, kPi);
  std::normal_distribution<double> noise(0.0, 0.1);
  talvo::DataSet data{2, 1, count, {}, {}};
  for (std::size_t i = 0; i < count; ++i) {
    const double a = angle(rng);
    const bool second = i % 2 == 1;
    const double x = second ? 1.0 - std::cos(a) : std::cos(a);
    const double y = second ? 0.5 - std::sin(a) : std::sin(a);
    data.inputs.push_back(static_cast<float>(x + noise(rng)));
    data.inputs.push_back(static_cast<float>(y + noise(rng)));
    data.outputs.push_back(second ? 1.0f : 0.0f);
  }
  return data;
}

// sin x at `count` points evenly spaced over [-pi, pi].
talvo::DataSet Sine(std::size_t count) {
  talvo::DataSet data{1, 1, count, {}, {}};
  for (std::size_t i = 0; i < count; ++i) {
    const double x = -kPi + 2.0 * kPi * static_cast<double>(i) / static_cast<double>(count - 1);
    data.inputs.push_back(static_cast<float>(x));
    data.outputs.push_back(static_cast<float>(std::sin(x)));
  }
  return data;
}

talvo::TrainingOptions Rprop(int64_t epochs, double target) {
  talvo::TrainingOptions options;
  options.maxEpochs = epochs;
  options.targetError = target;
  return options;
}

}  // namespace

TEST(Learning, XorWithLogisticAndWithTanhLayers) {
  struct Case {
    Activation activation;
    float low;  // the desired output for "false"
  };
  for (const Case c : {Case{Activation::kLogistic, 0.0f}, Case{Activation::kTanh, -1.0f}}) {
    SCOPED_TRACE(talvo::ActivationName(c.activation));
    talvo::Network net = talvo::Network::FromWidths({2, 4, 1}, c.activation, c.activation, 1);
    const talvo::DataSet data = Xor(c.low);
    const talvo::TrainingResult result = talvo::Train(net, data, Rprop(2000, 0.001));
    EXPECT_EQ(result.reason, talvo::StopReason::kTargetError) << "after " << result.epochs;
    for (std::size_t r = 0; r < 4; ++r) {
      const std::vector<float> out = net.Evaluate({data.inputs[2 * r], data.inputs[2 * r + 1]});
      ASSERT_EQ(out.size(), 1u);
      // An error of at most 0.001 on average leaves each output within
      // sqrt(4 * 0.001) < 0.07 of its target.
      EXPECT_LT(std::fabs(out[0] - data.outputs[r]), 0.07f) << "row " << r;
    }
  }
}

TEST(Learning, TwoMoonsWithReluHiddenLayers) {
  talvo::Network net =
      talvo::Network::FromWidths({2, 16, 16, 1}, Activation::kRelu, Activation::kLogistic, 0);
  const talvo::DataSet training = TwoMoons(400, 1);
  // Trained to a target: carried on, iRPROP-'s steps grow while the
  // logistic's saturated outputs (exactly 0 or 1) pass back nothing, and a
  // later step can throw the network off.
  const talvo::TrainingResult result = talvo::Train(net, training, Rprop(400, 0.01));
  EXPECT_EQ(result.reason, talvo::StopReason::kTargetError) << "after " << result.epochs;
  // On points of the same moons never trained on, at least 97% on the
  // right side of 0.5 (the moons overlap in a few points at this noise).
  const talvo::DataSet test = TwoMoons(1000, 2);
  std::size_t right = 0;
  for (std::size_t r = 0; r < test.rowCount; ++r) {
    const float y = net.Evaluate({test.inputs[2 * r], test.inputs[2 * r + 1]})[0];
    right += (y > 0.5f) == (test.outputs[r] > 0.5f) ? 1 : 0;
  }
  EXPECT_GE(right, 970u);
}

TEST(Learning, SineOverMinusPiToPiWithALinearOutput) {
  talvo::Network net =
      talvo::Network::FromWidths({1, 16, 1}, Activation::kTanh, Activation::kLinear, 0);
  const talvo::TrainingResult result = talvo::Train(net, Sine(200), Rprop(3000, 1e-4));
  EXPECT_EQ(result.reason, talvo::StopReason::kTargetError) << "after " << result.epochs;
  // Between the training points too: the mean squared error over 1001
  // points of the interval, none of them a training point but the ends,
  // below 2e-4, and no point off by more than 0.05.
  const talvo::DataSet between = Sine(1001);
  EXPECT_LT(talvo::MeanSquaredError(net, between), 2e-4);
  for (std::size_t r = 0; r < between.rowCount; ++r) {
    EXPECT_NEAR(net.Evaluate({between.inputs[r]})[0], between.outputs[r], 0.05)
        << "x " << between.inputs[r];
  }
}
