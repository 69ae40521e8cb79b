// Every evaluation kernel this processor has, forced in turn, against the
// long-hand reference, bit for bit; and EvaluateBatch against Evaluate.
#include "model/evaluate_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "model/feed_forward_net.h"
#include "reference_net.h"

namespace {

std::string IsaName(KernelIsa isa) {
  switch (isa) {
    case KernelIsa::kAvx512: return "Avx512";
    case KernelIsa::kAvx2: return "Avx2";
    default: return "Plain";
  }
}

}  // namespace

// Names the kernel in test output.
void PrintTo(KernelIsa isa, std::ostream* os) { *os << IsaName(isa); }

namespace {

// Runs each test with evaluations held to one kernel.
class Kernels : public testing::TestWithParam<KernelIsa> {
protected:
  void SetUp() override {
    if (GetParam() > SupportedKernelIsa()) {
      GTEST_SKIP() << "this processor cannot run the " << IsaName(GetParam())
                   << " kernel";
    }
  }
  const ScopedKernelIsaLimit limit{GetParam()};
};

size_t WeightCount(const ReferenceShape& s) {
  return static_cast<size_t>(
      FeedForwardNet(s.inputs, s.outputs, s.hidden, s.width).CountWeights());
}

FeedForwardNet NetWith(const ReferenceShape& s, const std::vector<float>& w) {
  FeedForwardNet net(s.inputs, s.outputs, s.hidden, s.width);
  EXPECT_TRUE(net.ImportWeights(w));
  return net;
}

std::string ShapeText(const ReferenceShape& s) {
  return "shape " + std::to_string(s.inputs) + ", " + std::to_string(s.outputs) +
         ", " + std::to_string(s.hidden) + ", " + std::to_string(s.width);
}

struct ValueRegime {
  const char* name;
  float scale;
  double specialShare;
};

// Ordinary values; products deep in the float subnormals; products past
// the largest float; and a sprinkling of zeros, subnormals, infinities,
// huge values and NaN among ordinary ones.
const ValueRegime kRegimes[] = {{"ordinary", 3.0f, 0.0},
                                {"subnormal sums", 1e-21f, 0.0},
                                {"overflowing sums", 1e21f, 0.0},
                                {"special values", 2.0f, 0.04}};

}  // namespace

// Widths run past one 64-neuron chunk and across multiples of the eight
// lanes, zero included, with and without hidden layers.
TEST_P(Kernels, MatchTheReferenceOverRandomShapesAndValues) {
  std::mt19937 rng(20261216);
  std::uniform_int_distribution<int32_t> size(0, 80);
  std::uniform_int_distribution<int32_t> hidden(0, 3);
  for (const ValueRegime& regime : kRegimes) {
    SCOPED_TRACE(regime.name);
    ReferenceValues values(rng, regime.scale, regime.specialShare);
    for (int trial = 0; trial < 30; ++trial) {
      const ReferenceShape s{size(rng), size(rng), hidden(rng), size(rng)};
      SCOPED_TRACE(ShapeText(s));
      const std::vector<float> weights = values.Array(WeightCount(s));
      const FeedForwardNet net = NetWith(s, weights);
      const std::vector<float> in = values.Array(static_cast<size_t>(s.inputs));
      ExpectSameBits(ReferenceEvaluate(s, weights, in), net.Evaluate(in));
    }
  }
}

// Under every rounding mode each kernel still performs the rule's
// operations, rounded as the mode says (the reference is computed under the
// same mode). Small and wide layers; ordinary sums, and sums near 1e-16,
// whose logistics lie within a few double ulps of 0.5, a float and so a
// boundary for these modes.
TEST_P(Kernels, MatchTheReferenceUnderEveryRoundingMode) {
  const ReferenceShape shapes[] = {{2, 2, 2, 3}, {5, 3, 1, 20}, {16, 4, 2, 32}, {40, 9, 1, 70}};
  std::mt19937 rng(11);
  for (const NamedRounding& rounding : kDirectedRoundings) {
    SCOPED_TRACE(rounding.name);
    for (const float scale : {1.5f, 1e-16f}) {
      ReferenceValues values(rng, scale, 0.0);
      for (const ReferenceShape& s : shapes) {
        SCOPED_TRACE(ShapeText(s));
        const std::vector<float> weights = values.Array(WeightCount(s));
        const FeedForwardNet net = NetWith(s, weights);
        for (int trial = 0; trial < 20; ++trial) {
          const std::vector<float> in = values.Array(static_cast<size_t>(s.inputs));
          std::vector<float> expected, actual;
          {
            const ScopedRounding scope(rounding.mode);
            expected = ReferenceEvaluate(s, weights, in);
            actual = net.Evaluate(in);
          }
          ExpectSameBits(expected, actual);
        }
      }
    }
  }
}

