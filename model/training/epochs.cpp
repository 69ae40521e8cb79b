#include "model/training/epochs.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "model/network/float_environment.h"
#include "model/network/layer_kernel.h"
#include "model/threads/shares.h"
#include "model/threads/thread_pool.h"
#include "model/training/updates.h"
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

// Row r's inputs and desired outputs for the rows order[first ..].
struct BlockRows {
  const float* inputs[kBlockRows];
  const float* desired[kBlockRows];
  int count;
};

BlockRows RowsAt(const DataSet& data, const std::vector<std::size_t>& order, std::size_t first,
                 std::size_t end) {
  BlockRows rows{};
  rows.count = static_cast<int>(std::min<std::size_t>(kBlockRows, end - first));
  for (int b = 0; b < rows.count; ++b) {
    rows.inputs[b] = data.InputsOf(order[first + b]);
    rows.desired[b] = data.OutputsOf(order[first + b]);
  }
  return rows;
}

// A chunk is one block.
static_assert(kBlockRows == kTrainingChunkRows);

// The forward pass of chunk `chunk` and its rows' squared errors and first
// faults; returns the chunk's rows.
BlockRows ChunkErrors(RowBlock& block, const DataSet& data, const std::vector<std::size_t>& order,
                      int64_t chunk, double* squares, Fault* faults) {
  const BlockRows rows = RowsAt(data, order, ChunkBegin(chunk), ChunkEnd(chunk, order.size()));
  block.Forward(rows.inputs, rows.count);
  block.SquaredErrorSignal(rows.desired, squares, faults);
  return rows;
}

// The squares and slopes of one chunk, each summed from zero row by row.
PassResult ChunkSlopes(RowBlock& block, const DataSet& data,
                       const std::vector<std::size_t>& order, int64_t chunk, float* slopes) {
  PassResult result;
  const std::size_t first = ChunkBegin(chunk);
  double squares[kBlockRows];
  Fault faults[kBlockRows];
  const BlockRows rows = ChunkErrors(block, data, order, chunk, squares, faults);
  block.Backward(faults);
  for (int b = 0; b < rows.count; ++b) {
    result.squares += squares[b];
    if (faults[b].found) {
      result.fault = faults[b];
      result.faultRow = static_cast<int64_t>(order[first + b]);
      return result;
    }
  }
  block.BlockSlopes(slopes);
  return result;
}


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
// Chunks a unit holds at least, where the slots allow: the running total
// of the slopes moves to the core of whichever thread adds to it, once a
// unit, and that move costs about a tenth of one chunk's time (784-64-10).
constexpr int64_t kChunksSharingAMove = 4;
// Floats of slopes a unit's slot holds at most when it takes more than one
// chunk for that reason, so that the ring of slots stays within some
// megabytes a thread.
constexpr int64_t kSlotFloats = int64_t{1} << 20;

// A chunk's forward passes, deltas and slopes: about three passes a row.
int64_t ChunkTerms(const Network& net) {
  return 3 * kTrainingChunkRows * static_cast<int64_t>(net.CountWeights());
}

SlopeUnits UnitsOf(const Network& net, std::size_t rows, int32_t requested) {
  const int64_t chunks = ChunkCount(rows);
  const int64_t chunkTerms = ChunkTerms(net);
  const int32_t threads = SlopeEpochThreads(net, rows, requested);
  const int64_t balanced = chunks / (kUnitsPerThread * threads);
  const int64_t sharing =
      std::min(kChunksSharingAMove, kSlotFloats / std::max<int64_t>(1, net.CountWeights()));
  const int64_t wanted = std::max(sharing, kTermsPerUnit / chunkTerms);
  const int64_t perUnit = std::max<int64_t>(1, std::min(balanced, wanted));
  return {chunks, perUnit, threads};
}

