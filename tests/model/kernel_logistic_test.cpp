// The vector kernels' own logistic against the rule's (the C library's exp),
// over every float, and under every rounding mode.
#include "model/evaluate_x86.h"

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

#include "model/evaluate_kernels.h"
#include "reference_net.h"

#if TALVO_X86_KERNELS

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
Findings CompareBlocks(uint64_t first, uint64_t step, uint64_t stride) {
  Findings found;
  std::vector<float> in(kBlock), out(kBlock);
  const uint64_t count = (kPatterns + stride - 1) / stride;
  for (uint64_t block = first * kBlock; block < count; block += step * kBlock) {
    const uint64_t n = std::min(kBlock, count - block);
    for (uint64_t i = 0; i < n; ++i) in[i] = FromBits(static_cast<uint32_t>((block + i) * stride));
    Avx2Logistics(in.data(), static_cast<int32_t>(n), out.data());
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

// CompareBlocks over all patterns, on every core.
void ExpectRuleOverPatterns(uint64_t stride) {
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<Findings> found(threads);
  std::vector<std::thread> workers;
  const int mode = std::fegetround();
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      std::fesetround(mode);  // each thread has its own MXCSR
      found[t] = CompareBlocks(t, threads, stride);
    });
  }
  for (std::thread& worker : workers) worker.join();
  uint64_t mismatches = 0;
  std::string examples;
  for (const Findings& f : found) mismatches += f.mismatches, examples += f.examples;
  EXPECT_EQ(mismatches, 0u) << "for example\n" << examples;
}

class KernelLogistic : public testing::Test {
protected:
  void SetUp() override {
    if (SupportedKernelIsa() < KernelIsa::kAvx2) GTEST_SKIP() << "no AVX2 on this processor";
  }
};

}  // namespace

// All 2^32 bit patterns: zeros, subnormals, every normal float, infinities
// and NaNs. The kernel gives saturated lanes 0 or 1 itself and hands those
// it cannot vouch for (near a midpoint between floats, subnormal outputs,
// NaN) to the rule; all are compared alike.
TEST_F(KernelLogistic, MatchesTheRuleForEveryFloat) {
  ExpectRuleOverPatterns(PatternStride());
}

// Under another rounding mode the rule's boundaries are not midpoints; a
// stride of 65,521 (prime) samples every exponent and sign.
TEST_F(KernelLogistic, MatchesTheRuleUnderEveryRoundingMode) {
  for (const NamedRounding& rounding : kDirectedRoundings) {
    SCOPED_TRACE(rounding.name);
    const ScopedRounding scope(rounding.mode);
    ExpectRuleOverPatterns(65521);
  }
}

// Counts that are not multiples of four, in place, as the wide layers use it.
TEST_F(KernelLogistic, OddCountsInPlace) {
  for (int32_t count = 1; count <= 9; ++count) {
    SCOPED_TRACE("count " + std::to_string(count));
    std::vector<float> values(static_cast<size_t>(count) + 1, 123.0f);
    for (int32_t i = 0; i < count; ++i) values[i] = static_cast<float>(i) * 1.7f - 6.0f;
    std::vector<float> expected = values;
    for (int32_t i = 0; i < count; ++i) expected[i] = ReferenceLogistic(values[i]);
    Avx2Logistics(values.data(), count, values.data());
    EXPECT_EQ(values, expected);  // the sentinel past the end included
  }
}

#endif
