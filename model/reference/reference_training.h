#ifndef TALVO_REFERENCE_TRAINING_H
#define TALVO_REFERENCE_TRAINING_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "network_reference.h"
#include "talvo/activation.h"
#include "talvo/network_shape.h"

// Training written long-hand from the rules of talvo/training.h and the
// arithmetic of talvo/network.h alone: one flat weight array (layer,
// neuron, weight, bias last), every value a plain loop of scalar float
// operations in the order the rules give, no blocks, threads or vectors.
// The activations themselves are the long-hand evaluation's
// (network_reference.h); like it, this shares no code with the model (the
// activation enumeration and the shape are types only).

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

struct ReferenceLayer {
  int32_t width;
  talvo::Activation activation;
  float steepness;
};

// A network: its inputs, its layers, and its scaling (each array empty or
// one value per input or output).
struct ReferenceNetwork {
  int32_t inputs;
  std::vector<ReferenceLayer> layers;
  std::vector<float> inputScale, inputOffset, outputScale, outputOffset;
};

// FeedForwardNet's form: logistic layers at steepness 1, no scaling.
inline ReferenceNetwork ReferenceNetworkOf(const talvo::NetworkShape& s) {
  ReferenceNetwork net{s.inputs, {}, {}, {}, {}, {}};
  for (int32_t h = 0; h < s.hidden; ++h) {
    net.layers.push_back({s.width, talvo::Activation::kLogistic, 1.0f});
  }
  net.layers.push_back({s.outputs, talvo::Activation::kLogistic, 1.0f});
  return net;
}

inline size_t ReferenceWeightCount(const ReferenceNetwork& net) {
  size_t count = 0;
  int32_t inputs = net.inputs;
  for (const ReferenceLayer& layer : net.layers) {
    count += static_cast<size_t>(layer.width) * (static_cast<size_t>(inputs) + 1);
    inputs = layer.width;
  }
  return count;
}

