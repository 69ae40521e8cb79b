#ifndef TALVO_FANN_NETWORK_H
#define TALVO_FANN_NETWORK_H

#include <string>
#include <string_view>

#include "talvo/feed_forward_net.h"
#include "talvo/files.h"

// FANN's network files (the text fann_save writes, "FANN_FLO_2.1"), read
// into and written from FeedForwardNet, and telling them from ours. Only a
// network that both can hold converts, and it converts exactly: a layered,
// fully connected FANN network whose hidden layers are all of one width and
// whose every neuron but the input and bias neurons is FANN_SIGMOID at
// steepness 0.5. Anything else is refused with a FileError naming the file,
// the line and what does not fit; nothing is ever approximated.
// model/files/README.md describes the format, the checks and how FANN's
// connections map to our weights.
namespace talvo {

// The network that the FANN network file `text` describes; `name` stands
// for the file in errors. As ParseNetwork, the network is built (drawing
// from the process-wide generator) only once the whole text has been
// checked. FANN's training settings in the header are checked for form and
// not kept.
FeedForwardNet ParseFannNetwork(std::string_view text, const std::string& name);

// The FANN network file text of `net`, which FANN's fann_create_from_file
// reads as the same network: every header field at FANN's defaults, every
// weight written as fann_save writes it. Throws std::invalid_argument as
// NetworkText does.
std::string FannNetworkText(const FeedForwardNet& net);

// ParseFannNetwork of the file at `path`.
FeedForwardNet LoadFannNetwork(const std::string& path);

// Writes FannNetworkText(net) to `path` as SaveNetwork writes: all or
// nothing, a FileError (line 0) for every failure.
void SaveFannNetwork(const FeedForwardNet& net, const std::string& path);

enum class NetworkFormat {
  kTalvo,  // ours: "talvo-network 1" or "talvo-network 2"
  kFann,   // FANN's: "FANN_FLO_2.1"
};

// The format whose name `text` begins with: "talvo-network" or "FANN_".
// Throws FileError (line 1) when it begins with neither. Which version the
// first line names is left to the format's reader, whose message says more.
NetworkFormat NetworkFormatOf(std::string_view text, const std::string& name);

struct LoadedNetwork {
  FeedForwardNet net;
  NetworkFormat format;
};

// The network in the file at `path`, in whichever of the two formats it is,
// and which.
LoadedNetwork LoadAnyNetwork(const std::string& path);

}  // namespace talvo

#endif
