// FeedForwardNet::EvaluateBatch: rows split over the processor's cores.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "model/forward_pass.h"
#include "talvo/feed_forward_net.h"

namespace {

using talvo::ForwardPass;
using talvo::kernels::NetView;
using talvo::kernels::NetworkKernel;
using Rows = std::vector<std::vector<float>>;

// Starting a thread costs some tens of microseconds; below this many weight
// terms per thread a batch is quicker on fewer threads.
constexpr int64_t kMinTermsPerThread = int64_t{1} << 18;

// Rough cost of one row, in weight terms: a logistic costs about as much as
// a dozen or two terms.
int64_t TermsPerRow(const NetView& net) {
  int64_t terms = 0;
  for (int32_t i = 0; i < net.layerCount; ++i) {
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

// Rows [begin, end) of the batch into the matching rows of `outputs`,
// which already have their lengths.
void RunRows(const NetView& net, NetworkKernel kernel, const Rows& inputs, size_t begin,
             size_t end, Rows& outputs) {
  ForwardPass pass(net, kernel);
  for (size_t r = begin; r < end; ++r) {
    if (!outputs[r].empty()) pass.Run(inputs[r].data(), outputs[r].data());
  }
}

// One output row per input row: OutputCount values where the input has
// inputCount values, none where it has not. Allocated here, on the calling
// thread, so that the rows are freed where they were allocated.
Rows OutputRows(const NetView& net, const Rows& inputs) {
  const size_t width = ForwardPass::OutputCount(net);
  Rows outputs(inputs.size());
  for (size_t r = 0; r < inputs.size(); ++r) {
    if (inputs[r].size() == static_cast<size_t>(net.inputCount)) outputs[r].resize(width);
  }
  return outputs;
}

}  // namespace

Rows FeedForwardNet::EvaluateBatch(const Rows& inputs) const {
  const NetView view = talvo::kernels::ViewOf(*this);
  Rows outputs = OutputRows(view, inputs);
  const NetworkKernel kernel = talvo::kernels::ActiveNetworkKernel();
  const size_t threads = ThreadsFor(inputs.size(), TermsPerRow(view));
  std::vector<std::thread> workers;
  std::vector<std::exception_ptr> failures(threads);
  for (size_t t = 0; t < threads; ++t) {
    const size_t begin = inputs.size() * t / threads;
    const size_t end = inputs.size() * (t + 1) / threads;
    auto work = [&, t, begin, end] {
      try {
        RunRows(view, kernel, inputs, begin, end, outputs);
      } catch (...) {
        failures[t] = std::current_exception();
      }
    };
    if (t + 1 == threads) {
      work();  // the calling thread takes the last run itself
      continue;
    }
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      work();  // no thread to be had: do this run here instead
    }
  }
  for (std::thread& worker : workers) worker.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  return outputs;
}
