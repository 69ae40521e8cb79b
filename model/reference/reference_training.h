#ifndef TALVO_REFERENCE_TRAINING_H
#define TALVO_REFERENCE_TRAINING_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "reference_eval.h"

// Training written long-hand from the rules of talvo/training.h alone: one
// flat weight array (layer, neuron, weight, bias last), every sum a plain
// loop in the order the rules give, no threads, no vectors. It shares no
// code with the model.

enum class ReferenceAlgorithm { kIncremental, kBatch, kRprop };

struct ReferenceTrainingOptions {
  ReferenceAlgorithm algorithm = ReferenceAlgorithm::kRprop;
  float rate = 0.7f;
  float momentum = 0.0f;
  int64_t epochs = 10;
  double targetError = 0.0;
  double validationFraction = 0.0;
  int64_t patience = 10;
  bool shuffle = false;
  uint64_t seed = 0;
};

// Rows of inputs and desired outputs.
struct ReferenceRows {
  std::vector<std::vector<float>> inputs;
  std::vector<std::vector<float>> desired;
};

struct ReferenceEpoch {
  double trainingError;
  double validationError;  // NaN without validation rows
};

struct ReferenceTrainingRun {
  std::vector<float> weights;          // at the end
  std::vector<ReferenceEpoch> epochs;  // every epoch run
  const char* stop;                    // "epochs", "target" or "early"
};

namespace reference_training {

// Every layer's outputs, and the layers' inputs: in[l] is layer l's input.
struct Pass {
  std::vector<std::vector<float>> in;   // layer count + 1: the last is the output
  std::vector<std::vector<float>> delta;
};

inline size_t FirstWeight(const talvo::NetworkShape& s, size_t layer) {
  const std::vector<int32_t> widths = ReferenceLayerWidths(s);
  size_t at = 0;
  int32_t inputs = s.inputs;
  for (size_t l = 0; l < layer; ++l) {
    at += static_cast<size_t>(widths[l]) * (static_cast<size_t>(inputs) + 1);
    inputs = widths[l];
  }
  return at;
}

inline Pass Forward(const talvo::NetworkShape& s, const std::vector<float>& w,
                    const std::vector<float>& x) {
  Pass p;
  p.in.push_back(x);
  for (int32_t neurons : ReferenceLayerWidths(s)) {
    const std::vector<float>& in = p.in.back();
    const size_t start = FirstWeight(s, p.in.size() - 1);
    std::vector<float> out;
    for (int32_t n = 0; n < neurons; ++n) {
      const float* v = &w[start + static_cast<size_t>(n) * (in.size() + 1)];
      float sum = 0.0f;
      for (size_t k = 0; k < in.size(); ++k) {
        sum = static_cast<float>(sum + static_cast<double>(v[k]) * in[k]);
      }
      sum = static_cast<float>(sum - static_cast<double>(v[in.size()]));
      out.push_back(ReferenceLogistic(sum));
    }
    p.in.push_back(out);
  }
  return p;
}

// Deltas from the last layer back; returns the row's squared errors.
inline double Backward(const talvo::NetworkShape& s, const std::vector<float>& w,
                       const std::vector<float>& d, Pass& p) {
  const size_t layers = p.in.size() - 1;
  p.delta.assign(layers, {});
  double squares = 0.0;
  const std::vector<float>& y = p.in[layers];
  for (size_t j = 0; j < y.size(); ++j) {
    const float e = d[j] - y[j];
    squares += static_cast<double>(e) * static_cast<double>(e);
    const float g = y[j] * (1.0f - y[j]);
    p.delta[layers - 1].push_back(g * e);
  }
  for (size_t l = layers - 1; l-- > 0;) {
    const std::vector<float>& out = p.in[l + 1];
    const size_t start = FirstWeight(s, l + 1);
    for (size_t j = 0; j < out.size(); ++j) {
      float sum = 0.0f;
      for (size_t k = 0; k < p.delta[l + 1].size(); ++k) {
        const float wkj = w[start + k * (out.size() + 1) + j];
        const float term = wkj * p.delta[l + 1][k];
        sum = sum + term;
      }
      const float g = out[j] * (1.0f - out[j]);
      p.delta[l].push_back(g * sum);
    }
  }
  return squares;
}

// Each weight's slope in flat order.
inline std::vector<float> Slopes(const Pass& p) {
  std::vector<float> v;
  for (size_t l = 0; l + 1 < p.in.size(); ++l) {
    for (const float delta : p.delta[l]) {
      for (const float x : p.in[l]) v.push_back(delta * x);
      v.push_back(delta * -1.0f);
    }
  }
  return v;
}

constexpr size_t kChunk = 64;

// SplitMix64 and Fisher-Yates from the last position down, rejecting draws
// below 2^64 mod n.
struct Shuffle {
  uint64_t state;
  uint64_t Next() {
    state += 0x9e3779b97f4a7c15u;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }
  void Apply(std::vector<size_t>& order) {
    for (size_t i = order.size(); i > 1; --i) {
      const uint64_t n = i;
      const uint64_t low = (0 - n) % n;
      uint64_t r = Next();
      while (r < low) r = Next();
      std::swap(order[i - 1], order[static_cast<size_t>(r % n)]);
    }
  }
};

inline double MeanSquares(const talvo::NetworkShape& s, const std::vector<float>& w,
                          const ReferenceRows& rows, size_t begin, size_t end) {
  double total = 0.0, chunk = 0.0;
  for (size_t r = begin; r < end; ++r) {
    const Pass p = Forward(s, w, rows.inputs[r]);
    double row = 0.0;
    for (size_t j = 0; j < p.in.back().size(); ++j) {
      const float e = rows.desired[r][j] - p.in.back()[j];
      row += static_cast<double>(e) * static_cast<double>(e);
    }
    chunk += row;
    if ((r - begin + 1) % kChunk == 0 || r + 1 == end) total += chunk, chunk = 0.0;
  }
  return total / (static_cast<double>(end - begin) * static_cast<double>(s.outputs));
}

// The weights and the state every algorithm carries between rows and
// epochs.
struct State {
  std::vector<float> w;
  std::vector<float> change, previousSlope, step;
  explicit State(std::vector<float> weights)
      : w(std::move(weights)), change(w.size(), 0.0f), previousSlope(w.size(), 0.0f),
        step(w.size(), 0.1f) {}
};

// One epoch's rows: incremental updates after each, or the summed slopes
// into `total`; returns the squared errors, summed chunk by chunk.
inline double Rows(const talvo::NetworkShape& s, const ReferenceRows& rows,
                   const std::vector<size_t>& order, const ReferenceTrainingOptions& o,
                   State& state, std::vector<float>& total) {
  double squares = 0.0, chunkSquares = 0.0;
  std::vector<float> chunkSlopes(state.w.size(), 0.0f);
  for (size_t p = 0; p < order.size(); ++p) {
    Pass pass = Forward(s, state.w, rows.inputs[order[p]]);
    chunkSquares += Backward(s, state.w, rows.desired[order[p]], pass);
    const std::vector<float> v = Slopes(pass);
    for (size_t i = 0; i < v.size(); ++i) {
      if (o.algorithm == ReferenceAlgorithm::kIncremental) {
        const float scaled = o.rate * v[i];
        const float carried = o.momentum * state.change[i];
        state.change[i] = scaled + carried;
        state.w[i] = state.w[i] + state.change[i];
      } else {
        chunkSlopes[i] = chunkSlopes[i] + v[i];
      }
    }
    if ((p + 1) % kChunk == 0 || p + 1 == order.size()) {
      squares += chunkSquares;
      chunkSquares = 0.0;
      for (size_t i = 0; i < total.size(); ++i) total[i] = total[i] + chunkSlopes[i];
      std::fill(chunkSlopes.begin(), chunkSlopes.end(), 0.0f);
    }
  }
  return squares;
}

// The update at the end of a batch or iRPROP- epoch.
inline void EndOfEpoch(const ReferenceTrainingOptions& o, size_t trained,
                       const std::vector<float>& total, State& state) {
  if (o.algorithm == ReferenceAlgorithm::kBatch) {
    const float c = static_cast<float>(static_cast<double>(o.rate) / static_cast<double>(trained));
    for (size_t i = 0; i < total.size(); ++i) state.w[i] = state.w[i] + c * total[i];
  }
  if (o.algorithm != ReferenceAlgorithm::kRprop) return;
  for (size_t i = 0; i < total.size(); ++i) {
    float v = total[i];
    if (state.previousSlope[i] * v >= 0.0f) {
      state.step[i] = std::min(state.step[i] * 1.2f, 50.0f);
    } else {
      state.step[i] = std::max(state.step[i] * 0.5f, 0.0f);
      v = 0.0f;
    }
    if (v > 0.0f) state.w[i] = state.w[i] + state.step[i];
    if (v < 0.0f) state.w[i] = state.w[i] - state.step[i];
    state.previousSlope[i] = v;
  }
}

}  // namespace reference_training

