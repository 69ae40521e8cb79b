#ifndef TALVO_NEURON_LAYER_H
#define TALVO_NEURON_LAYER_H

#include <cstdint>
#include <vector>

#include "talvo/neuron.h"

// An ordered set of neurons that all read the same inputs.
//
// Invariant: neurons holds exactly neuronCount entries, each with
// weightCount == inputsPerNeuron + 1. Readers take the counts from the
// fields, not from the array lengths.
class NeuronLayer {
public:
  // Makes neuronCount neurons of inputsPerNeuron inputs each, drawing all
  // weights of neuron 0 before any of neuron 1: 2 * neuronCount *
  // (inputsPerNeuron + 1) draws in all. Throws std::invalid_argument,
  // drawing nothing, when a count is negative or a neuron would be rejected.
  NeuronLayer(int32_t neuronCount, int32_t inputsPerNeuron);

  // The neurons in creation order.
  std::vector<Neuron> neurons;
  // Number of neurons.
  int32_t neuronCount;
  // Inputs every neuron reads, bias not counted.
  int32_t inputsPerNeuron;
};

#endif
