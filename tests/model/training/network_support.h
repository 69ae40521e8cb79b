/*
 * Turns a ReferenceNetwork description into a talvo::Network and draws random weights and rows
 * from a generator the caller owns, so a fixed seed gives the same network and data on every run.
 */
#ifndef TALVO_TESTS_MODEL_TRAINING_NETWORK_SUPPORT_H
#define TALVO_TESTS_MODEL_TRAINING_NETWORK_SUPPORT_H

#include <random>
#include <vector>

#include "reference_training.h"
#include "talvo/network.h"

// A talvo::Network with the reference network's layers, scaling and
// weights.
inline talvo::Network NetworkOf(const ReferenceNetwork& r, const std::vector<float>& weights) {
  std::vector<talvo::Layer> layers;
  for (const ReferenceLayer& l : r.layers) layers.push_back({l.width, l.activation, l.steepness});
  talvo::Network net(r.inputs, layers);
  // SetScaling is called only when the reference gives an input or output scale; otherwise the
  // network keeps the scaling it was built with.
  if (!r.inputScale.empty() || !r.outputScale.empty()) {
    net.SetScaling({r.inputScale, r.inputOffset, r.outputScale, r.outputOffset});
  }
  net.ImportWeights(weights);
  return net;
}

// Weights uniform in -1 .. 1.
inline std::vector<float> RandomWeights(std::mt19937& rng, const ReferenceNetwork& r) {
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  // Sized by ReferenceWeightCount, so the vector has one weight for each the reference shape
  // holds.
  std::vector<float> w(ReferenceWeightCount(r));
  for (float& v : w) v = value(rng);
  return w;
}

// Rows of inputs in -2 .. 2 and desired outputs in `low` .. `high`.
inline ReferenceRows RandomRows(std::mt19937& rng, int32_t inputs, int32_t outputs, size_t count,
                                float low = 0.0f, float high = 1.0f) {
  std::uniform_real_distribution<float> input(-2.0f, 2.0f);
  std::uniform_real_distribution<float> desired(low, high);
  ReferenceRows rows;
  // Each row draws its inputs and then its desired outputs from the same generator, so changing
  // the row count or either width shifts every later draw.
  for (size_t r = 0; r < count; ++r) {
    rows.inputs.emplace_back(static_cast<size_t>(inputs));
    for (float& x : rows.inputs.back()) x = input(rng);
    rows.desired.emplace_back(static_cast<size_t>(outputs));
    for (float& d : rows.desired.back()) d = desired(rng);
  }
  return rows;
}

#endif
