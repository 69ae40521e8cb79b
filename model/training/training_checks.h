#ifndef TALVO_MODEL_TRAINING_TRAINING_CHECKS_H
#define TALVO_MODEL_TRAINING_TRAINING_CHECKS_H

#include "talvo/data_set.h"
#include <cstdint>

#include "talvo/training.h"

// What Train, TrainingSession and MeanSquaredError refuse, each with
// std::invalid_argument naming the fault.
namespace talvo::training {

// The data's input and output counts must be the network's.
void RequireMatchingCounts(int32_t inputs, int32_t outputs, const DataSet& data);

// Every option in its range (see TrainingOptions).
void RequireValidOptions(const TrainingOptions& options);

}  // namespace talvo::training

#endif
