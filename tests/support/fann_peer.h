#ifndef TALVO_TESTS_SUPPORT_FANN_PEER_H
#define TALVO_TESTS_SUPPORT_FANN_PEER_H

// FANN networks made, saved, loaded and given our weights by the real FANN
// library (Debian's libfann-dev, its float build), for the tests of FANN
// network files and the benchmarks against FANN.
#include <floatfann.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "talvo/feed_forward_net.h"
#include "temp_dir.h"

struct FannDeleter {
  void operator()(fann* ann) const { fann_destroy(ann); }
};
using FannPtr = std::unique_ptr<fann, FannDeleter>;

// The sizes of FANN's layers, bias neurons not counted: the inputs, each
// hidden layer, the outputs.
inline FannPtr MakeFann(std::vector<unsigned> widths) {
  return FannPtr(fann_create_standard_array(static_cast<unsigned>(widths.size()), widths.data()));
}

// Every neuron but the inputs FANN_SIGMOID at steepness 0.5: the one form
// that converts, set as FANN's documentation says. FANN's sigmoid at that
// steepness is 1 / (1 + exp(-sum)), our logistic.
inline void MakeConvertible(fann* ann) {
  fann_set_activation_function_hidden(ann, FANN_SIGMOID);
  fann_set_activation_function_output(ann, FANN_SIGMOID);
  fann_set_activation_steepness_hidden(ann, 0.5f);
  fann_set_activation_steepness_output(ann, 0.5f);
}

// Gives FANN the network's weights. FANN keeps them in one array in the
// same order (layer, neuron, source, bias last); its bias neuron sends +1
// where ours sends -1, so bias weights change sign. (Written straight into
// that array: fann_set_weight_array searches per weight and would take
// minutes on the wide shapes.)
inline void CopyWeights(const FeedForwardNet& net, fann* ann) {
  fann_type* out = ann->weights;
  for (const NeuronLayer& layer : net.layers) {
    for (const Neuron& neuron : layer.neurons) {
      for (int32_t k = 0; k < neuron.weightCount; ++k) {
        const bool bias = k + 1 == neuron.weightCount;
        *out++ = bias ? -neuron.weights[k] : neuron.weights[k];
      }
    }
  }
}

// The text fann_save writes for `ann`, saved as `name` in `dir`; throws
// std::runtime_error when FANN cannot save it.
inline std::string SavedByFann(fann* ann, const TempDir& dir, const std::string& name) {
  if (fann_save(ann, dir.Path(name).c_str()) != 0) {
    throw std::runtime_error("fann_save cannot write " + dir.Path(name));
  }
  return dir.Read(name);
}

// The network FANN's own reader makes of the file, or null.
inline FannPtr LoadedByFann(const std::string& path) {
  return FannPtr(fann_create_from_file(path.c_str()));
}

#endif
