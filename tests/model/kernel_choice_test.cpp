// Which kernel evaluations use: the processor's widest, capped by
// TALVO_KERNEL (kernel_environment_test.cpp runs under each value) and
// narrowed by the test hook.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "kernel_fixture.h"
#include "model/kernels/kernels.h"

using talvo::kernels::ActiveKernelIsa;
using talvo::kernels::ActiveNetworkKernel;
using talvo::kernels::AvailableKernelIsa;
using talvo::kernels::KernelFor;
using talvo::kernels::ScopedKernelIsaLimit;
using talvo::kernels::SupportedKernelIsa;

// Evaluations run the kernel kept at hand, so it must follow the limit.
TEST(KernelIsaLimit, NarrowsTheActiveKernelAndRestoresIt) {
  const KernelIsa available = AvailableKernelIsa();
  const auto expectActive = [](KernelIsa isa) {
    EXPECT_EQ(ActiveKernelIsa(), isa);
    ASSERT_NE(KernelFor(isa), nullptr);
    EXPECT_EQ(ActiveNetworkKernel(), KernelFor(isa)->network);
  };
  expectActive(available);
  {
    const ScopedKernelIsaLimit outer(KernelIsa::kAvx2);
    expectActive(std::min(available, KernelIsa::kAvx2));
    {
      const ScopedKernelIsaLimit inner(KernelIsa::kPlain);
      expectActive(KernelIsa::kPlain);
    }
    expectActive(std::min(available, KernelIsa::kAvx2));
  }
  expectActive(available);
}

// The table holds a distinct kernel for every instruction set the
// processor has, and none for those it lacks.
TEST(KernelTable, HoldsOneKernelForEachSupportedIsa) {
  for (const KernelIsa isa : kEveryKernelIsa) {
    SCOPED_TRACE(talvo::kernels::KernelIsaName(isa));
    const talvo::kernels::Kernel* kernel = KernelFor(isa);
    if (isa > SupportedKernelIsa()) {
      EXPECT_EQ(kernel, nullptr);
      continue;
    }
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(kernel->isa, isa);
    for (const KernelIsa other : kEveryKernelIsa) {
      if (other < isa) {
        EXPECT_NE(KernelFor(other)->network, kernel->network);
      }
    }
  }
}

TEST(KernelIsaName, ParsesBackToTheSameIsa) {
  for (const KernelIsa isa : kEveryKernelIsa) {
    EXPECT_EQ(talvo::kernels::ParseKernelIsa(talvo::kernels::KernelIsaName(isa)), isa);
  }
  EXPECT_STREQ(talvo::kernels::KernelIsaName(KernelIsa::kAvx512), "avx512");
}

// Anything but the three names is refused, with a message that names the
// variable, quotes the value and lists what it takes.
TEST(KernelIsaName, RefusesAnyOtherValue) {
  for (const char* value : {"", "AVX2", "avx", "sse4", "avx512 ", " plain", "avx2,fma"}) {
    SCOPED_TRACE(std::string("\"") + value + "\"");
    try {
      talvo::kernels::ParseKernelIsa(value);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), std::string("TALVO_KERNEL is \"") + value +
                                           "\"; it takes plain, avx2 or avx512");
    }
  }
}
