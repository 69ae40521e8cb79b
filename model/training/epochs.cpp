#include "model/training/epochs.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "model/forward_pass.h"
#include "model/row_split.h"
#include "model/threads/shares.h"
#include "model/threads/thread_pool.h"
#include "talvo/training.h"

namespace talvo::training {
namespace {

// The chunks of `rows` positions: [c * kTrainingChunkRows, ...).
int64_t ChunkCount(std::size_t rows) {
  return (static_cast<int64_t>(rows) + kTrainingChunkRows - 1) / kTrainingChunkRows;
}

std::size_t ChunkBegin(int64_t chunk) { return static_cast<std::size_t>(chunk * kTrainingChunkRows); }

std::size_t ChunkEnd(int64_t chunk, std::size_t rows) {
  return std::min(rows, ChunkBegin(chunk + 1));
}

// One thread's passes over the rows of a block.
class BlockPasses {
public:
  BlockPasses(const kernels::NetView& view, kernels::LayersKernel kernel) {
    for (int r = 0; r < RowPass::kBlockRows; ++r) {
      passes[r] = std::make_unique<RowPass>(view, kernel);
      pointers[r] = passes[r].get();
    }
  }
  RowPass* const* All() { return pointers; }

private:
  std::unique_ptr<RowPass> passes[RowPass::kBlockRows];
  RowPass* pointers[RowPass::kBlockRows];
};

// The squares and slopes of one chunk, each summed from zero row by row,
// a block of rows at a time.
PassResult ChunkSlopes(BlockPasses& passes, const kernels::NetView& view, const WeightIndex& index,
                       const DataSet& data, const std::vector<std::size_t>& order,
                       int64_t chunk, std::vector<float>& slopes) {
  PassResult result;
  std::fill(slopes.begin(), slopes.end(), 0.0f);
  const std::size_t end = ChunkEnd(chunk, order.size());
  for (std::size_t first = ChunkBegin(chunk); first < end; first += RowPass::kBlockRows) {
    const int count = static_cast<int>(std::min<std::size_t>(RowPass::kBlockRows, end - first));
    const float* inputs[RowPass::kBlockRows];
    const float* desired[RowPass::kBlockRows];
    for (int b = 0; b < count; ++b) {
      inputs[b] = data.InputsOf(order[first + b]);
      desired[b] = data.OutputsOf(order[first + b]);
    }
    double squares[RowPass::kBlockRows];
    Fault faults[RowPass::kBlockRows];
    RowPass::RunBlock(passes.All(), count, inputs, desired, squares, faults);
    for (int b = 0; b < count; ++b) {
      result.squares += squares[b];
      if (faults[b].found) {
        result.fault = faults[b];
        result.faultRow = static_cast<int64_t>(order[first + b]);
        return result;
      }
    }
    AddSlopes(view, index, passes.All(), count, slopes.data());
  }
  return result;
}

}  // namespace

PassResult IncrementalEpoch(FeedForwardNet& net, const WeightIndex& index, const DataSet& data,
                            const std::vector<std::size_t>& order, float rate, float momentum,
                            std::vector<float>& previous) {
  const kernels::NetView view = kernels::ViewOf(net);
  RowPass pass(view, kernels::ActiveKernel().layers);
  PassResult result;
  for (int64_t chunk = 0; chunk < ChunkCount(order.size()); ++chunk) {
    double squares = 0.0;
    for (std::size_t p = ChunkBegin(chunk); p < ChunkEnd(chunk, order.size()); ++p) {
      const std::size_t r = order[p];
      squares += pass.Run(data.InputsOf(r), data.OutputsOf(r), result.fault);
      if (!result.fault.found) {
        UpdateIncrementally(net, index, pass, rate, momentum, previous.data(), result.fault);
      }
      if (result.fault.found) {
        result.faultRow = static_cast<int64_t>(r);
        return result;
      }
    }
    result.squares += squares;
  }
  return result;
}

namespace {

// The chunks of an epoch's slope pass, in units of consecutive chunks that
// a thread claims at once and whose sums are added together, so that the
// claim and the lock of the turn are shared by enough rows.
struct SlopeUnits {
  int64_t chunks;
  int64_t chunksPerUnit;
  int32_t threads;

