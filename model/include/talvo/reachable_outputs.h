#ifndef TALVO_REACHABLE_OUTPUTS_H
#define TALVO_REACHABLE_OUTPUTS_H

#include <cstddef>
#include <optional>
#include <string>

#include "talvo/data_set.h"
#include "talvo/network.h"

// Desired outputs that a network cannot give. The outputs of a logistic
// output layer (and of the other layers OutputsFromZeroToOne names) lie
// from 0 to 1, so a desired output below 0 or above 1 (FANN's symmetric
// data, -1 and 1, for one) keeps the error above 0 however long the
// network trains; the programs warn of such data before training on it.
namespace talvo {

// Whether every output of `net` lies from 0 to 1, the range these warnings
// are about: an unscaled output layer of logistic, linear-piece, softmax or
// stepwise neurons. Other output layers reach other ranges, and output
// scaling moves them.
bool OutputsFromZeroToOne(const Network& net);

inline constexpr float kLeastOutput = 0.0f;
inline constexpr float kGreatestOutput = 1.0f;

// A desired output outside [kLeastOutput, kGreatestOutput]: output
// `output` of row `row`, both counted from 0.
struct UnreachableOutput {
  std::size_t row;
  std::size_t output;
  float value;
};

// The first desired output of `data`, row by row and in each row output by
// output, that lies outside [kLeastOutput, kGreatestOutput] or is NaN;
// nullopt when every one can be reached.
std::optional<UnreachableOutput> FirstUnreachableOutput(const DataSet& data);

// What a warning says of such an output after naming it: "is -1, outside
// 0 to 1, where the network's outputs lie: training cannot bring the error
// to 0".
std::string UnreachableOutputText(float value);

// The warning for data read from the file at `path` that has a desired
// output the network cannot reach, naming the file and the line of the
// first: "xor.data:3: warning: output 1 of row 1 is -1, outside 0 to 1,
// ..." (rows and outputs counted from 1, as the file readers count them;
// "FILE: warning: ..." when the file cannot be read again to find the
// line, as standard input or a pipe cannot). nullopt for data that has
// none.
std::optional<std::string> UnreachableOutputWarning(const DataSet& data, const std::string& path);

// The same warning for data read from standard input, which names it and
// no line: "standard input: warning: ...".
std::optional<std::string> StandardInputUnreachableOutputWarning(const DataSet& data);

}  // namespace talvo

#endif
