// FeedForwardNet::EvaluateBatch: rows shared out over the processor's cores.
//
// The calling thread allocates every output row, in order, so that each row
// is freed on the thread that allocated it; for a small network that costs
// about as much as evaluating the row. So the work is a pipeline: the
// calling thread publishes how many rows it has allocated, while every
// thread, the calling one too once it has allocated them all, takes the
// next chunk of rows in turn and evaluates it as soon as it is allocated.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "model/feed_forward_net.h"
#include "model/forward_pass.h"

namespace {

using Rows = std::vector<std::vector<float>>;

// Starting a thread costs some tens of microseconds; below this many weight
// terms per thread a batch is quicker on fewer threads.
constexpr int64_t kMinTermsPerThread = int64_t{1} << 18;

// About this many weight terms make a chunk: enough that taking one is
// cheap beside evaluating it, few enough that the threads finish together.
constexpr int64_t kTermsPerChunk = int64_t{1} << 14;
constexpr size_t kMaxChunkRows = 1024;

// Rough cost of one row, in weight terms: a logistic costs about as much as
// a dozen or two terms.
int64_t TermsPerRow(const FeedForwardNet& net) {
  int64_t terms = 0;
  for (int32_t i = 0; i <= net.hiddenLayerCount; ++i) {
    const NeuronLayer& layer = net.layers[i];
    terms += int64_t{layer.neuronCount} * (int64_t{layer.inputsPerNeuron} + 1 + 16);
  }
  return terms;
}

size_t ThreadsFor(size_t rows, int64_t termsPerRow) {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const int64_t terms = static_cast<int64_t>(rows) * termsPerRow;
  const auto byWork = static_cast<size_t>(terms / kMinTermsPerThread);
  return std::max<size_t>(1, std::min({cores, rows, byWork}));
}

size_t ChunkRows(int64_t termsPerRow) {
  const int64_t rows = kTermsPerChunk / std::max<int64_t>(termsPerRow, 1);
  return static_cast<size_t>(std::clamp<int64_t>(rows, 1, kMaxChunkRows));
}

// One batch's rows and the threads' progress through them. The counters sit
// on cache lines of their own: the allocating thread writes one while the
// others take chunks with the other.
class BatchWork {
public:
  BatchWork(const FeedForwardNet& net, NetworkKernel kernel, const Rows& inputs,
            Rows& outputs)
      : net(net), kernel(kernel), inputs(inputs), outputs(outputs),
        chunk(ChunkRows(TermsPerRow(net))) {}

  // Gives every row with inputCount inputs its OutputCount outputs, in row
  // order, publishing the progress chunk by chunk. Calling thread only.
  void AllocateRows() {
    const size_t width = ForwardPass::OutputCount(net);
    for (size_t begin = 0; begin < inputs.size(); begin += chunk) {
      const size_t end = std::min(begin + chunk, inputs.size());
      for (size_t r = begin; r < end; ++r) {
        if (inputs[r].size() == static_cast<size_t>(net.inputCount)) outputs[r].resize(width);
      }
      allocated.store(end, std::memory_order_release);
    }
  }

  // Evaluates chunks of rows until none is left or the batch has failed.
  void EvaluateRows() {
    ForwardPass pass(kernel);
    for (;;) {
      const size_t begin = next.fetch_add(chunk, std::memory_order_relaxed);
      if (begin >= inputs.size()) return;
      const size_t end = std::min(begin + chunk, inputs.size());
      if (!WaitForRows(end)) return;
      for (size_t r = begin; r < end; ++r) {
        if (!outputs[r].empty()) pass.RunInto(net, inputs[r].data(), outputs[r].data());
      }
    }
  }

  // Stops every thread at its next chunk.
  void Fail() { failed.store(true, std::memory_order_relaxed); }

private:
  // Waits until rows [0, end) are allocated, and a chunk beyond them unless
  // the rows end first, so that no thread writes next to the rows being
  // allocated; false if the batch failed first. Allocating outpaces
  // evaluating, so only a thread's first chunk can wait.
  bool WaitForRows(size_t end) {
    const size_t ready = std::min(end + chunk, inputs.size());
    while (allocated.load(std::memory_order_acquire) < ready) {
      if (failed.load(std::memory_order_relaxed)) return false;
      std::this_thread::yield();
    }
    return !failed.load(std::memory_order_relaxed);
  }

  const FeedForwardNet& net;
  const NetworkKernel kernel;
  const Rows& inputs;
  Rows& outputs;
  const size_t chunk;
  alignas(64) std::atomic<size_t> allocated{0};
  alignas(64) std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
};

}  // namespace

Rows FeedForwardNet::EvaluateBatch(const Rows& inputs) const {
  Rows outputs(inputs.size());
  BatchWork work(*this, ActiveNetworkKernel(), inputs, outputs);
  const size_t threads = ThreadsFor(inputs.size(), TermsPerRow(*this));
  std::vector<std::exception_ptr> failures(threads);
  const auto run = [&work, &failures](size_t t, bool allocating) {
    try {
      if (allocating) work.AllocateRows();
      work.EvaluateRows();
    } catch (...) {
      failures[t] = std::current_exception();
      work.Fail();
    }
  };
  std::vector<std::thread> workers;
  for (size_t t = 1; t < threads; ++t) {
    try {
      workers.emplace_back(run, t, false);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those running share the rows
    }
  }
  run(0, true);
  for (std::thread& worker : workers) worker.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  return outputs;
}