  int64_t Count() const { return (chunks + chunksPerUnit - 1) / chunksPerUnit; }
  int64_t First(int64_t unit) const { return unit * chunksPerUnit; }
  int64_t End(int64_t unit) const { return std::min(chunks, First(unit + 1)); }
};

// Weight terms of a unit: enough that its claim and turn are a small part.
constexpr int64_t kTermsPerUnit = int64_t{1} << 18;
// Units per thread at least, so that threads that finish early find more.
constexpr int64_t kUnitsPerThread = 4;

// A chunk's forward passes, deltas and slopes: about three passes a row.
int64_t ChunkTerms(const kernels::NetView& view) {
  return 3 * kTrainingChunkRows * TermsPerRow(view);
}

SlopeUnits UnitsOf(const kernels::NetView& view, std::size_t rows, int32_t requested) {
  const int64_t chunks = ChunkCount(rows);
  const int64_t chunkTerms = ChunkTerms(view);
  const int32_t threads = SlopeEpochThreads(view, rows, requested);
  const int64_t balanced = chunks / (kUnitsPerThread * threads);
  const int64_t perUnit = std::max<int64_t>(1, std::min(balanced, kTermsPerUnit / chunkTerms));
  return {chunks, perUnit, threads};
}

// A unit's slopes, chunk by chunk, each summed from zero.
class UnitSlopes {
public:
  UnitSlopes(int64_t chunksPerUnit, std::size_t weights)
      : weights(weights), slopes(static_cast<std::size_t>(chunksPerUnit) * weights),
        results(static_cast<std::size_t>(chunksPerUnit)) {}

  // The unit's chunks until one stops at a value that is not finite.
  void Run(BlockPasses& passes, const kernels::NetView& view, const WeightIndex& index,
           const DataSet& data, const std::vector<std::size_t>& order, const SlopeUnits& units,
           int64_t unit, std::vector<float>& chunk) {
    ran = 0;
    for (int64_t c = units.First(unit); c < units.End(unit); ++c) {
      results[static_cast<std::size_t>(ran)] =
          ChunkSlopes(passes, view, index, data, order, c, chunk);
      std::copy(chunk.begin(), chunk.end(), slopes.begin() + Offset(ran));
      if (results[static_cast<std::size_t>(ran++)].fault.found) return;
    }
  }

  int64_t Ran() const { return ran; }
  const PassResult& Result(int64_t i) const { return results[static_cast<std::size_t>(i)]; }
  const float* Slopes(int64_t i) const { return slopes.data() + Offset(i); }

private:
  std::ptrdiff_t Offset(int64_t i) const {
    return static_cast<std::ptrdiff_t>(i) * static_cast<std::ptrdiff_t>(weights);
  }

  std::size_t weights;
  std::vector<float> slopes;
  std::vector<PassResult> results;
  int64_t ran = 0;
};

// The units of an epoch, summed as they end into the totals in unit order.
// A unit's sums wait in one of a ring of slots until the units before it
// are added; whoever ends the unit whose turn it is adds it and every
// waiting one after it. A thread waits only to claim a unit more than a
// ring ahead of the turn.
class InOrderSums {
public:
  InOrderSums(const SlopeUnits& units, std::size_t weights, std::vector<float>& slopes)
      : units(units), slopes(slopes) {
    const int64_t ring = kSlotsPerThread * units.threads;
    slots.reserve(static_cast<std::size_t>(ring));
    for (int64_t i = 0; i < ring; ++i) slots.emplace_back(units.chunksPerUnit, weights);
    ready.assign(slots.size(), false);
  }

  // The slot for `unit`, once the unit a ring before it has been added;
  // nothing when a fault has stopped the epoch.
  UnitSlopes* SlotFor(int64_t unit) {
    std::unique_lock<std::mutex> lock(mutex);
    free.wait(lock, [&] { return stopped || unit < turn + Ring(); });
    return stopped ? nullptr : &slots[Index(unit)];
  }

  // `unit` has ended: adds it, and the waiting units after it, in turn.
  void Ended(int64_t unit) {
    bool advanced = false;
    {
      const std::lock_guard<std::mutex> lock(mutex);
      ready[Index(unit)] = true;
      while (turn < units.Count() && ready[Index(turn)]) {
        ready[Index(turn)] = false;
        if (!stopped) Add(slots[Index(turn)]);
        ++turn;
        advanced = true;
      }
    }
    if (advanced) free.notify_all();
  }

  bool Stopped() {
    const std::lock_guard<std::mutex> lock(mutex);
    return stopped;
  }

  const PassResult& Total() const { return total; }

private:
  static constexpr int64_t kSlotsPerThread = 4;

  int64_t Ring() const { return static_cast<int64_t>(slots.size()); }
  std::size_t Index(int64_t unit) const { return static_cast<std::size_t>(unit % Ring()); }

  void Add(const UnitSlopes& unit) {
    for (int64_t i = 0; i < unit.Ran(); ++i) {
      const PassResult& chunk = unit.Result(i);
      if (chunk.fault.found) {
        // Units are added in order: this is the first fault in row order.
        total.fault = chunk.fault;
        total.faultRow = chunk.faultRow;
        stopped = true;
        return;
      }
      total.squares += chunk.squares;
      const float* s = unit.Slopes(i);
      for (std::size_t w = 0; w < slopes.size(); ++w) slopes[w] = slopes[w] + s[w];
    }
  }

