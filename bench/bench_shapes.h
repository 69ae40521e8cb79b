#ifndef TALVO_BENCH_BENCH_SHAPES_H
#define TALVO_BENCH_BENCH_SHAPES_H

// What the benchmarks share: shapes, FANN networks of a shape (the FANN
// peer itself is the tests' fann_peer.h), and pinning to one CPU.
#ifdef __linux__
#include <sched.h>
#endif

#include <cstddef>
#include <string>
#include <vector>

#include "fann_peer.h"

namespace bench {

struct Shape {
  int inputs, outputs, hidden, width;
};

inline std::string ShapeName(const Shape& s) {
  return std::to_string(s.inputs) + "x" + std::to_string(s.outputs) + "x" +
         std::to_string(s.hidden) + "x" + std::to_string(s.width);
}

using ::CopyWeights;
using ::FannPtr;

// A FANN network of the shape that computes what ours does.
inline FannPtr MakeFann(const Shape& s) {
  std::vector<unsigned> sizes{static_cast<unsigned>(s.inputs)};
  sizes.insert(sizes.end(), static_cast<size_t>(s.hidden), static_cast<unsigned>(s.width));
  sizes.push_back(static_cast<unsigned>(s.outputs));
  FannPtr ann = ::MakeFann(sizes);
  MakeConvertible(ann.get());
  return ann;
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
