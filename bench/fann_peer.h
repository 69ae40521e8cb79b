#ifndef TALVO_BENCH_FANN_PEER_H
#define TALVO_BENCH_FANN_PEER_H

// What the benchmarks share: shapes, FANN networks equal to ours, and
// pinning to one CPU.
#include <floatfann.h>
#ifdef __linux__
#include <sched.h>
#endif

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "talvo/feed_forward_net.h"

namespace bench {

struct Shape {
  int inputs, outputs, hidden, width;
};

inline std::string ShapeName(const Shape& s) {
  return std::to_string(s.inputs) + "x" + std::to_string(s.outputs) + "x" +
         std::to_string(s.hidden) + "x" + std::to_string(s.width);
}

struct FannDeleter {
  void operator()(fann* ann) const { fann_destroy(ann); }
};
using FannPtr = std::unique_ptr<fann, FannDeleter>;

inline FannPtr MakeFann(const Shape& s) {
  std::vector<unsigned> sizes{static_cast<unsigned>(s.inputs)};
  sizes.insert(sizes.end(), static_cast<size_t>(s.hidden),
               static_cast<unsigned>(s.width));
  sizes.push_back(static_cast<unsigned>(s.outputs));
  FannPtr ann(fann_create_standard_array(static_cast<unsigned>(sizes.size()),
                                         sizes.data()));
  // FANN's sigmoid at its default steepness 0.5 is 1 / (1 + exp(-sum)).
  fann_set_activation_function_hidden(ann.get(), FANN_SIGMOID);
  fann_set_activation_function_output(ann.get(), FANN_SIGMOID);
  return ann;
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

// While alive, keeps the calling thread on one CPU (when a CPU was asked
// for and the system allows it).
class Pinned {
public:
  static inline int cpu = -1;  // -1: no pinning
  Pinned() {
#ifdef __linux__
    if (cpu < 0 || sched_getaffinity(0, sizeof saved, &saved) != 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    pinned = sched_setaffinity(0, sizeof one, &one) == 0;
#endif
  }
  ~Pinned() {
#ifdef __linux__
    if (pinned) sched_setaffinity(0, sizeof saved, &saved);
#endif
  }
  Pinned(const Pinned&) = delete;
  Pinned& operator=(const Pinned&) = delete;

private:
#ifdef __linux__
  cpu_set_t saved;
  bool pinned = false;
#endif
};


}  // namespace bench

#endif
