#ifndef TALVO_NETWORK_H
#define TALVO_NETWORK_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "talvo/activation.h"
#include "talvo/data_set.h"
#include "talvo/feed_forward_net.h"
#include "talvo/network_shape.h"

// A fully connected feed-forward network of any number of layers of any
// widths, each layer with an activation and a steepness of its own, and
// optional scaling of its inputs and outputs.
//
// Weight order, the one flat order of weights(): layers in order, each
// layer's neurons in order, each neuron's weights in input order with its
// bias weight last, the bias weighing a constant input of -1. A network of
// FeedForwardNet's form holds the same weights in the same order.
//
// The arithmetic. Every value is a fixed sequence of IEEE single-precision
// operations, each correctly rounded to nearest even, in the order written
// here; no subnormal is flushed, whatever the calling thread's floating-
// point environment (it is set for the call and restored). So the bits of
// every output depend on the network and the inputs alone, on any
// processor, kernel and thread count.
//
//   scaling, input i:    x_i = fma(raw_i, inputScale_i, inputOffset_i)
//   neuron j of a layer of n inputs x, weights w[0 .. n]:
//                        s = 0;  s = fma(w[k], x[k], s) for k = 0 .. n-1;
//                        s = s - w[n];  t = steepness * s
//   the layer's outputs: y_j = f(t_j), f its activation (below)
//   scaling, output j:   out_j = (y_j - outputOffset_j) / outputScale_j
//
// Activations, E(u) being the project's own e^u and M(u) its e^u - 1
// (model/network/README.md gives their operations and error bounds):
//   logistic             1 / (1 + E(-t))
//   tanh                 with a = |t|, m = M(-2a):  -m / (2 + m), its sign t's
//   linear               t
//   linear-piece         t < 0 ? 0 : (t > 1 ? 1 : t)
//   linear-piece-symm.   t < -1 ? -1 : (t > 1 ? 1 : t)
//   relu                 t < 0 ? 0 : t
//   leaky-relu           t < 0 ? 0.01f * t : t
//   softmax              c = the largest t_k;  e_k = E(t_k - c);
//                        S = e_0 + e_1 + ... in order;  y_j = e_j / S
//   stepwise(-symmetric) linear interpolation between fixed points of the
//                        logistic (of tanh), as model/network/README.md
//                        writes it, 0 and 1 (-1 and 1) beyond them:
//                        y = fma(t - p_i, slope_i, v_i) on piece i
// A NaN anywhere makes the outputs it reaches NaN.
namespace talvo {

// One layer of neurons.
struct Layer {
  int32_t width = 0;
  Activation activation = Activation::kLogistic;
  float steepness = 1.0f;

  bool operator==(const Layer& o) const {
    return width == o.width && activation == o.activation && steepness == o.steepness;
  }
  bool operator!=(const Layer& o) const { return !(*this == o); }
};

// Affine maps between the user's units and the network's own: each array
// is empty (no scaling on that side: scale 1, offset 0) or holds one value
// per input (per output). Training maps desired outputs into the network's
// units the way inputs are mapped: d' = fma(d, outputScale, outputOffset).
struct Scaling {
  std::vector<float> inputScale;
  std::vector<float> inputOffset;
  std::vector<float> outputScale;
  std::vector<float> outputOffset;

  bool Empty() const { return inputScale.empty() && outputScale.empty(); }
  bool operator==(const Scaling& o) const;
  bool operator!=(const Scaling& o) const { return !(*this == o); }
};

// How a new network's weights are drawn when given a seed
// (model/network/README.md, "Initial weights"): SplitMix64 seeded with the
// seed gives one 64-bit draw per input weight, in weight order; a draw's top
// 24 bits m make u = (2m + 1 - 2^24) / 2^24 in (-1, 1), and the weight is
// a * u rounded to float, with a = sqrt(6 / (fanIn + fanOut)) (uniform
// Glorot) for every activation but relu and leaky-relu, and
// a = sqrt(6 / fanIn) (uniform He) for those; fanIn is the layer's inputs,
// fanOut its width, both operations in float. Bias weights are 0.
class Network {
public:
  // A network of `inputCount` inputs and the given layers (first hidden
  // layer first, output layer last, at least one), its weights drawn from
  // `seed` with the network's own generator. Throws std::invalid_argument,
  // naming what is wrong, for a negative count, a layer of no neurons, no
  // layers, softmax in a hidden layer, a steepness that is not finite, or
  // more than 2^31 - 1 weights.
  Network(int32_t inputCount, std::vector<Layer> layers, uint64_t seed = 0);

