// libFuzzer target for the network model. The input bytes script a sequence
// of operations on a few networks; after every step the fuzzer checks that
// the model did what it promises and traps otherwise:
//   - a shape is accepted exactly when its sizes are non-negative and its
//     weight and layer counts fit in int32_t; a rejected shape throws
//     std::invalid_argument, draws nothing and changes nothing;
//   - an accepted shape draws two values per weight;
//   - ImportWeights with too few values returns false and changes nothing,
//     otherwise it returns true and the weights are the leading values;
//   - Evaluate and EvaluateBatch agree bit for bit with the long-hand
//     reference, and give an empty result for a wrong input length;
//   - copies are independent.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include "fuzz_check.h"
#include "model/draw_source.h"
#include "reference_eval.h"
#include "talvo/feed_forward_net.h"

namespace {

// Valid shapes larger than this are not built: they are legal but would only
// measure the allocator, and every check costs time in proportion to the
// weights. 4,096 weights still take every kernel's vector and tail paths.
constexpr int64_t kWeightBudget = 1 << 12;
constexpr int64_t kLayerBudget = 64;
constexpr size_t kNetworkSlots = 3;

// Counts draws and feeds the model a cheap, varied sequence.
struct CountingDraws {
  uint64_t count = 0;
  ScopedDrawOverride override_{[this] {
    ++count;
    return static_cast<int32_t>((count * 7919u) % (kDrawMax + 1));
  }};
};

// Weight count of a shape in wide arithmetic, independent of the model's
// own overflow checks; nullopt when a size is negative.
std::optional<__int128> WideWeightCount(const talvo::NetworkShape& s) {
  if (s.inputs < 0 || s.outputs < 0 || s.hidden < 0 || s.width < 0) {
    return std::nullopt;
  }
  const __int128 in = s.inputs, out = s.outputs, hidden = s.hidden, width = s.width;
  if (hidden == 0) return out * (in + 1);
  return width * (in + 1) + (hidden - 1) * width * (width + 1) + out * (width + 1);
}

bool ShapeIsValid(const talvo::NetworkShape& s) {
  const std::optional<__int128> count = WideWeightCount(s);
  return count && *count <= std::numeric_limits<int32_t>::max() &&
         s.hidden < std::numeric_limits<int32_t>::max();
}

bool ShapeIsAffordable(const talvo::NetworkShape& s) {
  return *WideWeightCount(s) <= kWeightBudget && s.hidden <= kLayerBudget;
}

int32_t PickSize(FuzzedDataProvider& in) {
  static const int32_t kEdges[] = {
      -1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
      std::numeric_limits<int32_t>::max() - 1, 1 << 30, 65536, 46341, 46340};
  // Mostly small, so that a step is cheap; now and then wide enough for a
  // kernel's full vectors (16 floats) and their tails.
  switch (in.ConsumeIntegralInRange<int>(0, 9)) {
    case 0: return in.PickValueInArray(kEdges);
    case 1: return in.ConsumeIntegral<int32_t>();
    case 2: return in.ConsumeIntegralInRange<int32_t>(0, 40);
    default: return in.ConsumeIntegralInRange<int32_t>(0, 5);
  }
}

talvo::NetworkShape PickShape(FuzzedDataProvider& in) {
  talvo::NetworkShape s;
  s.inputs = PickSize(in);
  s.outputs = PickSize(in);
  s.hidden = PickSize(in);
  s.width = PickSize(in);
  return s;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::isnan(a[i]) && std::isnan(b[i])) continue;
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return false;
  }
  return true;
}

bool SameNetwork(const FeedForwardNet& a, const FeedForwardNet& b) {
  const talvo::NetworkShape sa = a.Shape(), sb = b.Shape();
  return sa == sb && a.layers.size() == b.layers.size() &&
         SameBits(a.ExportWeights(), b.ExportWeights());
}

float PickFloat(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) {
    const uint32_t bits = in.ConsumeIntegral<uint32_t>();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  return static_cast<float>(in.ConsumeIntegralInRange<int>(-64, 64)) / 16.0f;
}

std::vector<float> PickFloats(FuzzedDataProvider& in, size_t length) {
  std::vector<float> values(length);
  for (float& v : values) v = PickFloat(in);
  return values;
}

// Mostly the right length, sometimes one off or arbitrary; only short
// wrong lengths for networks whose input count is too large to fill.
size_t PickLength(FuzzedDataProvider& in, int64_t right) {
  const int choice = in.ConsumeIntegralInRange<int>(0, 5);
  if (right > kWeightBudget) return in.ConsumeIntegralInRange<size_t>(0, 20);
  switch (choice) {
    case 0: return in.ConsumeIntegralInRange<size_t>(0, 20);
    case 1: return static_cast<size_t>(right + 1);
    case 2: return right > 0 ? static_cast<size_t>(right - 1) : 0;
    default: return static_cast<size_t>(right);
  }
}

void CheckBuilt(const FeedForwardNet& net, const talvo::NetworkShape& s, uint64_t draws) {
  const int64_t count = static_cast<int64_t>(*WideWeightCount(s));
  FUZZ_CHECK(net.layers.size() == static_cast<size_t>(s.hidden) + 1);
  FUZZ_CHECK(net.CountWeights() == count);
  FUZZ_CHECK(draws == 2u * static_cast<uint64_t>(count));
  for (float w : net.ExportWeights()) FUZZ_CHECK(w >= -1.0f && w <= 1.0f);
}

