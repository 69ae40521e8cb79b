#ifndef TALVO_TESTS_MODEL_KERNEL_FIXTURE_H
#define TALVO_TESTS_MODEL_KERNEL_FIXTURE_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <set>
#include <string>

#include "model/kernels/kernels.h"
#include "talvo/feed_forward_net.h"

namespace talvo::kernels {
// Names the kernel in test output.
inline void PrintTo(KernelIsa isa, std::ostream* os) { *os << KernelIsaName(isa); }
}  // namespace talvo::kernels

using talvo::kernels::KernelIsa;
using talvo::kernels::Path;
using Paths = std::set<Path>;

// Every kernel a build can have; a test over them skips those this
// processor (or TALVO_KERNEL) rules out.
inline constexpr KernelIsa kEveryKernelIsa[] = {KernelIsa::kPlain, KernelIsa::kAvx2,
                                                KernelIsa::kAvx512};

// Runs each test with evaluations held to one kernel. A test file derives a
// suite of its own from it and instantiates that with
// INSTANTIATE_KERNEL_TESTS(Suite).
class Kernels : public testing::TestWithParam<KernelIsa> {
protected:
  void SetUp() override {
    if (GetParam() > talvo::kernels::AvailableKernelIsa()) {
      GTEST_SKIP() << "the " << talvo::kernels::KernelIsaName(GetParam())
                   << " kernel is not available here";
    }
  }
  const talvo::kernels::ScopedKernelIsaLimit limit{GetParam()};
};

#define INSTANTIATE_KERNEL_TESTS(Suite)                                          \
  INSTANTIATE_TEST_SUITE_P(                                                      \
      EveryKernel, Suite, testing::ValuesIn(kEveryKernelIsa),                    \
      [](const testing::TestParamInfo<KernelIsa>& info) {                        \
        return std::string(talvo::kernels::KernelIsaName(info.param));           \
      })

// Every path the kernel for `isa` takes through `net`, chunk by chunk.
inline Paths PathsThrough(KernelIsa isa, const FeedForwardNet& net) {
  const talvo::kernels::NetView view = talvo::kernels::ViewOf(net);
  Paths paths;
  for (int32_t layer = 0; layer < view.layerCount; ++layer) {
    const int32_t neurons = view.layers[layer].neuronCount;
    for (int32_t first = 0; first == 0 || first < neurons; first += talvo::kernels::kChunk) {
      paths.insert(talvo::kernels::ChoosePath(isa, view, layer, first));
    }
  }
  return paths;
}

// The paths the kernel for `isa` has, which a test meant to reach all of
// them must have taken (kernels/README.md).
inline Paths EveryPathOf(KernelIsa isa) {
  switch (isa) {
    case KernelIsa::kPlain: return {Path::kRule};
    case KernelIsa::kAvx2: return {Path::kTiny, Path::kShort, Path::kLong, Path::kWideExact};
    case KernelIsa::kAvx512: break;
  }
  return {Path::kTiny, Path::kShort, Path::kLong, Path::kWideExact, Path::kWideChecked};
}

inline std::string PathNames(const Paths& paths) {
  static const char* const kNames[] = {"rule", "tiny", "short", "long", "wide checked",
                                       "wide exact"};
  std::string text;
  for (const Path path : paths) {
    text += (text.empty() ? "" : ", ") + std::string(kNames[static_cast<int>(path)]);
  }
  return "{" + text + "}";
}

#endif
