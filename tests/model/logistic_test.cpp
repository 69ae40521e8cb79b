// The logistic: FeedForwardNet::Logistic at its edges, and every kernel's
// logistics against the rule (the C library's exp) over every float and
// under every rounding mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kernel_fixture.h"
#include "reference_net.h"
#include "talvo/cores.h"
#include "talvo/feed_forward_net.h"

using talvo::kernels::LogisticsKernel;

namespace {

// Bit patterns 0, stride, 2 stride, ... below 2^32: every float when the
// stride is 1. TALVO_LOGISTIC_STRIDE sets it, for builds too slow for all
// 2^32 (the sanitizers').
uint64_t PatternStride() {
  const char* text = std::getenv("TALVO_LOGISTIC_STRIDE");
  const long long stride = text ? std::atoll(text) : 1;
  return static_cast<uint64_t>(std::max(stride, 1LL));
}

constexpr uint64_t kPatterns = uint64_t{1} << 32;
constexpr uint64_t kBlock = 4096;  // patterns per call of the kernel

float FromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

uint32_t Bits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// What one thread saw: how many outputs differed, and the first few.
struct Findings {
  uint64_t mismatches = 0;
  std::string examples;
};

// Patterns first, first + step, ... (in units of `stride`), block by block.
// NaN inputs must give NaN, payload aside; every other output the rule's
// bits.
Findings CompareBlocks(LogisticsKernel logistics, uint64_t first, uint64_t step,
                       uint64_t stride) {
  Findings found;
  std::vector<float> in(kBlock), out(kBlock);
  const uint64_t count = (kPatterns + stride - 1) / stride;
  for (uint64_t block = first * kBlock; block < count; block += step * kBlock) {
    const uint64_t n = std::min(kBlock, count - block);
    for (uint64_t i = 0; i < n; ++i) in[i] = FromBits(static_cast<uint32_t>((block + i) * stride));
    logistics(in.data(), static_cast<int32_t>(n), out.data());
    for (uint64_t i = 0; i < n; ++i) {
      const float expected = ReferenceLogistic(in[i]);
      if (std::isnan(expected) ? std::isnan(out[i]) : Bits(expected) == Bits(out[i])) continue;
      if (++found.mismatches <= 5) {
        std::ostringstream text;
        text.precision(9);
        text << "  sum " << in[i] << " (0x" << std::hex << Bits(in[i]) << "): expected "
             << expected << " (0x" << Bits(expected) << "), got " << out[i] << " (0x"
             << Bits(out[i]) << ")\n";
        found.examples += text.str();
      }
    }
  }
  return found;
}

// CompareBlocks over all patterns, on every usable core.
void ExpectRuleOverPatterns(LogisticsKernel logistics, uint64_t stride) {
  const auto threads = static_cast<unsigned>(talvo::UsableCores());
  std::vector<Findings> found(threads);
  std::vector<std::thread> workers;
  const int mode = std::fegetround();
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      std::fesetround(mode);  // each thread has its own MXCSR
      found[t] = CompareBlocks(logistics, t, threads, stride);
    });
  }
  for (std::thread& worker : workers) worker.join();
  uint64_t mismatches = 0;
  std::string examples;
  for (const Findings& f : found) mismatches += f.mismatches, examples += f.examples;
  EXPECT_EQ(mismatches, 0u) << "for example\n" << examples;
}

// The logistics of the kernel under test.
LogisticsKernel Logistics(KernelIsa isa) { return talvo::kernels::KernelFor(isa)->logistics; }

}  // namespace

class LogisticKernels : public Kernels {};

// All 2^32 bit patterns: zeros, subnormals, every normal float, infinities
// and NaNs. A vector kernel gives saturated lanes 0 or 1 itself and hands
// those it cannot vouch for (near a midpoint between floats, subnormal
// outputs, NaN) to the rule; all are compared alike. The plain kernel is
// the rule and calls the C library's exp for every value, some 20 times
// slower: every 257th pattern is enough to check its wiring.
TEST_P(LogisticKernels, LogisticsMatchTheRuleForEveryFloat) {
  const uint64_t stride = PatternStride();
  ExpectRuleOverPatterns(Logistics(GetParam()),
                         GetParam() == KernelIsa::kPlain ? std::max<uint64_t>(stride, 257) : stride);
}

// Under another rounding mode the rule's boundaries are not midpoints; a
// stride of 65,521 (prime) samples every exponent and sign.
TEST_P(LogisticKernels, LogisticsMatchTheRuleUnderEveryRoundingMode) {
  for (const NamedRounding& rounding : kDirectedRoundings) {
    SCOPED_TRACE(rounding.name);
    const ScopedRounding scope(rounding.mode);
    ExpectRuleOverPatterns(Logistics(GetParam()), 65521);
  }
}

// Counts that are not multiples of four, in place, as the wide layers use it.
TEST_P(LogisticKernels, LogisticsOfOddCountsInPlace) {
  for (int32_t count = 1; count <= 9; ++count) {
    SCOPED_TRACE("count " + std::to_string(count));
    std::vector<float> values(static_cast<size_t>(count) + 1, 123.0f);
    for (int32_t i = 0; i < count; ++i) values[i] = static_cast<float>(i) * 1.7f - 6.0f;
    std::vector<float> expected = values;
    for (int32_t i = 0; i < count; ++i) expected[i] = ReferenceLogistic(values[i]);
    Logistics(GetParam())(values.data(), count, values.data());
    EXPECT_EQ(values, expected);  // the sentinel past the end included
  }
}

INSTANTIATE_KERNEL_TESTS(LogisticKernels);

TEST(Logistic, EdgeValues) {
  // 1/(1+e^0) = 0.5 exactly; large magnitudes saturate to 0 and 1; the
  // scale divides the net input: Logistic(1, 2) = 1/(1+e^-0.5).
  EXPECT_EQ(FeedForwardNet::Logistic(0.0f, 1.0f), 0.5f);
  EXPECT_EQ(FeedForwardNet::Logistic(-0.0f, 1.0f), 0.5f);
  EXPECT_EQ(FeedForwardNet::Logistic(1000.0f, 1.0f), 1.0f);
  EXPECT_EQ(FeedForwardNet::Logistic(-1000.0f, 1.0f), 0.0f);
  EXPECT_EQ(FeedForwardNet::Logistic(1.0f, 2.0f), 0.62245935f);
}
