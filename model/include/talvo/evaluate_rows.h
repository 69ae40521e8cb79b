#ifndef TALVO_EVALUATE_ROWS_H
#define TALVO_EVALUATE_ROWS_H

#include <cstddef>

#include "talvo/feed_forward_net.h"

namespace talvo {

// Evaluate for every row of a row-major matrix the caller owns: row r's
// inputs are inputs[r * inputCount .. (r + 1) * inputCount), and its
// outputs go to outputs[r * outputCount .. (r + 1) * outputCount), bit for
// bit what Evaluate returns for that row. Large matrices are split into
// contiguous runs of rows, one per processor core; nothing is allocated per
// row. The arrays must not overlap, and the network must not change until
// the call returns.
void EvaluateRows(const FeedForwardNet& net, const float* inputs, std::size_t rowCount,
                  float* outputs);

}  // namespace talvo

#endif