// A unit's slopes, chunk by chunk, each summed from zero.
class UnitSlopes {
public:
  UnitSlopes(int64_t chunksPerUnit, std::size_t weights)
      : weights(weights),
        slopes(new float[static_cast<std::size_t>(chunksPerUnit) * weights]),
        results(static_cast<std::size_t>(chunksPerUnit)) {}

  // The unit's chunks until one stops at a value that is not finite.
  void Run(RowBlock& block, const DataSet& data, const std::vector<std::size_t>& order,
           const SlopeUnits& units, int64_t unit) {
    ran = 0;
    for (int64_t c = units.First(unit); c < units.End(unit); ++c) {
      results[static_cast<std::size_t>(ran)] =
          ChunkSlopes(block, data, order, c, slopes.get() + Offset(ran));
      if (results[static_cast<std::size_t>(ran++)].fault.found) return;
    }
  }

  int64_t Ran() const { return ran; }
  const PassResult& Result(int64_t i) const { return results[static_cast<std::size_t>(i)]; }
  const float* Slopes(int64_t i) const { return slopes.get() + Offset(i); }

private:
  std::ptrdiff_t Offset(int64_t i) const {
    return static_cast<std::ptrdiff_t>(i) * static_cast<std::ptrdiff_t>(weights);
  }

  std::size_t weights;
  // Written by each chunk before it is read, so never cleared.
  std::unique_ptr<float[]> slopes;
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
  // Slots a ring holds for each thread.
  static constexpr int64_t kSlotsPerThread = 4;

  // `slots` is a ring of kSlotsPerThread slots a thread, each for
  // units.chunksPerUnit chunks; `ready` as many flags, all false.
  InOrderSums(const SlopeUnits& units, std::vector<UnitSlopes>& slots, std::vector<bool>& ready,
              std::vector<float>& slopes)
      : units(units), slopes(slopes), slots(slots), ready(ready) {}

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
      network::AddTo(slopes.data(), unit.Slopes(i), slopes.size());
    }
  }

  const SlopeUnits& units;
  std::vector<float>& slopes;
  std::vector<UnitSlopes>& slots;
  std::vector<bool>& ready;
  std::mutex mutex;
  std::condition_variable free;
  int64_t turn = 0;
  bool stopped = false;
  PassResult total;
};

}  // namespace

struct EpochStorage::Parts {
  explicit Parts(const Network& net) : net(net) {}

  // Share `share`'s block, made on first use or for another kernel build,
  // and packed for the weights as they are when `repack`.
  RowBlock& Block(int32_t share, bool repack) {
    const auto s = static_cast<std::size_t>(share);
    std::unique_ptr<RowBlock>& block = blocks[s];
    if (block == nullptr || !block->ForActiveKernels()) {
      block = std::make_unique<RowBlock>(net);
    } else if (repack) {
      block->Repack();
    }
    return *block;
  }

  // The blocks and the ring for an epoch of `units`; keeps what fits.
  void SizeRing(const SlopeUnits& units, std::size_t weights) {
    if (blocks.size() < static_cast<std::size_t>(units.threads)) {
      blocks.resize(static_cast<std::size_t>(units.threads));
    }
    const auto ring = static_cast<std::size_t>(InOrderSums::kSlotsPerThread * units.threads);
    if (slots.size() != ring || slotChunks != units.chunksPerUnit) {
      slots.clear();
      slots.reserve(ring);
      for (std::size_t i = 0; i < ring; ++i) slots.emplace_back(units.chunksPerUnit, weights);
      slotChunks = units.chunksPerUnit;
    }
    ready.assign(ring, false);
  }

  const Network& net;
  std::vector<std::unique_ptr<RowBlock>> blocks{1};  // one for each share
  std::vector<UnitSlopes> slots;  // the ring in which units' sums wait
  int64_t slotChunks = 0;         // the chunks of each slot
  std::vector<bool> ready;        // for each slot, whether its unit has ended
  std::vector<float> rowSlopes;   // one row's slopes, in weight order
};

