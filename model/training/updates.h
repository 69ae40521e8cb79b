#ifndef TALVO_MODEL_TRAINING_UPDATES_H
#define TALVO_MODEL_TRAINING_UPDATES_H

#include <cstddef>
#include <vector>

#include "model/training/row_block.h"
#include "talvo/network.h"

// The algorithms' updates of the weights, each a pure function over flat
// arrays in weight order (w the weights, v their slopes), by the rules of
// talvo/training.h. An optimizer of its own is one more function here.
namespace talvo::training {

// Incremental training after a row: dw = fma(rate, v, momentum * dw);
// w = w + dw. Returns whether every new weight is finite.
bool IncrementalUpdate(float* w, float* dw, const float* v, std::size_t n, float rate,
                       float momentum);

// Batch training after an epoch: w = fma(c, v, w).
void BatchUpdate(float* w, const float* v, std::size_t n, float c);

// iRPROP- after an epoch, with each weight's previous summed slope and
// step; a slope whose sign changed is set to 0 in `v`.
void RpropUpdate(float* w, float* v, float* previous, float* steps, std::size_t n);

// The first of net's weights that is not finite, as a fault naming its
// layer, neuron and index in the neuron; none when all are finite.
Fault FirstNonFiniteWeight(const Network& net);

}  // namespace talvo::training

#endif
