#ifndef TALVO_APP_LAB_NETWORK_DESIGN_H
#define TALVO_APP_LAB_NETWORK_DESIGN_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "talvo/activation.h"
#include "talvo/network.h"

// The network the lab's panel asks for: the width of each hidden layer,
// the activation of the hidden layers and that of the output layer, and
// the seed its weights are drawn from. The inputs and outputs follow the
// data.
namespace talvo::lab {

struct NetworkDesign {
  std::vector<int32_t> hiddenWidths;
  Activation hidden = Activation::kLogistic;
  Activation output = Activation::kLogistic;
  // None: a network of FeedForwardNet's form (logistic layers of one
  // width) takes the process's next draws, as talvo new's four-size form
  // does, so that each new one differs; any other is drawn from seed 0.
  // A seed: every network is drawn from it, the same weights each time.
  std::optional<uint64_t> seed;
};

// The hidden widths in `text`: whole numbers separated by commas, spaces
// or both ("16, 8"); none for text of only white space. Throws
// std::invalid_argument, quoting the piece that is not a width, for
// anything else. The limits are RequireLayersWithinLimits's.
std::vector<int32_t> ParseHiddenWidths(std::string_view text);
// "16, 8"; empty for none.
std::string HiddenWidthsText(const std::vector<int32_t>& widths);

// The seed in `text`: none for text of only white space, else a whole
// number from 0 to 2^64 - 1. Throws std::invalid_argument saying so.
std::optional<uint64_t> ParseSeed(std::string_view text);
// The decimal text of the seed; empty for none.
std::string SeedText(const std::optional<uint64_t>& seed);

// The layers of `design` for `outputs` outputs: its hidden layers, then
// the output layer, every steepness 1.
std::vector<Layer> DesignLayers(const NetworkDesign& design, int32_t outputs);

// Whether `layers` are of FeedForwardNet's form: logistic at steepness 1,
// the hidden ones of one width.
bool FeedForwardForm(const std::vector<Layer>& layers);

// A network of `inputs` inputs and `layers` with new weights: the
// process's next draws for layers of FeedForwardNet's form without a
// seed, else those of `seed` (0 when none).
Network FreshNetwork(int32_t inputs, const std::vector<Layer>& layers,
                     const std::optional<uint64_t>& seed);

// Whether a layer of `activation` gives outputs from -1 (to 1, or beyond
// for none of these): tanh and the symmetric pieces. The others' run from
// 0 or are unbounded below.
bool ReachesMinusOne(Activation activation);
// What the panel shows of `net`: its hidden widths, the first hidden
// layer's activation (logistic for none) and the output layer's, and
// `seed`.
NetworkDesign DesignOf(const Network& net, const std::optional<uint64_t>& seed);

// The layers in words, for the panel: "2 inputs; 16 tanh, 8 tanh; 1
// logistic", each layer's width and activation, a steepness other than 1
// after it ("tanh x0.5"), and the scaling when the network has one.
std::string LayersText(const Network& net);

}  // namespace talvo::lab

#endif
