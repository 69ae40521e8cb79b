#ifndef TALVO_STANDARD_INPUT_H
#define TALVO_STANDARD_INPUT_H

#include <cstdint>
#include <string_view>

#include "talvo/data_set.h"
#include "talvo/fann_network.h"
#include "talvo/feed_forward_net.h"

// The readers of the model's files, reading standard input instead of a
// named file: read as a stream under the same rules as a file, and named
// "standard input" in FileError messages.
namespace talvo {

// What messages call standard input.
inline constexpr std::string_view kStandardInputName = "standard input";

// As LoadNetwork.
FeedForwardNet ReadNetworkFromStandardInput();

// As LoadAnyNetwork.
LoadedNetwork ReadAnyNetworkFromStandardInput();

// As LoadData, in FANN's format when the first line that is not blank is
// a FANN header (three numbers separated by blanks), else CSV. For FANN data a negative
// count takes the file's; CSV rows hold inputCount inputs and outputCount
// outputs, a negative count standing for none.
DataSet ReadDataFromStandardInput(int32_t inputCount, int32_t outputCount);

}  // namespace talvo

#endif