class Session {
public:
  void Step(FuzzedDataProvider& in) {
    FeedForwardNet* net = PickNetwork(in);
    switch (in.ConsumeIntegralInRange<int>(0, 6)) {
      case 0: Construct(in); break;
      case 1: if (net) SetShape(in, *net); break;
      case 2: if (net) Import(in, *net); break;
      case 3: case 4: if (net) Evaluate(in, *net); break;
      case 5: if (net) EvaluateBatch(in, *net); break;
      case 6: if (net) Copy(in, *net); break;
    }
  }

private:
  FeedForwardNet* PickNetwork(FuzzedDataProvider& in) {
    if (networks.empty()) return nullptr;
    return &networks[in.ConsumeIntegralInRange<size_t>(0, networks.size() - 1)];
  }

  void Construct(FuzzedDataProvider& in) {
    const talvo::NetworkShape s = PickShape(in);
    if (ShapeIsValid(s) && !ShapeIsAffordable(s)) return;
    CountingDraws draws;
    try {
      FeedForwardNet net(s.inputs, s.outputs, s.hidden, s.width);
      FUZZ_CHECK(ShapeIsValid(s));
      CheckBuilt(net, s, draws.count);
      Keep(std::move(net));
    } catch (const std::invalid_argument&) {
      FUZZ_CHECK(!ShapeIsValid(s));
      FUZZ_CHECK(draws.count == 0);
    }
  }

  void SetShape(FuzzedDataProvider& in, FeedForwardNet& net) {
    const talvo::NetworkShape s = PickShape(in);
    if (ShapeIsValid(s) && !ShapeIsAffordable(s)) return;
    const FeedForwardNet before = net;
    CountingDraws draws;
    try {
      net.SetShape(s.inputs, s.outputs, s.hidden, s.width);
      FUZZ_CHECK(ShapeIsValid(s));
      CheckBuilt(net, s, draws.count);
    } catch (const std::invalid_argument&) {
      FUZZ_CHECK(!ShapeIsValid(s));
      FUZZ_CHECK(draws.count == 0);
      FUZZ_CHECK(SameNetwork(before, net));
    }
  }

  void Import(FuzzedDataProvider& in, FeedForwardNet& net) {
    const int32_t count = net.CountWeights();
    const std::vector<float> values = PickFloats(in, PickLength(in, count));
    const std::vector<float> before = net.ExportWeights();
    const bool accepted = net.ImportWeights(values);
    FUZZ_CHECK(accepted == (values.size() >= static_cast<size_t>(count)));
    const std::vector<float> expected =
        accepted ? std::vector<float>(values.begin(), values.begin() + count) : before;
    FUZZ_CHECK(SameBits(net.ExportWeights(), expected));
  }

  // `weights` are the network's, exported once for all its rows.
  static std::vector<float> Expected(const FeedForwardNet& net, const std::vector<float>& weights,
                                     const std::vector<float>& row) {
    if (row.size() != static_cast<size_t>(net.inputCount)) return {};
    return ReferenceEvaluate(net.Shape(), weights, row);
  }

  void Evaluate(FuzzedDataProvider& in, const FeedForwardNet& net) {
    const std::vector<float> row = PickFloats(in, PickLength(in, net.inputCount));
    FUZZ_CHECK(SameBits(net.Evaluate(row), Expected(net, net.ExportWeights(), row)));
  }

  void EvaluateBatch(FuzzedDataProvider& in, const FeedForwardNet& net) {
    std::vector<std::vector<float>> rows(in.ConsumeIntegralInRange<size_t>(0, 6));
    for (auto& row : rows) row = PickFloats(in, PickLength(in, net.inputCount));
    const std::vector<std::vector<float>> outputs = net.EvaluateBatch(rows);
    FUZZ_CHECK(outputs.size() == rows.size());
    const std::vector<float> weights = net.ExportWeights();
    for (size_t r = 0; r < rows.size(); ++r) {
      FUZZ_CHECK(SameBits(outputs[r], Expected(net, weights, rows[r])));
    }
  }

  // A copy changed through its own import leaves the original as it was.
  void Copy(FuzzedDataProvider& in, const FeedForwardNet& net) {
    const std::vector<float> original = net.ExportWeights();
    FeedForwardNet copy = net;
    FUZZ_CHECK(SameNetwork(copy, net));
    std::vector<float> changed = original;
    for (float& w : changed) w = PickFloat(in);
    FUZZ_CHECK(copy.ImportWeights(changed));
    FUZZ_CHECK(SameBits(net.ExportWeights(), original));
    Keep(std::move(copy));
  }

  void Keep(FeedForwardNet&& net) {
    if (networks.size() < kNetworkSlots) {
      networks.push_back(std::move(net));
    } else {
      networks[next++ % kNetworkSlots] = std::move(net);
    }
  }

  std::vector<FeedForwardNet> networks;
  size_t next = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  Session session;
  while (in.remaining_bytes() > 0) session.Step(in);
  return 0;
}
