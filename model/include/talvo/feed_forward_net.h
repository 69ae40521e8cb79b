#ifndef TALVO_FEED_FORWARD_NET_H
#define TALVO_FEED_FORWARD_NET_H

#include <cstdint>
#include <vector>

#include "talvo/network_shape.h"
#include "talvo/neuron.h"
#include "talvo/neuron_layer.h"

// A fully connected feed-forward network of logistic neurons.
//
// Layers: with hiddenLayerCount = h >= 1, layer 0 has hiddenLayerWidth
// neurons reading the inputCount inputs, layers 1 .. h-1 have
// hiddenLayerWidth neurons reading the previous layer, and layer h has
// outputCount neurons. With h = 0 the only layer, layer 0, has outputCount
// neurons reading the inputs directly. Either way layers holds exactly
// h + 1 entries and the four sizes always describe it.
//
// Weight order, the one flat order in which weights are drawn, counted,
// exported and imported: layers in order, then each layer's neurons in
// order, then each neuron's weights in order with its bias weight last.
//
// Evaluation of one neuron with weights w[0..n] over inputs x[0..n-1]:
//   sum = 0.0f
//   sum = float(double(sum) + double(w[k]) * double(x[k]))  for k = 0..n-1
//   sum = float(double(sum) + double(w[n]) * -1.0)           (bias input -1)
//   output = Logistic(sum, 1.0f)
// strictly in that order; a layer's outputs are the next layer's inputs.
class FeedForwardNet {
public:
  // The default shape: 2 inputs, 2 outputs, 2 hidden layers of 3 neurons.
  FeedForwardNet();
  // A network of the given shape with random weights drawn in weight order.
  // Throws std::invalid_argument, drawing nothing, when a size is negative
  // or the weight count would not fit in int32_t.
  FeedForwardNet(int32_t inputCount, int32_t outputCount,
                 int32_t hiddenLayerCount, int32_t hiddenLayerWidth);

  // Validates the sizes as the constructor does, then replaces the sizes
  // and rebuilds every layer with fresh draws. A rejected shape changes
  // nothing and draws nothing.
  void SetShape(int32_t inputCount, int32_t outputCount,
                int32_t hiddenLayerCount, int32_t hiddenLayerWidth);

  // Every weight, in weight order.
  std::vector<float> ExportWeights() const;
  // Overwrites every weight, in weight order, with the leading
  // CountWeights() values; values beyond are ignored. With fewer values it
  // changes nothing and returns false.
  bool ImportWeights(const std::vector<float>& weights);
  // Number of weights, bias weights included.
  int32_t CountWeights() const;
  // The four sizes.
  talvo::NetworkShape Shape() const {
    return {inputCount, outputCount, hiddenLayerCount, hiddenLayerWidth};
  }

  // The outputs of the last layer for `inputs`, or an empty array when
  // inputs does not hold exactly inputCount values. Reads the weights as
  // they are at the call, including any written straight into the public
  // fields, and touches no shared state: networks may be evaluated on
  // several threads at once, each network read by any number of threads
  // while no thread changes it. Runs AVX-512 or AVX2 vectors when the
  // processor has them, with the same bits as plain code. The environment
  // variable TALVO_KERNEL ("plain", "avx2" or "avx512"), read at the first
  // evaluation, caps the instruction set; any other value makes evaluations
  // throw std::invalid_argument.
  std::vector<float> Evaluate(const std::vector<float>& inputs) const;

  // Evaluate for every row of `inputs`: one output array per row, in row
  // order, each bit for bit what Evaluate returns for that row (empty for a
  // row of the wrong length). Large batches are split into contiguous runs
  // of rows over the usable cores, as EvaluateRows does with 0 threads; the
  // call returns when all are done. The network must not change meanwhile.
  std::vector<std::vector<float>> EvaluateBatch(
      const std::vector<std::vector<float>>& inputs) const;

  // 1 / (1 + exp(-netInput / scale)), in double with the C library's exp,
  // rounded to float.
  static float Logistic(float netInput, float scale);

  int32_t inputCount;
  int32_t outputCount;
  int32_t hiddenLayerCount;
  int32_t hiddenLayerWidth;
  // First hidden layer first, output layer last.
  std::vector<NeuronLayer> layers;

private:
  // Appends the layers the sizes describe, drawing their weights.
  void BuildLayers();
};

#endif
