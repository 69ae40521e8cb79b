// FeedForwardNet::Evaluate: values worked out by hand, wrong input lengths,
// and, on every kernel this processor has, bit-for-bit agreement with the
// long-hand reference over shapes and values that reach every path of the
// kernel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kernel_fixture.h"
#include "reference_net.h"
#include "talvo/feed_forward_net.h"

namespace {

struct KnownCase {
  const char* name;
  talvo::NetworkShape shape;
  std::vector<float> weights;
  std::vector<float> inputs;
  std::vector<float> expected;
};

// Worked by hand (float hex from Python: float32(1 / (1 + exp(-s))).hex()).
const KnownCase kKnown[] = {
    // Hidden sum 0 gives 0.5; output sum 0.5 gives 1/(1+e^-0.5) =
    // 0.6224593312 -> float 0.62245935.
    {"one by one, zero hidden sum", {1, 1, 1, 1}, {1, 0, 1, 0}, {0}, {0.62245935f}},
    // Hidden sum 0.5*1 - 0.25 = 0.25 -> 0.5621765; output sum
    // -0.5621765 - 0.5 = -1.0621765 -> 1/(1+e^1.0621765) = 0.25689375.
    {"one by one", {1, 1, 1, 1}, {0.5f, 0.25f, -1, 0.5f}, {1}, {0.25689375f}},
    // Only the bias weight w = 0.5 acts: Logistic(-0.5) = 1/(1+e^0.5) =
    // 0.37754067... -> float 0x1.829a06p-2, whatever the inputs.
    {"empty hidden layer", {2, 1, 1, 0}, {0.5f}, {0, 0}, {0x1.829a06p-2f}},
    {"empty hidden layer, huge inputs", {2, 1, 1, 0}, {0.5f}, {7, -1e30f}, {0x1.829a06p-2f}},
    // Two neurons over 3 inputs: weights (1, 2, 3, bias 6) and (0, 0, 1, -1).
    // Inputs (1, 1, 1): sums 1+2+3-6 = 0 -> 0.5 and 1+1 = 2 -> 1/(1+e^-2) =
    // 0.880797077... -> float 0x1.c2f7d6p-1.
    {"no hidden layer", {3, 2, 0, 5}, {1, 2, 3, 6, 0, 0, 1, -1}, {1, 1, 1}, {0.5f, 0x1.c2f7d6p-1f}},
    // Every sum 0: every output 0.5, whatever the inputs. Weights:
    // 5 * (4 + 1) + 5 * (5 + 1) + 3 * (5 + 1) = 73.
    {"zero weights", {4, 3, 2, 5}, std::vector<float>(73, 0.0f), {1e6f, -3, 0.125f, 42},
     {0.5f, 0.5f, 0.5f}},
};

}  // namespace

TEST(Evaluate, GivesValuesWorkedOutByHand) {
  for (const KnownCase& c : kKnown) {
    SCOPED_TRACE(c.name);
    FeedForwardNet net(c.shape.inputs, c.shape.outputs, c.shape.hidden, c.shape.width);
    ASSERT_EQ(static_cast<size_t>(net.CountWeights()), c.weights.size());
    ASSERT_TRUE(net.ImportWeights(c.weights));
    ExpectSameBits(c.expected, net.Evaluate(c.inputs));
  }
}

TEST(Evaluate, WrongInputLengthsGiveNoOutputs) {
  const FeedForwardNet net;
  const std::vector<float> out = net.Evaluate({0.25f, -3.0f});
  ASSERT_EQ(out.size(), 2u);
  for (float o : out) {
    EXPECT_GE(o, 0.0f);
    EXPECT_LE(o, 1.0f);
  }
  for (const std::vector<float>& in : {std::vector<float>{}, std::vector<float>{1.0f},
                                       std::vector<float>{1.0f, 2.0f, 3.0f}}) {
    EXPECT_TRUE(net.Evaluate(in).empty()) << in.size() << " inputs";
  }
}

