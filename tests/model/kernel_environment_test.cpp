// TALVO_KERNEL as a process sees it from its first evaluation: run once per
// value by ctest (tests/model/CMakeLists.txt), each run a process of its
// own, since the variable is read once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/kernels/kernels.h"
#include "talvo/feed_forward_net.h"

using talvo::kernels::KernelIsa;

namespace {

struct NamedIsa {
  const char* name;
  KernelIsa isa;
};
const NamedIsa kNames[] = {
    {"plain", KernelIsa::kPlain}, {"avx2", KernelIsa::kAvx2}, {"avx512", KernelIsa::kAvx512}};

const NamedIsa* Named(const char* value) {
  for (const NamedIsa& named : kNames) {
    if (std::strcmp(named.name, value) == 0) return &named;
  }
  return nullptr;
}

}  // namespace

TEST(KernelEnvironment, CapsTheKernelOrFailsEveryEvaluation) {
  const char* value = std::getenv("TALVO_KERNEL");
  const FeedForwardNet net(3, 2, 1, 40);
  const std::vector<float> in = {0.5f, -1.0f, 2.0f};
  if (value != nullptr && Named(value) == nullptr) {
    const std::string message =
        std::string("TALVO_KERNEL is \"") + value + "\"; it takes plain, avx2 or avx512";
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        net.Evaluate(in);
        ADD_FAILURE() << "evaluated under TALVO_KERNEL=" << value;
      } catch (const std::invalid_argument& e) {
        EXPECT_EQ(e.what(), message);
      }
    }
    return;
  }
  const KernelIsa cap = value == nullptr ? KernelIsa::kAvx512 : Named(value)->isa;
  EXPECT_EQ(net.Evaluate(in).size(), 2u);
  EXPECT_EQ(talvo::kernels::ActiveKernelIsa(),
            std::min(cap, talvo::kernels::SupportedKernelIsa()));
}
