#ifndef TALVO_APP_LAB_LAYER_OUTPUTS_H
#define TALVO_APP_LAB_LAYER_OUTPUTS_H

#include <vector>

#include "talvo/network.h"

namespace talvo::lab {

// Every layer's outputs for one row's `inputs` (InputCount() of them),
// first hidden layer first, each in the network's own units (before any
// output scaling), by the network's arithmetic: layer l's are the outputs
// of the network of its first l + 1 layers, with the same weights and input
// scaling. Without output scaling the last layer's are exactly Evaluate's.
// What the 3-D view shades its neurons by.
std::vector<std::vector<float>> LayerOutputs(const Network& net, const float* inputs);

}  // namespace talvo::lab

#endif