EpochStorage::EpochStorage(const Network& net) : parts(std::make_unique<Parts>(net)) {}
EpochStorage::~EpochStorage() = default;

int32_t SlopeEpochThreads(const Network& net, std::size_t rows, int32_t requested) {
  const int64_t chunks = ChunkCount(rows);
  return threads::ThreadsFor(chunks * ChunkTerms(net), threads::kTrainingCosts, requested,
                             chunks);
}

PassResult SlopeEpoch(const Network& net, const DataSet& data,
                      const std::vector<std::size_t>& order, int32_t threads,
                      std::vector<float>& slopes, EpochStorage& storage) {
  EpochStorage::Parts& parts = storage.Get();
  const SlopeUnits units = UnitsOf(net, order.size(), threads);
  std::fill(slopes.begin(), slopes.end(), 0.0f);
  parts.SizeRing(units, slopes.size());
  InOrderSums sums(units, parts.slots, parts.ready, slopes);
  std::atomic<int64_t> nextUnit{0};
  threads::RunShares(units.threads, [&](int32_t share) {
    const network::FloatEnvironment environment;
    RowBlock& block = parts.Block(share, true);
    for (int64_t u; (u = nextUnit.fetch_add(1)) < units.Count();) {
      UnitSlopes* slot = sums.SlotFor(u);
      if (slot == nullptr) return;
      if (!sums.Stopped()) slot->Run(block, data, order, units, u);
      sums.Ended(u);
    }
  });
  return sums.Total();
}

double SquaredErrors(const Network& net, const DataSet& data,
                     const std::vector<std::size_t>& order) {
  EpochStorage storage(net);
  return SquaredErrors(data, order, storage);
}

double SquaredErrors(const DataSet& data, const std::vector<std::size_t>& order,
                     EpochStorage& storage) {
  const network::FloatEnvironment environment;
  RowBlock& block = storage.Get().Block(0, true);
  double total = 0.0;
  for (int64_t chunk = 0; chunk < ChunkCount(order.size()); ++chunk) {
    double rowSquares[kBlockRows];
    Fault faults[kBlockRows];
    const BlockRows rows = ChunkErrors(block, data, order, chunk, rowSquares, faults);
    double squares = 0.0;
    for (int b = 0; b < rows.count; ++b) squares += rowSquares[b];
    total += squares;
  }
  return total;
}

PassResult IncrementalEpoch(Network& net, const DataSet& data,
                            const std::vector<std::size_t>& order, float rate, float momentum,
                            std::vector<float>& previous, EpochStorage& storage) {
  const network::FloatEnvironment environment;
  // Blocks of one row read the weights as they are: no pack is needed.
  RowBlock& block = storage.Get().Block(0, false);
  std::vector<float>& slopes = storage.Get().rowSlopes;
  slopes.resize(previous.size());
  PassResult result;
  for (int64_t chunk = 0; chunk < ChunkCount(order.size()); ++chunk) {
    double squares = 0.0;
    for (std::size_t p = ChunkBegin(chunk); p < ChunkEnd(chunk, order.size()); ++p) {
      const BlockRows row = RowsAt(data, order, p, p + 1);
      double square = 0.0;
      block.Forward(row.inputs, 1);
      block.SquaredErrorSignal(row.desired, &square, &result.fault);
      block.Backward(&result.fault);
      squares += square;
      if (!result.fault.found) {
        block.RowSlopes(0, slopes.data());
        if (!IncrementalUpdate(net.MutableWeights(), previous.data(), slopes.data(),
                               slopes.size(), rate, momentum)) {
          result.fault = FirstNonFiniteWeight(net);
        }
      }
      if (result.fault.found) {
        result.faultRow = static_cast<int64_t>(order[p]);
        return result;
      }
    }
    result.squares += squares;
  }
  return result;
}

}  // namespace talvo::training
