#ifndef TALVO_APP_TALVO_NETWORK_OUTPUT_H
#define TALVO_APP_TALVO_NETWORK_OUTPUT_H

#include <string>

#include "talvo/fann_network.h"
#include "talvo/network.h"

namespace talvo::cli {

// Whether a path argument that writes stands for standard output: "-". A
// file called "-" is "./-".
bool IsStandardOutput(const std::string& path);

// `path` as messages name it: "standard output" for "-".
std::string OutputName(const std::string& path);

// Refuses, before anything is read, an output that is the same file as an
// input (links followed), which writing it would destroy. Standard output
// and standard input ("-") are not looked at.
void RequireOutputIsNotInput(const std::string& output, const std::string& input);

// Refuses, before any work, an output that a save would refuse (a
// directory, a read-only file, a directory that cannot be written into).
void RequireWritableOutput(const std::string& output);

// Writes `net` as a network file in `format` to `path`, all or nothing as
// the model's saves do, or to standard output for "-". A network that the
// format cannot hold is refused with a FileError naming `source`, the file
// the network came from, before anything is written.
void WriteNetwork(const Network& net, NetworkFormat format, const std::string& path,
                  const std::string& source);

}  // namespace talvo::cli

#endif
