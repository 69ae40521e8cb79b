#ifndef TALVO_MODEL_ROW_SPLIT_H
#define TALVO_MODEL_ROW_SPLIT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "model/kernels/kernels.h"

namespace talvo {

// Rough cost of one row of `net`, in weight terms: a logistic costs about
// as much as a dozen or two terms.
inline int64_t TermsPerRow(const kernels::NetView& net) {
  int64_t terms = 0;
  for (int32_t i = 0; i < net.layerCount; ++i) {
    const NeuronLayer& layer = net.layers[i];
    terms += int64_t{layer.neuronCount} * (int64_t{layer.inputsPerNeuron} + 1 + 16);
  }
  return terms;
}

// Runs work(begin, end) over contiguous runs of rows [0, rows) of `net`,
// one run per processor core when the rows are worth it: starting a thread
// costs some tens of microseconds, so each thread gets at least 2^18 weight
// terms. The calling thread takes the last run itself, and any run no
// thread can be had for. Rethrows the first exception of a run, once all
// have ended.
template <class Work>
void SplitRows(const kernels::NetView& net, std::size_t rows, Work work) {
  constexpr int64_t kMinTermsPerThread = int64_t{1} << 18;
  const auto byWork =
      static_cast<std::size_t>(static_cast<int64_t>(rows) * TermsPerRow(net) / kMinTermsPerThread);
  // The core count is asked for only when the rows are worth a second
  // thread: on Linux asking reads a file, which would cost a small call
  // (one row) many times its evaluation.
  const std::size_t threads =
      byWork < 2 ? 1
                 : std::min({std::size_t{std::max(1u, std::thread::hardware_concurrency())}, rows,
                             byWork});
  std::vector<std::thread> workers;
  std::vector<std::exception_ptr> failures(threads);
  for (std::size_t t = 0; t < threads; ++t) {
    const std::size_t begin = rows * t / threads;
    const std::size_t end = rows * (t + 1) / threads;
    auto run = [&, t, begin, end] {
      try {
        work(begin, end);
      } catch (...) {
        failures[t] = std::current_exception();
      }
    };
    if (t + 1 == threads) {
      run();
      continue;
    }
    try {
      workers.emplace_back(run);
    } catch (const std::system_error&) {
      run();
    }
  }
  for (std::thread& worker : workers) worker.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace talvo

#endif