// Every shape of up to four inputs, outputs and hidden neurons a layer, the
// sizes whose activations can stay in one register from layer to layer,
// zero widths included.
TEST_P(Kernels, MatchTheReferenceOnEveryTinyShape) {
  std::mt19937 rng(17);
  for (const ValueRegime& regime : kRegimes) {
    SCOPED_TRACE(regime.name);
    ReferenceValues values(rng, regime.scale, regime.specialShare);
    for (int32_t inputs = 0; inputs <= 4; ++inputs) {
      for (int32_t outputs = 0; outputs <= 4; ++outputs) {
        for (int32_t hidden = 0; hidden <= 2; ++hidden) {
          for (int32_t width = 0; width <= 4; ++width) {
            const ReferenceShape s{inputs, outputs, hidden, width};
            SCOPED_TRACE(ShapeText(s));
            const std::vector<float> weights = values.Array(WeightCount(s));
            const FeedForwardNet net = NetWith(s, weights);
            const std::vector<float> in = values.Array(static_cast<size_t>(inputs));
            ExpectSameBits(ReferenceEvaluate(s, weights, in), net.Evaluate(in));
          }
        }
      }
    }
  }
}

namespace {

// Where the trap sits in a neuron of `inputs` inputs, and how many neurons
// the layer has: small layers (the scalar fast chain, long ones too), one
// to four groups of eight lanes (the fast vector kernel), more (the exact
// one), in and past the transposed blocks.
struct TrapCase {
  int32_t neurons;
  int32_t inputs;
  int32_t at;
};

const TrapCase kTraps[] = {{3, 2, 0},   {4, 12, 10}, {1, 2, 0},    {2, 40, 33},
                           {10, 9, 0},  {12, 5, 3},   {17, 9, 7},
                           {22, 3, 1},  {30, 9, 0},  {40, 11, 2},  {70, 9, 0},
                           {70, 20, 18}, {130, 12, 10}};

// A float in -16 .. -4 whose last significand bit is 1.
float OddNegative(std::mt19937& rng) {
  std::uniform_real_distribution<float> value(4.0f, 16.0f);
  float s = value(rng);
  uint32_t bits;
  std::memcpy(&bits, &s, sizeof bits);
  bits |= 1u;
  std::memcpy(&s, &bits, sizeof bits);
  return -s;
}

}  // namespace

// A sum that reaches s exactly, then adds w * x = -(ulp(s) / 2) * (1 - 2^-46)
// with w = -(ulp(s) / 2) * (1 + 2^-23) and x = 1 - 2^-23, both floats. The
// exact result lies just inside half an ulp of s, so rounding it straight to
// float keeps s; but in double it rounds onto the midpoint, which rounds to
// even: s - ulp(s), as the rule demands. Sums in -16 .. -4 make that one-ulp
// step visible in the logistic's output.
TEST_P(Kernels, SumsRoundTwiceAsTheRuleSays) {
  std::mt19937 rng(7);
  for (const TrapCase& c : kTraps) {
    const ReferenceShape s{c.inputs, c.neurons, 0, 0};
    SCOPED_TRACE(ShapeText(s) + ", trap at input " + std::to_string(c.at));
    std::vector<float> in(static_cast<size_t>(c.inputs), 0.5f);
    in[c.at] = 1.0f;
    in[c.at + 1] = 1.0f - std::ldexp(1.0f, -23);
    std::vector<float> weights;
    for (int32_t n = 0; n < c.neurons; ++n) {
      std::vector<float> w(static_cast<size_t>(c.inputs) + 1, 0.0f);
      const float sum = OddNegative(rng);
      const float halfUlp = std::ldexp(1.0f, std::ilogb(sum) - 24);
      w[c.at] = sum;
      w[c.at + 1] = -halfUlp * (1.0f + std::ldexp(1.0f, -23));
      weights.insert(weights.end(), w.begin(), w.end());
    }
    const std::vector<float> expected = ReferenceEvaluate(s, weights, in);
    ExpectSameBits(expected, NetWith(s, weights).Evaluate(in));
    // The trap must matter: the sums rounded once would give other outputs.
    std::vector<float> once = weights;
    for (int32_t n = 0; n < c.neurons; ++n) once[n * (c.inputs + 1) + c.at + 1] = 0.0f;
    EXPECT_NE(ReferenceEvaluate(s, once, in), expected);
  }
}

TEST_P(Kernels, SeeWeightsWrittenStraightIntoTheFields) {
  const ReferenceShape s{20, 12, 1, 40};
  FeedForwardNet net(s.inputs, s.outputs, s.hidden, s.width);
  const std::vector<float> in(20, 0.75f);
  const std::vector<float> before = net.Evaluate(in);
  net.layers[0].neurons[5].weights[3] = 7.5f;
  net.layers[1].neurons[11].weights.back() = -2.0f;
  const std::vector<float> after = net.Evaluate(in);
  EXPECT_NE(before, after);
  ExpectSameBits(ReferenceEvaluate(s, net.ExportWeights(), in), after);
}

