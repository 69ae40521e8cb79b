#ifndef TALVO_DATA_SET_H
#define TALVO_DATA_SET_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace talvo {

// Rows of inputs, each with its desired outputs, held row-major: row r's
// inputs are inputs[r * inputCount .. (r + 1) * inputCount), its desired
// outputs outputs[r * outputCount .. (r + 1) * outputCount).
//
// Invariant: inputs.size() == rowCount * inputCount and
// outputs.size() == rowCount * outputCount.
struct DataSet {
  int32_t inputCount = 0;
  int32_t outputCount = 0;
  std::size_t rowCount = 0;
  std::vector<float> inputs;
  std::vector<float> outputs;

  const float* InputsOf(std::size_t row) const {
    return inputs.data() + row * static_cast<std::size_t>(inputCount);
  }
  const float* OutputsOf(std::size_t row) const {
    return outputs.data() + row * static_cast<std::size_t>(outputCount);
  }
};

}  // namespace talvo

#endif
