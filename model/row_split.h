#ifndef TALVO_MODEL_ROW_SPLIT_H
#define TALVO_MODEL_ROW_SPLIT_H

#include <cstddef>
#include <cstdint>

#include "model/kernels/kernels.h"
#include "model/threads/shares.h"
#include "model/threads/thread_pool.h"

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

// The runs SplitRows makes of `rows` rows of `net` for `threads`: that
// many (at most one a row), or for 0 as many as the rows' evaluation is
// worth (threads::ThreadsFor).
inline int32_t SplitRowsThreads(const kernels::NetView& net, std::size_t rows, int32_t threads) {
  const int64_t terms = static_cast<int64_t>(rows) * TermsPerRow(net);
  return threads::ThreadsFor(terms, threads::kEvaluationCosts, threads,
                             static_cast<int64_t>(rows));
}

// Runs work(begin, end) over contiguous runs of rows [0, rows) of `net`,
// SplitRowsThreads of them, one per thread of the pool, the calling
// thread taking one itself. Rethrows the first exception of a run, once
// all have ended.
template <class Work>
void SplitRows(const kernels::NetView& net, std::size_t rows, int32_t threads, Work work) {
  const int32_t runs = SplitRowsThreads(net, rows, threads);
  threads::RunShares(runs, [&](int32_t run) {
    const std::size_t begin = rows * static_cast<std::size_t>(run) / static_cast<std::size_t>(runs);
    const std::size_t end =
        rows * (static_cast<std::size_t>(run) + 1) / static_cast<std::size_t>(runs);
    work(begin, end);
  });
}

}  // namespace talvo

#endif
