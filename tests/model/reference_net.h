#ifndef TALVO_TESTS_REFERENCE_NET_H
#define TALVO_TESTS_REFERENCE_NET_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "reference_eval.h"

// Bit-for-bit equality of two float arrays; any NaN matches any NaN, since
// NaN payloads are not part of the rule.
inline void ExpectSameBits(const std::vector<float>& expected,
                           const std::vector<float>& actual) {
  ASSERT_EQ(expected.size(), actual.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    if (std::isnan(expected[i]) && std::isnan(actual[i])) continue;
    uint32_t e, a;
    std::memcpy(&e, &expected[i], sizeof e);
    std::memcpy(&a, &actual[i], sizeof a);
    EXPECT_EQ(e, a) << "output " << i << ": expected " << expected[i]
                    << ", got " << actual[i];
  }
}

#endif
