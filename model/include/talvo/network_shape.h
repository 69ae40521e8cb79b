#ifndef TALVO_NETWORK_SHAPE_H
#define TALVO_NETWORK_SHAPE_H

#include <cstdint>

namespace talvo {

// A network's four sizes, in the order a network file and talvo info give
// them: its inputs, its outputs, its hidden layers and the neurons in each
// hidden layer (0 in a network of no hidden layer). FeedForwardNet::Shape()
// gives a network's.
struct NetworkShape {
  int32_t inputs = 0;
  int32_t outputs = 0;
  int32_t hidden = 0;
  int32_t width = 0;

  bool operator==(const NetworkShape& o) const {
    return inputs == o.inputs && outputs == o.outputs && hidden == o.hidden && width == o.width;
  }
  bool operator!=(const NetworkShape& o) const { return !(*this == o); }
};

}  // namespace talvo

#endif
