#ifndef TALVO_NEURON_H
#define TALVO_NEURON_H

#include <cstdint>
#include <vector>

// The weights of one artificial neuron. Summing, the bias input and the
// activation belong to FeedForwardNet; a neuron is only its weights.
//
// Invariant: weights holds exactly weightCount entries; entry k
// (k < weightCount - 1) weights input k and the last entry is the bias
// weight. Readers take the count from weightCount.
class Neuron {
public:
  // Makes a neuron for `inputs` inputs (bias not counted) with inputs + 1
  // random weights in -1 .. +1, drawing 2 * (inputs + 1) values from the
  // process-wide generator. Throws std::invalid_argument, drawing nothing,
  // when inputs is negative or inputs + 1 does not fit in int32_t.
  explicit Neuron(int32_t inputs);

  // Number of inputs plus one for the bias.
  int32_t weightCount;
  // Input weights in input order, then the bias weight.
  std::vector<float> weights;
};

// One random weight from the next two draws: (first - second) / 32767,
// the quotient formed in double and rounded to float.
float DrawWeight();

#endif
