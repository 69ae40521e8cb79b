// Backward against finite differences of double implementations of each
// activation, and the derivatives at the pieces' ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/network/layer_kernel.h"

namespace talvo::network {
namespace {

// The smooth function each activation's derivative is taken from, in double.
double Smooth(Activation a, double t) {
  switch (a) {
    case Activation::kLogistic:
    case Activation::kStepwise: return 1.0 / (1.0 + std::exp(-t));
    case Activation::kTanh:
    case Activation::kStepwiseSymmetric: return std::tanh(t);
    case Activation::kLinear: return t;
    case Activation::kLinearPiece: return std::min(1.0, std::max(0.0, t));
    case Activation::kLinearPieceSymmetric: return std::min(1.0, std::max(-1.0, t));
    case Activation::kRelu: return std::max(0.0, t);
    case Activation::kLeakyRelu: return t > 0.0 ? t : 0.01 * t;
    case Activation::kSoftmax: break;
  }
  return 0.0;
}

struct Pass {
  float y;
  float delta;
};

// One neuron's output and the delta Backward gives for signal g at sum s
// (t = steepness * s).
Pass PassAt(Activation a, float steepness, float s, float g) {
  const float weights[2] = {s, 0.0f};  // one input of 1: the sum is s
  const LayerView layer{1, 1, a, steepness, weights};
  const float x = 1.0f;
  float t;
  LayerSums(layer, PackedLayer{}, &x, 1, 1, &t, 1);
  float y;
  Activate(layer, &t, 1, 1, &y, 1);
  float delta;
  Backward(layer, &t, &y, &g, &delta, 1);
  return {y, delta};
}

float DeltaAt(Activation a, float steepness, float s, float g) {
  return PassAt(a, steepness, s, g).delta;
}

// d/ds of g * f(steepness * s), central differences with step 1e-6: the
// error is about the third derivative times 1e-12, far below the tolerance.
// The stepwise pieces take the smooth function's slope where it has their
// output y: at t' = ln(y / (1 - y)) for the logistic, atanh(y) for tanh;
// beyond their end points, its slope at the end point (where the smooth
// function is 0.995 or -0.99 and 0.99).
double FiniteDifference(Activation a, double steepness, double s, double g, double y) {
  const double h = 1e-6;
  if (a == Activation::kStepwise) {
    y = std::min(0.995, std::max(0.005, y));
  } else if (a == Activation::kStepwiseSymmetric) {
    y = std::min(0.99, std::max(-0.99, y));
  }
  if (a == Activation::kStepwise || a == Activation::kStepwiseSymmetric) {
    const double t = a == Activation::kStepwise ? std::log(y / (1 - y)) : std::atanh(y);
    return g * steepness * (Smooth(a, t + h) - Smooth(a, t - h)) / (2 * h);
  }
  return g * (Smooth(a, steepness * (s + h)) - Smooth(a, steepness * (s - h))) / (2 * h);
}

TEST(Backward, MatchesFiniteDifferencesAwayFromKinks) {
  const Activation all[] = {Activation::kLogistic,
                            Activation::kTanh,
                            Activation::kLinear,
                            Activation::kLinearPiece,
                            Activation::kLinearPieceSymmetric,
                            Activation::kRelu,
                            Activation::kLeakyRelu,
                            Activation::kStepwise,
                            Activation::kStepwiseSymmetric};
  // Sums away from 0 and +-1, where the pieces bend.
  const float sums[] = {-6.3f, -2.2f, -0.61f, -0.13f, 0.27f, 0.55f, 1.9f, 4.4f};
  for (Activation a : all) {
    for (float steepness : {1.0f, 0.5f, 2.5f}) {
      for (float s : sums) {
        const float g = -0.7f;
        const Pass pass = PassAt(a, steepness, s, g);
        const double want = FiniteDifference(a, steepness, s, g, pass.y);
        // f' from the float output y carries a few ulps of y; 1e-6
        // relative and absolute covers them.
        EXPECT_NEAR(pass.delta, want, 1e-6 + 1e-6 * std::fabs(want))
            << ActivationName(a) << " steepness " << steepness << " sum " << s;
      }
    }
  }
}

TEST(Backward, PiecesAtTheirEnds) {
  struct End {
    Activation a;
    float t;
    float slope;
  };
  // 0 at and beyond a piece's ends, as relu's derivative is 0 at 0;
  // leaky relu keeps its slope 0.01 at 0.
  const End ends[] = {{Activation::kRelu, 0.0f, 0.0f},
                      {Activation::kRelu, 1e-30f, 1.0f},
                      {Activation::kLeakyRelu, 0.0f, 0.01f},
                      {Activation::kLinearPiece, 0.0f, 0.0f},
                      {Activation::kLinearPiece, 1.0f, 0.0f},
                      {Activation::kLinearPiece, 0.5f, 1.0f},
                      {Activation::kLinearPieceSymmetric, -1.0f, 0.0f},
                      {Activation::kLinearPieceSymmetric, 1.0f, 0.0f},
                      {Activation::kLinearPieceSymmetric, 2.0f, 0.0f}};
  for (const End& e : ends) {
    EXPECT_EQ(DeltaAt(e.a, 1.0f, e.t, 1.0f), e.slope) << ActivationName(e.a) << " at " << e.t;
  }
}

TEST(Backward, StepwiseTakesTheSmoothSlopeNotThePieces) {
  // At t = 4 the piece between 2.944439 and 5.293305 has slope
  // 0.045 / 2.348866 = 0.0192; training takes y (1 - y) at its output
  // y = 0.95 + (4 - 2.944439) 0.0192 = 0.970223, which is 0.0289.
  const float slope = DeltaAt(Activation::kStepwise, 1.0f, 4.0f, 1.0f);
  const double y = 0.95 + (4.0 - 2.944439) * (0.995 - 0.95) / (5.293305 - 2.944439);
  EXPECT_NEAR(slope, y * (1 - y), 1e-6);
  // Beyond the end points the output is 1 (or 0, -1), where y (1 - y) and
  // 1 - y^2 would be 0 and stop learning; the slope at the end point stands.
  EXPECT_NEAR(DeltaAt(Activation::kStepwiseSymmetric, 1.0f, 3.0f, 1.0f), 1 - 0.99 * 0.99, 1e-7);
  EXPECT_NEAR(DeltaAt(Activation::kStepwiseSymmetric, 1.0f, -30.0f, 1.0f), 1 - 0.99 * 0.99, 1e-7);
  EXPECT_NEAR(DeltaAt(Activation::kStepwise, 1.0f, 6.0f, 1.0f), 0.995 * 0.005, 1e-7);
  EXPECT_NEAR(DeltaAt(Activation::kStepwise, 1.0f, -6.0f, 1.0f), 0.995 * 0.005, 1e-7);
}

std::vector<double> SoftmaxDouble(const std::vector<double>& t) {
  double sum = 0;
  std::vector<double> e;
  for (double v : t) {
    e.push_back(std::exp(v));
    sum += e.back();
  }
  for (double& v : e) v /= sum;
  return e;
}

TEST(Backward, SoftmaxGivesItsJacobiansProduct) {
  const float weights[4 * 2] = {0.3f, 0.1f, -1.2f, 0.4f, 2.0f, -0.5f, 0.0f, 0.2f};
  const float steepness = 1.5f;
  const LayerView layer{1, 4, Activation::kSoftmax, steepness, weights};
  const float x = 1.0f;
  float t[4];
  float y[4];
  LayerSums(layer, PackedLayer{}, &x, 1, 1, t, 4);
  Activate(layer, t, 4, 1, y, 4);
  const float g[4] = {0.5f, -1.0f, 0.25f, 2.0f};
  float delta[4];
  Backward(layer, t, y, g, delta, 1);
  // d/ds_i of sum_j g_j softmax(steepness * s)_j, s_i = w_i - bias_i.
  std::vector<double> s = {0.3 - 0.1, -1.2 - 0.4, 2.0 + 0.5, 0.0 - 0.2};
  for (int i = 0; i < 4; ++i) {
    const double h = 1e-6;
    auto loss = [&](double si) {
      std::vector<double> ts;
      for (int k = 0; k < 4; ++k)
        ts.push_back(steepness * (k == i ? si : s[static_cast<std::size_t>(k)]));
      const std::vector<double> p = SoftmaxDouble(ts);
      double l = 0;
      for (int k = 0; k < 4; ++k) l += g[k] * p[static_cast<std::size_t>(k)];
      return l;
    };
    const double want =
        (loss(s[static_cast<std::size_t>(i)] + h) - loss(s[static_cast<std::size_t>(i)] - h)) /
        (2 * h);
    EXPECT_NEAR(delta[i], want, 1e-6 + 1e-6 * std::fabs(want)) << i;
  }
}

// Rows given to Backward at once give each row's deltas as that row alone
// does: a softmax row's sum must not reach into the next row. Three rows
// of three neurons with sums on both sides of every piece's ends.
TEST(Backward, RowsAtOnceGiveEachRowsOwnDeltas) {
  const Activation all[] = {Activation::kLogistic,   Activation::kTanh,
                            Activation::kLinear,     Activation::kLinearPiece,
                            Activation::kRelu,       Activation::kLeakyRelu,
                            Activation::kStepwise,   Activation::kStepwiseSymmetric,
                            Activation::kSoftmax,    Activation::kLinearPieceSymmetric};
  const float t[9] = {-2.5f, 0.0f, 0.4f, 1.5f, -0.3f, 0.9f, 3.0f, -1.2f, 0.05f};
  const float g[9] = {0.5f, -1.0f, 0.25f, 2.0f, -0.75f, 1.5f, -0.125f, 0.3f, -2.0f};
  const float weights[3 * 2] = {};
  for (Activation a : all) {
    SCOPED_TRACE(static_cast<int>(a));
    const LayerView layer{1, 3, a, 0.75f, weights};
    float y[9];
    Activate(layer, t, 3, 3, y, 3);
    float together[9];
    Backward(layer, t, y, g, together, 3);
    for (int r = 0; r < 3; ++r) {
      float alone[3];
      Backward(layer, t + 3 * r, y + 3 * r, g + 3 * r, alone, 1);
      for (int j = 0; j < 3; ++j) EXPECT_EQ(together[3 * r + j], alone[j]) << r << ' ' << j;
    }
  }
}

}  // namespace
}  // namespace talvo::network
