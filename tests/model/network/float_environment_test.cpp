// Evaluations give the same bits whatever rounding mode and flush-to-zero
// state the caller left, and leave that state as it was.
#include "model/network/float_environment.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>
#include <vector>

#include "talvo/network.h"

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace talvo::network {
namespace {

// A network whose outputs are subnormal for some rows (a logistic far out
// and a tanh of tiny sums), so that flushing would show.
Network Probe() {
  Network net(3,
              {Layer{8, Activation::kTanh}, Layer{4, Activation::kLogistic},
               Layer{3, Activation::kSoftmax}},
              9);
  for (int32_t i = 0; i < net.CountWeights(); ++i) net.MutableWeights()[i] *= 1.7f;
  return net;
}

std::vector<float> Rows() {
  std::vector<float> x;
  for (int r = 0; r < 50; ++r) {
    x.push_back(0.37f * static_cast<float>(r) - 9.0f);
    x.push_back(1e-39f * static_cast<float>(r));  // subnormal inputs
    x.push_back(static_cast<float>(r % 7) - 3.0f);
  }
  return x;
}

// The inputs are made before the caller's state changes: their own
// arithmetic is the caller's.
std::vector<float> Outputs(const Network& net, const std::vector<float>& x) {
  std::vector<float> y(50 * 3);
  EvaluateRows(net, x.data(), 50, y.data(), 2);
  return y;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(FloatEnvironment, RoundingModeChangesNothingAndIsRestored) {
  const Network net = Probe();
  const std::vector<float> x = Rows();
  const std::vector<float> want = Outputs(net, x);
  for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    const std::vector<float> got = Outputs(net, x);
    EXPECT_EQ(std::fegetround(), mode);
    std::fesetround(FE_TONEAREST);
    EXPECT_TRUE(SameBits(got, want)) << "mode " << mode;
  }
}

// Whether the arithmetic the kernels use rounds to nearest: on x86-64 that
// is SSE's MXCSR, which fegetround does not read (it reads the x87's).
bool RoundsToNearest() {
#if defined(__x86_64__)
  return (_mm_getcsr() & 0x6000u) == 0;
#else
  return std::fegetround() == FE_TONEAREST;
#endif
}

TEST(FloatEnvironment, SetsNearestInsideAndRestoresOnLeaving) {
  ASSERT_EQ(std::fesetround(FE_DOWNWARD), 0);
  EXPECT_FALSE(RoundsToNearest());
  {
    const FloatEnvironment environment;
    EXPECT_TRUE(RoundsToNearest());
  }
  EXPECT_FALSE(RoundsToNearest());
  EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
  std::fesetround(FE_TONEAREST);
}

#if defined(__x86_64__)
TEST(FloatEnvironment, FlushToZeroAndDenormalsAreZeroChangeNothing) {
  const Network net = Probe();
  const std::vector<float> x = Rows();
  const std::vector<float> want = Outputs(net, x);
  const unsigned before = _mm_getcsr();
  const unsigned ftzDaz = before | 0x8040u | 0x6000u;  // FTZ, DAZ, round toward zero
  _mm_setcsr(ftzDaz);
  const std::vector<float> got = Outputs(net, x);
  const unsigned after = _mm_getcsr();
  _mm_setcsr(before);
  EXPECT_TRUE(SameBits(got, want));
  EXPECT_EQ(after, ftzDaz);
  // A linear neuron of weight 1.5 and bias 0 passes a subnormal on, times
  // 1.5 exactly (3 * 2^-140 is a subnormal too), where DAZ or FTZ would
  // give 0.
  Network line(1, {Layer{1, Activation::kLinear}});
  line.ImportWeights({1.5f, 0.0f});
  _mm_setcsr(ftzDaz);
  const std::vector<float> tiny = line.Evaluate({0x1p-139f});
  _mm_setcsr(before);
  EXPECT_EQ(tiny, std::vector<float>{0x1.8p-139f});
  {
    _mm_setcsr(ftzDaz);
    const FloatEnvironment environment;
    EXPECT_EQ(_mm_getcsr() & 0xFFC0u, 0x1F80u);  // masks set, nearest, no FTZ or DAZ
  }
  _mm_setcsr(before);
}
#endif

}  // namespace
}  // namespace talvo::network
