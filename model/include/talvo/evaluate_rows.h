#ifndef TALVO_EVALUATE_ROWS_H
#define TALVO_EVALUATE_ROWS_H

#include <cstddef>
#include <cstdint>

#include "talvo/feed_forward_net.h"

namespace talvo {

// Evaluate for every row of a row-major matrix the caller owns: row r's
// inputs are inputs[r * inputCount .. (r + 1) * inputCount), and its
// outputs go to outputs[r * outputCount .. (r + 1) * outputCount), bit for
// bit what Evaluate returns for that row, whatever `threads` is. The rows
// are split into contiguous runs, one per thread: `threads` of them (at
// most one per row), or for 0 as many of the usable cores (UsableCores) as
// the rows are worth, a small matrix staying on the calling thread. The
// threads are the library's own, kept from call to call. Nothing is
// allocated per row. The arrays must not overlap, and the network must not
// change until the call returns.
void EvaluateRows(const FeedForwardNet& net, const float* inputs, std::size_t rowCount,
                  float* outputs, int32_t threads = 0);

}  // namespace talvo

#endif