inline ReferenceTrainingRun ReferenceTrain(const talvo::NetworkShape& s,
                                           const std::vector<float>& w,
                                           const ReferenceRows& rows,
                                           const ReferenceTrainingOptions& o) {
  using namespace reference_training;
  const size_t all = rows.inputs.size();
  const size_t held = static_cast<size_t>(std::floor(static_cast<double>(all) * o.validationFraction));
  const size_t trained = all - held;
  std::vector<size_t> order(trained);
  for (size_t i = 0; i < trained; ++i) order[i] = i;
  Shuffle shuffle{o.seed};
  State state(w);
  ReferenceTrainingRun run{w, {}, "epochs"};
  double best = std::numeric_limits<double>::infinity();
  std::vector<float> bestWeights;
  int64_t sinceBest = 0;
  for (int64_t epoch = 1; epoch <= o.epochs; ++epoch) {
    if (o.shuffle) shuffle.Apply(order);
    std::vector<float> total(w.size(), 0.0f);
    const double squares = Rows(s, rows, order, o, state, total);
    EndOfEpoch(o, trained, total, state);
    const double trainingError =
        squares / (static_cast<double>(trained) * static_cast<double>(s.outputs));
    const double validationError = held == 0 ? std::numeric_limits<double>::quiet_NaN()
                                             : MeanSquares(s, state.w, rows, trained, all);
    run.epochs.push_back({trainingError, validationError});
    run.weights = state.w;
    if (held > 0 && validationError < best) {
      best = validationError, bestWeights = state.w, sinceBest = 0;
    } else if (held > 0) {
      ++sinceBest;
    }
    if (trainingError <= o.targetError) {
      run.stop = "target";
      break;
    }
    if (held > 0 && o.patience > 0 && sinceBest >= o.patience) {
      run.weights = bestWeights;
      run.stop = "early";
      break;
    }
  }
  return run;
}

#endif