// Enough rows for several threads; rows of the wrong length in between.
TEST_P(Kernels, BatchRowsMatchTheReference) {
  std::mt19937 rng(3);
  ReferenceValues values(rng, 2.0f, 0.02);
  const ReferenceShape s{30, 7, 2, 33};
  const std::vector<float> weights = values.Array(WeightCount(s));
  const FeedForwardNet net = NetWith(s, weights);
  std::vector<std::vector<float>> rows;
  for (int r = 0; r < 300; ++r) {
    const size_t length = r % 50 == 7 ? r % 3 * 31 : 30;  // 0, 31 or 62 when wrong
    rows.push_back(values.Array(length));
  }
  const std::vector<std::vector<float>> out = net.EvaluateBatch(rows);
  ASSERT_EQ(out.size(), rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    if (rows[r].size() != 30) {
      EXPECT_TRUE(out[r].empty());
      continue;
    }
    ExpectSameBits(ReferenceEvaluate(s, weights, rows[r]), out[r]);
  }
}

// A batch of many rows of the default network, which every thread shares,
// with rows of the wrong length among them.
TEST_P(Kernels, BatchOfManySmallRowsMatchesEvaluate) {
  const FeedForwardNet net;
  std::mt19937 rng(5);
  ReferenceValues values(rng, 4.0f, 0.01);
  std::vector<std::vector<float>> rows;
  for (int r = 0; r < 20000; ++r) rows.push_back(values.Array(r % 997 == 3 ? 3 : 2));
  const std::vector<std::vector<float>> out = net.EvaluateBatch(rows);
  ASSERT_EQ(out.size(), rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    ExpectSameBits(net.Evaluate(rows[r]), out[r]);  // empty for the rows of 3
    if (::testing::Test::HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Evaluate, Kernels,
    testing::Values(KernelIsa::kPlain, KernelIsa::kAvx2, KernelIsa::kAvx512),
    [](const testing::TestParamInfo<KernelIsa>& info) { return IsaName(info.param); });

// Evaluations run the kernel kept at hand, so it must follow the limit.
TEST(KernelIsaLimit, NarrowsTheActiveKernelAndRestoresIt) {
  const KernelIsa supported = SupportedKernelIsa();
  const auto expectActive = [](KernelIsa isa) {
    EXPECT_EQ(ActiveKernelIsa(), isa);
    EXPECT_EQ(ActiveNetworkKernel(), SelectNetworkKernel(isa));
  };
  expectActive(supported);
  {
    const ScopedKernelIsaLimit outer(KernelIsa::kAvx2);
    expectActive(std::min(supported, KernelIsa::kAvx2));
    {
      const ScopedKernelIsaLimit inner(KernelIsa::kPlain);
      expectActive(KernelIsa::kPlain);
    }
    expectActive(std::min(supported, KernelIsa::kAvx2));
  }
  expectActive(supported);
  if (supported > KernelIsa::kPlain) {
    EXPECT_NE(SelectNetworkKernel(KernelIsa::kPlain), SelectNetworkKernel(supported));
  }
}

TEST(EvaluateBatch, EmptyBatchGivesNoRows) {
  const FeedForwardNet net;
  EXPECT_TRUE(net.EvaluateBatch({}).empty());
}

// The largest input count is legal when the first layer is empty; sizing the
// batch's threads must not overflow on it (UBSan builds catch that).
TEST(EvaluateBatch, LargestInputCountWithZeroWidth) {
  FeedForwardNet net(std::numeric_limits<int32_t>::max(), 2, 1, 0);
  ASSERT_TRUE(net.ImportWeights({0.0f, 0.0f}));
  const std::vector<std::vector<float>> out = net.EvaluateBatch({{1.0f}, {}});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(out[0].empty());
  EXPECT_TRUE(out[1].empty());
}

// Two networks evaluated on two threads at once give what each gives alone.
TEST(Evaluate, TwoNetworksOnTwoThreadsAtOnce) {
  const FeedForwardNet a(40, 9, 2, 70);
  const FeedForwardNet b(17, 3, 1, 12);
  const std::vector<float> inA(40, 0.3f), inB(17, -0.6f);
  const std::vector<float> aloneA = a.Evaluate(inA), aloneB = b.Evaluate(inB);
  bool sameA = true, sameB = true;
  std::thread other([&] {
    for (int i = 0; i < 300; ++i) sameB &= b.Evaluate(inB) == aloneB;
  });
  for (int i = 0; i < 300; ++i) sameA &= a.Evaluate(inA) == aloneA;
  other.join();
  EXPECT_TRUE(sameA);
  EXPECT_TRUE(sameB);
}