  const SlopeUnits& units;
  std::vector<float>& slopes;
  std::vector<UnitSlopes> slots;
  std::vector<bool> ready;
  std::mutex mutex;
  std::condition_variable free;
  int64_t turn = 0;
  bool stopped = false;
  PassResult total;
};

}  // namespace

int32_t SlopeEpochThreads(const kernels::NetView& view, std::size_t rows, int32_t requested) {
  const int64_t chunks = ChunkCount(rows);
  return threads::ThreadsFor(chunks * ChunkTerms(view), threads::kTrainingCosts, requested,
                             chunks);
}

PassResult SlopeEpoch(const FeedForwardNet& net, const WeightIndex& index, const DataSet& data,
                      const std::vector<std::size_t>& order, int32_t threads,
                      std::vector<float>& slopes) {
  const kernels::NetView view = kernels::ViewOf(net);
  const kernels::LayersKernel kernel = kernels::ActiveKernel().layers;
  const SlopeUnits units = UnitsOf(view, order.size(), threads);
  std::fill(slopes.begin(), slopes.end(), 0.0f);
  InOrderSums sums(units, index.Count(), slopes);
  std::atomic<int64_t> nextUnit{0};
  threads::RunShares(units.threads, [&](int32_t) {
    BlockPasses passes(view, kernel);
    std::vector<float> chunk(index.Count());
    for (int64_t u; (u = nextUnit.fetch_add(1)) < units.Count();) {
      UnitSlopes* slot = sums.SlotFor(u);
      if (slot == nullptr) return;
      if (!sums.Stopped()) slot->Run(passes, view, index, data, order, units, u, chunk);
      sums.Ended(u);
    }
  });
  return sums.Total();
}

double SquaredErrors(const FeedForwardNet& net, const DataSet& data,
                     const std::vector<std::size_t>& order) {
  const kernels::NetView view = kernels::ViewOf(net);
  ForwardPass pass(view);
  std::vector<float> y(ForwardPass::OutputCount(view));
  double total = 0.0;
  for (int64_t chunk = 0; chunk < ChunkCount(order.size()); ++chunk) {
    double squares = 0.0;
    for (std::size_t p = ChunkBegin(chunk); p < ChunkEnd(chunk, order.size()); ++p) {
      const std::size_t r = order[p];
      pass.Run(data.InputsOf(r), y.data());
      const float* d = data.OutputsOf(r);
      double row = 0.0;
      for (std::size_t j = 0; j < y.size(); ++j) {
        const float e = d[j] - y[j];
        row += static_cast<double>(e) * static_cast<double>(e);
      }
      squares += row;
    }
    total += squares;
  }
  return total;
}

namespace {

// f(w[i], v[i], i) for every weight of every neuron, then a check of the
// neuron's weights; records the first that is not finite.
template <class Update>
void UpdateEveryWeight(FeedForwardNet& net, const WeightIndex& index, Fault& fault,
                       Update update) {
  for (int32_t l = 0; l < static_cast<int32_t>(net.layers.size()); ++l) {
    NeuronLayer& layer = net.layers[l];
    const int32_t count = layer.inputsPerNeuron + 1;
    for (int32_t j = 0; j < layer.neuronCount; ++j) {
      float* w = layer.neurons[j].weights.data();
      const std::size_t start = index.Of(l, j);
      for (int32_t i = 0; i < count; ++i) w[i] = update(w[i], start + static_cast<std::size_t>(i));
      const int32_t bad = fault.found ? -1 : FirstNonFinite(w, count);
      if (bad >= 0) fault = {true, l, j, bad, "weight"};
    }
  }
}

}  // namespace

void ApplyBatch(FeedForwardNet& net, const WeightIndex& index, const std::vector<float>& slopes,
                float c, Fault& fault) {
  UpdateEveryWeight(net, index, fault, [&](float w, std::size_t i) { return w + c * slopes[i]; });
}

void ApplyRprop(FeedForwardNet& net, const WeightIndex& index, std::vector<float>& slopes,
                RpropState& state, Fault& fault) {
  UpdateEveryWeight(net, index, fault, [&](float w, std::size_t i) {
    float& step = state.steps[i];
    float& v = slopes[i];
    if (state.previousSlopes[i] * v >= 0.0f) {
      step = std::min(step * 1.2f, 50.0f);
    } else {
      step = std::max(step * 0.5f, 0.0f);
      v = 0.0f;
    }
    if (v > 0.0f) w = w + step;
    if (v < 0.0f) w = w - step;
    state.previousSlopes[i] = v;
    return w;
  });
}

}  // namespace talvo::training