namespace reference_training {

// f'(t) from t and y, as training uses it (model/network/README.md): the
// stepwise ones the smooth function's at y held to the end points' values;
// the pieces 1 strictly inside; the ReLUs' at 0 that below it.
inline float Derivative(talvo::Activation f, float t, float y) {
  using A = talvo::Activation;
  switch (f) {
    case A::kLogistic: return y * (1.0f - y);
    case A::kTanh: return std::fma(-y, y, 1.0f);
    case A::kStepwise: {
      const float c = std::min(std::max(y, 0.005f), 0.995f);
      return c * (1.0f - c);
    }
    case A::kStepwiseSymmetric: {
      const float c = std::min(std::max(y, -0.99f), 0.99f);
      return std::fma(-c, c, 1.0f);
    }
    case A::kLinear: return 1.0f;
    case A::kLinearPiece: return (t > 0.0f && t < 1.0f) ? 1.0f : 0.0f;
    case A::kLinearPieceSymmetric: return (t > -1.0f && t < 1.0f) ? 1.0f : 0.0f;
    case A::kRelu: return t > 0.0f ? 1.0f : 0.0f;
    case A::kLeakyRelu: return t > 0.0f ? 1.0f : 0.01f;
    case A::kSoftmax: break;
  }
  return std::numeric_limits<float>::quiet_NaN();
}

// Every layer's t and outputs for one row: x[0] the scaled inputs, x[l + 1]
// layer l's outputs (the last in the network's units), t[l] its steepness
// x sums.
struct Pass {
  std::vector<std::vector<float>> x;
  std::vector<std::vector<float>> t;
  std::vector<std::vector<float>> delta;
};

inline size_t FirstWeight(const ReferenceNetwork& net, size_t layer) {
  size_t at = 0;
  int32_t inputs = net.inputs;
  for (size_t l = 0; l < layer; ++l) {
    at += static_cast<size_t>(net.layers[l].width) * (static_cast<size_t>(inputs) + 1);
    inputs = net.layers[l].width;
  }
  return at;
}

inline Pass Forward(const ReferenceNetwork& net, const std::vector<float>& w,
                    const std::vector<float>& raw) {
  Pass p;
  std::vector<float> x = raw;
  for (size_t i = 0; i < x.size() && !net.inputScale.empty(); ++i) {
    x[i] = std::fma(x[i], net.inputScale[i], net.inputOffset[i]);
  }
  p.x.push_back(x);
  for (size_t l = 0; l < net.layers.size(); ++l) {
    const ReferenceLayer& layer = net.layers[l];
    const std::vector<float>& in = p.x.back();
    const float* neuron = &w[FirstWeight(net, l)];
    std::vector<float> t;
    for (int32_t j = 0; j < layer.width; ++j, neuron += in.size() + 1) {
      float s = 0.0f;
      for (size_t k = 0; k < in.size(); ++k) s = std::fma(neuron[k], in[k], s);
      s = s - neuron[in.size()];
      t.push_back(layer.steepness * s);
    }
    std::vector<float> y;
    if (layer.activation == talvo::Activation::kSoftmax) {
      y = talvo::reference::ReferenceSoftmax(t);
    } else {
      for (const float v : t) {
        y.push_back(talvo::reference::ReferenceActivation(layer.activation, v));
      }
    }
    p.t.push_back(t);
    p.x.push_back(y);
  }
  return p;
}

// The outputs in the user's units.
inline std::vector<float> Descaled(const ReferenceNetwork& net, std::vector<float> y) {
  for (size_t j = 0; j < y.size() && !net.outputScale.empty(); ++j) {
    y[j] = (y[j] - net.outputOffset[j]) / net.outputScale[j];
  }
  return y;
}

inline double RowSquares(const ReferenceNetwork& net, const Pass& p,
                         const std::vector<float>& d) {
  const std::vector<float> y = Descaled(net, p.x.back());
  double squares = 0.0;
  for (size_t j = 0; j < y.size(); ++j) {
    const float e = d[j] - y[j];
    squares += static_cast<double>(e) * static_cast<double>(e);
  }
  return squares;
}

// delta = steepness * (f'(t) * g); softmax's steepness * (y_i * (g_i -
// sum_k y_k g_k)), the sum an fma chain in ascending k.
inline std::vector<float> Deltas(const ReferenceLayer& layer, const std::vector<float>& t,
                                 const std::vector<float>& y, const std::vector<float>& g) {
  std::vector<float> delta;
  if (layer.activation == talvo::Activation::kSoftmax) {
    float dot = 0.0f;
    for (size_t k = 0; k < y.size(); ++k) dot = std::fma(y[k], g[k], dot);
    for (size_t i = 0; i < y.size(); ++i) {
      delta.push_back(layer.steepness * (y[i] * (g[i] - dot)));
    }
    return delta;
  }
  for (size_t j = 0; j < y.size(); ++j) {
    delta.push_back(layer.steepness * (Derivative(layer.activation, t[j], y[j]) * g[j]));
  }
  return delta;
}

// Every delta, from the last layer back.
inline void Backward(const ReferenceNetwork& net, const std::vector<float>& w,
                     const std::vector<float>& d, Pass& p) {
  const size_t layers = net.layers.size();
  p.delta.assign(layers, {});
  std::vector<float> g;
  for (size_t j = 0; j < d.size(); ++j) {
    const float scaled =
        net.outputScale.empty() ? d[j] : std::fma(d[j], net.outputScale[j], net.outputOffset[j]);
    g.push_back(scaled - p.x.back()[j]);
  }
  for (size_t l = layers; l-- > 0;) {
    p.delta[l] = Deltas(net.layers[l], p.t[l], p.x[l + 1], g);
    if (l == 0) break;
    // The signal at layer l - 1's outputs.
    const size_t n = p.x[l].size();
    const size_t start = FirstWeight(net, l);
    g.assign(n, 0.0f);
    for (size_t j = 0; j < n; ++j) {
      for (size_t k = 0; k < p.delta[l].size(); ++k) {
        g[j] = std::fma(w[start + k * (n + 1) + j], p.delta[l][k], g[j]);
      }
    }
  }
}

// slopes = fma(delta, x, slopes) for every weight in flat order, the bias's
// x being -1.
inline void AddSlopes(const Pass& p, std::vector<float>& slopes) {
  size_t i = 0;
  for (size_t l = 0; l < p.delta.size(); ++l) {
    for (const float delta : p.delta[l]) {
      for (const float x : p.x[l]) slopes[i] = std::fma(delta, x, slopes[i]), ++i;
      slopes[i] = std::fma(delta, -1.0f, slopes[i]), ++i;
    }
  }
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

inline double MeanSquares(const ReferenceNetwork& net, const std::vector<float>& w,
                          const ReferenceRows& rows, size_t begin, size_t end) {
  double total = 0.0, chunk = 0.0;
  for (size_t r = begin; r < end; ++r) {
    chunk += RowSquares(net, Forward(net, w, rows.inputs[r]), rows.desired[r]);
    if ((r - begin + 1) % kChunk == 0 || r + 1 == end) total += chunk, chunk = 0.0;
  }
  const size_t outputs = static_cast<size_t>(net.layers.back().width);
  return total / (static_cast<double>(end - begin) * static_cast<double>(outputs));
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
inline double Rows(const ReferenceNetwork& net, const ReferenceRows& rows,
                   const std::vector<size_t>& order, const ReferenceTrainingOptions& o,
                   State& state, std::vector<float>& total) {
  double squares = 0.0, chunkSquares = 0.0;
  std::vector<float> chunkSlopes(state.w.size(), 0.0f);
  for (size_t p = 0; p < order.size(); ++p) {
    Pass pass = Forward(net, state.w, rows.inputs[order[p]]);
    chunkSquares += RowSquares(net, pass, rows.desired[order[p]]);
    Backward(net, state.w, rows.desired[order[p]], pass);
    if (o.algorithm == ReferenceAlgorithm::kIncremental) {
      std::vector<float> v(state.w.size(), 0.0f);
      AddSlopes(pass, v);
      for (size_t i = 0; i < v.size(); ++i) {
        state.change[i] = std::fma(o.rate, v[i], o.momentum * state.change[i]);
        state.w[i] = state.w[i] + state.change[i];
      }
    } else {
      AddSlopes(pass, chunkSlopes);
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
    for (size_t i = 0; i < total.size(); ++i) state.w[i] = std::fma(c, total[i], state.w[i]);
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

inline ReferenceTrainingRun ReferenceTrain(const ReferenceNetwork& net,
                                           const std::vector<float>& w,
                                           const ReferenceRows& rows,
                                           const ReferenceTrainingOptions& o) {
  using namespace reference_training;
  const size_t all = rows.inputs.size();
  const size_t held = static_cast<size_t>(std::floor(static_cast<double>(all) * o.validationFraction));
  const size_t trained = all - held;
  const size_t outputs = static_cast<size_t>(net.layers.back().width);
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
    const double squares = Rows(net, rows, order, o, state, total);
    EndOfEpoch(o, trained, total, state);
    const double trainingError =
        squares / (static_cast<double>(trained) * static_cast<double>(outputs));
    const double validationError = held == 0 ? std::numeric_limits<double>::quiet_NaN()
                                             : MeanSquares(net, state.w, rows, trained, all);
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

// FeedForwardNet's form, trained as the Network of the same function.
inline ReferenceTrainingRun ReferenceTrain(const talvo::NetworkShape& s,
                                           const std::vector<float>& w,
                                           const ReferenceRows& rows,
                                           const ReferenceTrainingOptions& o) {
  return ReferenceTrain(ReferenceNetworkOf(s), w, rows, o);
}

#endif
