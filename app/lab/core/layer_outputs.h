#ifndef TALVO_APP_LAB_LAYER_OUTPUTS_H
#define TALVO_APP_LAB_LAYER_OUTPUTS_H

#include <vector>

#include "talvo/feed_forward_net.h"

namespace talvo::lab {

// Every layer's outputs for one row's `inputs` (inputCount of them), first
// hidden layer first, by the evaluation rule of talvo/feed_forward_net.h
// term by term: the last layer's are exactly Evaluate's. What the 3-D view
// shades its neurons by.
std::vector<std::vector<float>> LayerOutputs(const FeedForwardNet& net, const float* inputs);

}  // namespace talvo::lab

#endif
