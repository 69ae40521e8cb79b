/*
 * Builds the data both training tests share: weights and rows drawn from a caller's mt19937, and
 * conversions from the reference's row lists and options into talvo's DataSet and TrainingOptions,
 * so one case can drive the reference and the model alike. Draws are taken in a fixed order, so
 * the same generator state gives the same weights and rows.
 */
#ifndef TALVO_TESTS_MODEL_TRAINING_SUPPORT_H
#define TALVO_TESTS_MODEL_TRAINING_SUPPORT_H

#include <random>
#include <vector>

#include "reference_net.h"
#include "reference_training.h"
#include "talvo/data_set.h"
#include "talvo/training.h"

// Random weights for a network of shape s: uniform in -1 .. 1.
inline std::vector<float> RandomWeights(std::mt19937& rng, const talvo::NetworkShape& s) {
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<float> w(WeightCount(s));
  for (float& v : w) v = value(rng);
  return w;
}

// Random rows: inputs in -2 .. 2, desired outputs in 0 .. 1.
inline ReferenceRows RandomRows(std::mt19937& rng, const talvo::NetworkShape& s, size_t count) {
  // Each row draws all its inputs, then its desired values, before the next row, so changing a
  // width or count shifts every later draw.
  std::uniform_real_distribution<float> input(-2.0f, 2.0f);
  std::uniform_real_distribution<float> desired(0.0f, 1.0f);
  ReferenceRows rows;
  for (size_t r = 0; r < count; ++r) {
    rows.inputs.emplace_back(static_cast<size_t>(s.inputs));
    for (float& x : rows.inputs.back()) x = input(rng);
    rows.desired.emplace_back(static_cast<size_t>(s.outputs));
    for (float& d : rows.desired.back()) d = desired(rng);
  }
  return rows;
}

// Flattens row by row, row r's values starting at r times the width; widths come from row 0, and
// no rows give widths of 0.
inline talvo::DataSet ToDataSet(const ReferenceRows& rows) {
  talvo::DataSet data;
  data.rowCount = rows.inputs.size();
  data.inputCount = rows.inputs.empty() ? 0 : static_cast<int32_t>(rows.inputs[0].size());
  data.outputCount = rows.desired.empty() ? 0 : static_cast<int32_t>(rows.desired[0].size());
  for (size_t r = 0; r < data.rowCount; ++r) {
    data.inputs.insert(data.inputs.end(), rows.inputs[r].begin(), rows.inputs[r].end());
    data.outputs.insert(data.outputs.end(), rows.desired[r].begin(), rows.desired[r].end());
  }
  return data;
}

// Copies field by field, the reference's epochs becoming maxEpochs; threads and onEpoch keep
// TrainingOptions' defaults.
inline talvo::TrainingOptions ModelOptions(const ReferenceTrainingOptions& o) {
  talvo::TrainingOptions options;
  switch (o.algorithm) {
    case ReferenceAlgorithm::kIncremental: options.algorithm = talvo::TrainingAlgorithm::kIncremental; break;
    case ReferenceAlgorithm::kBatch: options.algorithm = talvo::TrainingAlgorithm::kBatch; break;
    case ReferenceAlgorithm::kRprop: options.algorithm = talvo::TrainingAlgorithm::kRprop; break;
  }
  options.rate = o.rate;
  options.momentum = o.momentum;
  options.maxEpochs = o.epochs;
  options.targetError = o.targetError;
  options.validationFraction = o.validationFraction;
  options.patience = o.patience;
  options.shuffle = o.shuffle;
  options.seed = o.seed;
  return options;
}

#endif
