#ifndef TALVO_NETWORK_FILES_H
#define TALVO_NETWORK_FILES_H

#include <string>
#include <string_view>

#include "talvo/fann_network.h"
#include "talvo/files.h"
#include "talvo/network.h"

// talvo::Network in files: talvo's network files of versions 1 and 2 and
// FANN's. Version 2 holds the layers, their widths, activations and
// steepness, and the scaling; version 1, FeedForwardNet's, loads as the
// same function with its weights. Every reader checks what it reads as the
// version 1 reader does (the checksum, every count before allocating, a
// FileError naming the file and the line) and returns a complete network
// or throws. model/files/README.md describes both versions and how FANN's
// networks map to ours.
namespace talvo {

// The version 2 text of `net`. Throws std::invalid_argument for a weight
// or scaling value that is infinite or NaN.
std::string NetworkFileText(const Network& net);

// The FANN network file text of `net`, which fann_create_from_file reads
// as the same function (within the bound model/files/README.md derives).
// Throws std::invalid_argument as NetworkFileText does.
std::string FannFileText(const Network& net);

// The network that `text` describes, in either format and any version,
// and which format it was; `name` stands for the file in errors. A FANN
// network with no counterpart here (shortcut connections, gaussian,
// elliot, sine, cosine, ...) is refused with a FileError saying what does
// not fit.
struct ReadNetwork {
  Network net;
  NetworkFormat format;
};
ReadNetwork NetworkFromText(std::string_view text, const std::string& name);

// NetworkFromText of the file at `path`.
ReadNetwork NetworkFromFile(const std::string& path);

// NetworkFromText of standard input, read as a stream under the same rules
// and named "standard input" in errors.
ReadNetwork NetworkFromStandardInput();

// Writes the text of `net` in `format` to `path` by the rules of
// SaveNetwork: all or nothing, a FileError (line 0) for every failure.
void SaveNetworkFile(const Network& net, const std::string& path,
                     NetworkFormat format = NetworkFormat::kTalvo);

}  // namespace talvo

#endif