  // widths[0] inputs, then a layer of each later width: the hidden layers
  // with `hidden`, the last with `output`, every steepness 1.
  static Network FromWidths(const std::vector<int32_t>& widths, Activation hidden,
                            Activation output, uint64_t seed = 0);

  // The network FeedForwardNet(inputCount, outputCount, hiddenLayerCount,
  // hiddenLayerWidth) makes, with the same draws from the process-wide
  // generator and the same weights; throws as that constructor does.
  Network(int32_t inputCount, int32_t outputCount, int32_t hiddenLayerCount,
          int32_t hiddenLayerWidth);

  // The same function as `net` (logistic layers at steepness 1, no
  // scaling) with its weights.
  explicit Network(const FeedForwardNet& net);

  int32_t InputCount() const { return inputCount; }
  int32_t OutputCount() const { return layers.back().width; }
  const std::vector<Layer>& Layers() const { return layers; }
  // Every weight, in weight order.
  const std::vector<float>& Weights() const { return weights; }
  int32_t CountWeights() const { return static_cast<int32_t>(weights.size()); }
  // Where layer `layer`'s first weight is in Weights().
  std::size_t WeightStart(int32_t layer) const { return starts[static_cast<std::size_t>(layer)]; }
  // Inputs each neuron of layer `layer` reads, bias not counted.
  int32_t InputsOf(int32_t layer) const {
    return layer == 0 ? inputCount : layers[static_cast<std::size_t>(layer) - 1].width;
  }

  // Overwrites every weight with the leading CountWeights() values; with
  // fewer it changes nothing and returns false.
  bool ImportWeights(const std::vector<float>& values);
  // Every weight, writable in place; the count is fixed.
  float* MutableWeights() { return weights.data(); }

  const Scaling& GetScaling() const { return scaling; }
  // Throws std::invalid_argument, changing nothing, for arrays of the wrong
  // length (a side's scales and offsets come together or not at all), a
  // scale that is zero or not finite, or an offset that is not finite.
  void SetScaling(Scaling newScaling);

  // The four sizes, for a network FeedForwardNet can hold: logistic layers
  // at steepness 1, the hidden ones of one width, no scaling. None else.
  std::optional<NetworkShape> Shape() const;
  // That FeedForwardNet, with these weights; std::invalid_argument when
  // Shape() is none.
  FeedForwardNet ToFeedForwardNet() const;

  // The outputs for `inputs`, or an empty array when inputs does not hold
  // exactly InputCount() values.
  std::vector<float> Evaluate(const std::vector<float>& inputs) const;

  // The same inputs and layers, and weights and scaling bit for bit.
  bool operator==(const Network& o) const;
  bool operator!=(const Network& o) const { return !(*this == o); }

private:
  void Validate() const;
  void Index();

  int32_t inputCount = 0;
  std::vector<Layer> layers;
  std::vector<std::size_t> starts;  // each layer's first weight
  std::vector<float> weights;
  Scaling scaling;
};

// Scaling that maps `data` into the ranges `net` works in: each input's
// smallest and largest value over the rows to -1 and 1, each desired
// output's to the range of the output layer's activation (model/files/
// README.md, "Scaling", gives the rule for each). A constant column gets
// scale 1. Throws std::invalid_argument when the counts do not match or
// there are no rows.
Scaling ScalingFromData(const Network& net, const DataSet& data);

// Evaluate for every row of a row-major matrix the caller owns, as
// EvaluateRows does for FeedForwardNet: row r's inputs at
// inputs[r * InputCount()], its outputs to outputs[r * OutputCount()], bit
// for bit what Evaluate gives, whatever `threads` is (0 choosing as many of
// the usable cores as the rows are worth). The arrays must not overlap.
void EvaluateRows(const Network& net, const float* inputs, std::size_t rowCount, float* outputs,
                  int32_t threads = 0);

}  // namespace talvo

#endif