TEST(Evaluate, IsRepeatableAndLeavesTheInputAlone) {
  const FeedForwardNet net(3, 2, 2, 3);
  const std::vector<float> in = {0.5f, -1.5f, 8.0f};
  std::vector<float> copy = in;
  const std::vector<float> first = net.Evaluate(copy);
  EXPECT_EQ(copy, in);
  ExpectSameBits(first, net.Evaluate(copy));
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

namespace {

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

// Random shapes: sizes up to maxSize and hidden layers up to maxHidden.
struct ShapeRange {
  const char* name;
  int32_t maxSize;
  int32_t maxHidden;
  int trials;  // per value regime
};

// Many small shapes, deep ones among them; and widths past one 64-neuron
// chunk and across multiples of the eight lanes, zero included.
const ShapeRange kShapeRanges[] = {{"small", 13, 4, 100}, {"wide", 80, 3, 30}};

}  // namespace

class EvaluateKernels : public Kernels {};

TEST_P(EvaluateKernels, MatchTheReferenceOverRandomShapesAndValues) {
  std::mt19937 rng(20261216);
  Paths taken;
  for (const ShapeRange& range : kShapeRanges) {
    SCOPED_TRACE(range.name);
    std::uniform_int_distribution<int32_t> size(0, range.maxSize);
    std::uniform_int_distribution<int32_t> hidden(0, range.maxHidden);
    for (const ValueRegime& regime : kRegimes) {
      SCOPED_TRACE(regime.name);
      ReferenceValues values(rng, regime.scale, regime.specialShare);
      for (int trial = 0; trial < range.trials; ++trial) {
        const talvo::NetworkShape s{size(rng), size(rng), hidden(rng), size(rng)};
        SCOPED_TRACE(ShapeText(s));
        const std::vector<float> weights = values.Array(WeightCount(s));
        const FeedForwardNet net = NetWith(s, weights);
        const std::vector<float> in = values.Array(static_cast<size_t>(s.inputs));
        ExpectSameBits(ReferenceEvaluate(s, weights, in), net.Evaluate(in));
        const Paths paths = PathsThrough(GetParam(), net);
        taken.insert(paths.begin(), paths.end());
      }
    }
  }
  EXPECT_EQ(PathNames(taken), PathNames(EveryPathOf(GetParam())));
}

// Under every rounding mode each kernel still performs the rule's
// operations, rounded as the mode says (the reference is computed under the
// same mode). Ordinary sums, and sums near 1e-16, whose logistics lie
// within a few double ulps of 0.5, a float and so a boundary for these
// modes.
TEST_P(EvaluateKernels, MatchTheReferenceUnderEveryRoundingMode) {
  const talvo::NetworkShape shapes[] = {{2, 2, 2, 3},   {6, 2, 1, 5},  {5, 3, 1, 20},
                                   {16, 4, 2, 32}, {40, 9, 1, 70}};
  Paths taken;
  std::mt19937 rng(11);
  for (const NamedRounding& rounding : kDirectedRoundings) {
    SCOPED_TRACE(rounding.name);
    for (const float scale : {1.5f, 1e-16f}) {
      ReferenceValues values(rng, scale, 0.0);
      for (const talvo::NetworkShape& s : shapes) {
        SCOPED_TRACE(ShapeText(s));
        const std::vector<float> weights = values.Array(WeightCount(s));
        const FeedForwardNet net = NetWith(s, weights);
        const Paths paths = PathsThrough(GetParam(), net);
        taken.insert(paths.begin(), paths.end());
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
  EXPECT_EQ(PathNames(taken), PathNames(EveryPathOf(GetParam())));
}

// Every shape of up to four inputs, outputs and hidden neurons a layer, the
// sizes whose activations can stay in one register from layer to layer,
// zero widths included.
TEST_P(EvaluateKernels, MatchTheReferenceOnEveryTinyShape) {
  const Paths expected = GetParam() == KernelIsa::kPlain ? Paths{Path::kRule} : Paths{Path::kTiny};
  std::mt19937 rng(17);
  for (const ValueRegime& regime : kRegimes) {
    SCOPED_TRACE(regime.name);
    ReferenceValues values(rng, regime.scale, regime.specialShare);
    for (int32_t inputs = 0; inputs <= 4; ++inputs) {
      for (int32_t outputs = 0; outputs <= 4; ++outputs) {
        for (int32_t hidden = 0; hidden <= 2; ++hidden) {
          for (int32_t width = 0; width <= 4; ++width) {
            const talvo::NetworkShape s{inputs, outputs, hidden, width};
            SCOPED_TRACE(ShapeText(s));
            const std::vector<float> weights = values.Array(WeightCount(s));
            const FeedForwardNet net = NetWith(s, weights);
            EXPECT_EQ(PathNames(PathsThrough(GetParam(), net)), PathNames(expected));
            const std::vector<float> in = values.Array(static_cast<size_t>(inputs));
            ExpectSameBits(ReferenceEvaluate(s, weights, in), net.Evaluate(in));
          }
        }
      }
    }
  }
}

namespace {

// A layer of `neurons` neurons over `inputs` inputs with the trap (below)
// at input `at`, and the paths each vector kernel takes through it: every
// path of theirs, in and past the transposed blocks.
struct TrapCase {
  int32_t neurons;
  int32_t inputs;
  int32_t at;
  Paths avx2;
  Paths avx512;
};

const TrapCase kTraps[] = {
    {3, 2, 0, {Path::kTiny}, {Path::kTiny}},
    {1, 2, 0, {Path::kTiny}, {Path::kTiny}},
    {4, 12, 10, {Path::kShort}, {Path::kShort}},
    {2, 40, 33, {Path::kLong}, {Path::kLong}},
    {10, 9, 0, {Path::kWideExact}, {Path::kWideChecked}},
    {12, 5, 3, {Path::kWideExact}, {Path::kWideChecked}},
    {17, 9, 7, {Path::kWideExact}, {Path::kWideChecked}},
    {22, 3, 1, {Path::kWideExact}, {Path::kWideChecked}},
    {30, 9, 0, {Path::kWideExact}, {Path::kWideChecked}},
    {40, 11, 2, {Path::kWideExact}, {Path::kWideExact}},
    {70, 9, 0, {Path::kWideExact}, {Path::kWideExact, Path::kWideChecked}},
    {70, 20, 18, {Path::kWideExact}, {Path::kWideExact, Path::kWideChecked}},
    {130, 12, 10, {Path::kWideExact}, {Path::kWideExact, Path::kWideChecked}},
};

Paths ExpectedPaths(const TrapCase& c, KernelIsa isa) {
  switch (isa) {
    case KernelIsa::kPlain: return {Path::kRule};
    case KernelIsa::kAvx2: return c.avx2;
    case KernelIsa::kAvx512: break;
  }
  return c.avx512;
}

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
TEST_P(EvaluateKernels, SumsRoundTwiceAsTheRuleSays) {
  std::mt19937 rng(7);
  Paths taken;
  for (const TrapCase& c : kTraps) {
    const talvo::NetworkShape s{c.inputs, c.neurons, 0, 0};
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
    const FeedForwardNet net = NetWith(s, weights);
    const Paths paths = PathsThrough(GetParam(), net);
    EXPECT_EQ(PathNames(paths), PathNames(ExpectedPaths(c, GetParam())));
    taken.insert(paths.begin(), paths.end());
    const std::vector<float> expected = ReferenceEvaluate(s, weights, in);
    ExpectSameBits(expected, net.Evaluate(in));
    // The trap must matter: the sums rounded once would give other outputs.
    std::vector<float> once = weights;
    for (int32_t n = 0; n < c.neurons; ++n) once[n * (c.inputs + 1) + c.at + 1] = 0.0f;
    EXPECT_NE(ReferenceEvaluate(s, once, in), expected);
  }
  EXPECT_EQ(PathNames(taken), PathNames(EveryPathOf(GetParam())));
}

TEST_P(EvaluateKernels, SeeWeightsWrittenStraightIntoTheFields) {
  const talvo::NetworkShape s{20, 12, 1, 40};
  FeedForwardNet net(s.inputs, s.outputs, s.hidden, s.width);
  const std::vector<float> in(20, 0.75f);
  const std::vector<float> before = net.Evaluate(in);
  net.layers[0].neurons[5].weights[3] = 7.5f;
  net.layers[1].neurons[11].weights.back() = -2.0f;
  const std::vector<float> after = net.Evaluate(in);
  EXPECT_NE(before, after);
  ExpectSameBits(ReferenceEvaluate(s, net.ExportWeights(), in), after);
}

INSTANTIATE_KERNEL_TESTS(EvaluateKernels);
