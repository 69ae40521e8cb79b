// talvo info: the sizes, layers and scaling of a network file.
#include <unistd.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/talvo/exit_status.h"
#include "app/talvo/input_rows.h"
#include "app/talvo/output_buffer.h"
#include "app/talvo/requests.h"
#include "talvo/network.h"
#include "talvo/number_text.h"

namespace talvo::cli {
namespace {

// The width every hidden layer has (0 with none), or none when they differ.
std::optional<int32_t> CommonHiddenWidth(const Network& net) {
  const std::vector<Layer>& layers = net.Layers();
  const int32_t width = layers.size() > 1 ? layers.front().width : 0;
  for (std::size_t i = 0; i + 1 < layers.size(); ++i) {
    if (layers[i].width != width) return std::nullopt;
  }
  return width;
}

// "layer 0 (hidden): 16 neurons, tanh, steepness 1", layers counted from 0
// as in the network file.
std::string LayerLine(const Network& net, std::size_t index) {
  const Layer& layer = net.Layers()[index];
  const bool output = index + 1 == net.Layers().size();
  return "layer " + std::to_string(index) + (output ? " (output): " : " (hidden): ") +
         std::to_string(layer.width) + (layer.width == 1 ? " neuron, " : " neurons, ") +
         ActivationName(layer.activation) + ", steepness " + ShortestText(layer.steepness) + "\n";
}

// "input 1 scaling: scale 0.5, offset -1" for each value on one side
// (counted from 0), or
// "input scaling: none".
std::string ScalingLines(const char* side, const std::vector<float>& scale,
                         const std::vector<float>& offset) {
  if (scale.empty()) return std::string(side) + " scaling: none\n";
  std::string text;
  for (std::size_t i = 0; i < scale.size(); ++i) {
    text += std::string(side) + " " + std::to_string(i) + " scaling: scale " +
            ShortestText(scale[i]) + ", offset " + ShortestText(offset[i]) + "\n";
  }
  return text;
}

}  // namespace

int InfoCommand(const InfoRequest& request) {
  const Network net = LoadNetworkArgument(request.network).net;
  const std::size_t layerCount = net.Layers().size();
  std::string text = "inputs: " + std::to_string(net.InputCount()) + "\n" +
                     "outputs: " + std::to_string(net.OutputCount()) + "\n" +
                     "hidden layers: " + std::to_string(layerCount - 1) + "\n";
  if (const std::optional<int32_t> width = CommonHiddenWidth(net)) {
    text += "hidden layer width: " + std::to_string(*width) + "\n";
  }
  text += "weights: " + std::to_string(net.CountWeights()) + "\n";
  for (std::size_t i = 0; i < layerCount; ++i) text += LayerLine(net, i);
  const Scaling& scaling = net.GetScaling();
  text += ScalingLines("input", scaling.inputScale, scaling.inputOffset);
  text += ScalingLines("output", scaling.outputScale, scaling.outputOffset);
  OutputBuffer out(STDOUT_FILENO, "standard output");
  out.Append(text);
  out.Flush();
  return kExitSuccess;
}

}  // namespace talvo::cli
