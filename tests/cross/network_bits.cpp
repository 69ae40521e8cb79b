// network_bits: the bits of a fixed set of talvo::Network evaluations and
// trainings, every value in hexadecimal, so that two runs compare byte for
// byte. The cross test (cross_bits_test.sh) holds the text of an AArch64
// build, run under qemu-user, to the native build's under every kernel the
// processor runs.
//
// Everything goes through the library's public entry points
// (Network::Evaluate, EvaluateRows, Train, MeanSquaredError,
// ScalingFromData), so a run covers every kernel that the build and the
// processor dispatch those calls to, whichever that is (TALVO_KERNEL caps
// it), and each thread count asked for. The rows and weights are made with
// integer arithmetic and exactly rounded float operations alone, never the
// C library's functions, so they are the same on every processor.
//
// A NaN is printed as "nan": its sign and payload are the processor's (x86
// makes -nan of inf - inf, AArch64 +nan), not the network's.
//
//   network_bits            the bits, on standard output
//   network_bits --kernels  the kernels this processor runs, one a line
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/kernels/kernels.h"
#include "talvo/activation.h"
#include "talvo/data_set.h"
#include "talvo/network.h"
#include "talvo/training.h"
#include "talvo/training_options.h"

namespace {

using talvo::Activation;
using talvo::Layer;

// SplitMix64: the draws every row, weight and target is made from.
class Draws {
public:
  explicit Draws(uint64_t seed) : state(seed) {}

  uint64_t Next() {
    uint64_t z = (state += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }

  // In (-bound, bound): a 24-bit integer, exactly a float, times 2^-23
  // (exact) times bound (one rounding).
  float Uniform(float bound) {
    const int32_t m = static_cast<int32_t>(Next() >> 40) - (1 << 23);
    return static_cast<float>(m) * 0x1p-23f * bound;
  }

  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }

private:
  uint64_t state;
};

// Values at the edges of float and of E's range: zeros, subnormals, the
// smallest normal, where e^-t overflows (|t| near 88.7 and 104) and huge
// magnitudes whose sums overflow.
constexpr float kEdges[] = {
    0.0f, -0.0f, 0x1p-149f, -0x1p-149f, 0x1.fffffcp-127f, 0x1p-126f, -0x1.8p-130f, 1e-30f,
    0.5f, -1.0f, 3.0f, 17.5f, -40.0f,
    88.5f, -88.75f, 89.5f, -103.9f, 104.5f, 150.0f, -1e4f,
    1e6f, -3e20f, 1e30f, 3.4e38f, -3.4e38f};

// A finite float of random sign and significand whose exponent field is
// 0 .. 147: subnormals up to about 2^20.
float WideMagnitude(Draws& draws) {
  const uint64_t bits = draws.Next();
  const uint32_t sign = static_cast<uint32_t>(bits >> 63) << 31;
  const uint32_t exponent = static_cast<uint32_t>((bits >> 32) % 148) << 23;
  const uint32_t significand = static_cast<uint32_t>(bits) & 0x7fffffu;
  const uint32_t pattern = sign | exponent | significand;
  float value;
  std::memcpy(&value, &pattern, sizeof value);
  return value;
}

// Mostly moderate values, some edges and some of any magnitude.
float MixedInput(Draws& draws) {
  const uint32_t pick = draws.Below(20);
  if (pick < 3) return kEdges[draws.Below(sizeof kEdges / sizeof kEdges[0])];
  if (pick < 6) return WideMagnitude(draws);
  return draws.Uniform(8.0f);
}

enum class Inputs { kUniform, kMixed };

std::vector<float> MakeInputs(Inputs kind, float bound, std::size_t count, Draws& draws) {
  std::vector<float> values(count);
  for (float& v : values) v = kind == Inputs::kMixed ? MixedInput(draws) : draws.Uniform(bound);
  return values;
}

std::string Hex(float value) {
  if (std::isnan(value)) return "nan";
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  char text[12];
  std::snprintf(text, sizeof text, "%08" PRIx32, bits);
  return text;
}

std::string Hex(double value) {
  if (std::isnan(value)) return "nan";
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  char text[20];
  std::snprintf(text, sizeof text, "%016" PRIx64, bits);
  return text;
}

// Values first .. first + count - 1, eight a line, each line led by its
// label and the index of its first value.
void PrintValues(const char* label, const float* values, std::size_t count) {
  for (std::size_t i = 0; i < count; i += 8) {
    std::string line = label + std::to_string(i);
    for (std::size_t k = i; k < count && k < i + 8; ++k) line += " " + Hex(values[k]);
    std::puts(line.c_str());
  }
}

// One line a row: "r<row>" and the row's outputs.
void PrintRows(const float* values, std::size_t rows, std::size_t width) {
  for (std::size_t r = 0; r < rows; ++r) {
    std::string line = "r" + std::to_string(r);
    for (std::size_t k = 0; k < width; ++k) line += " " + Hex(values[r * width + k]);
    std::puts(line.c_str());
  }
}

std::string LayersText(const talvo::Network& net) {
  std::string text = std::to_string(net.InputCount());
  for (const Layer& layer : net.Layers()) {
    text += " " + std::to_string(layer.width) + ":" + talvo::ActivationName(layer.activation) +
            "@" + Hex(layer.steepness);
  }
  return text;
}

void PrintScaling(const talvo::Scaling& scaling) {
  PrintValues("inputScale", scaling.inputScale.data(), scaling.inputScale.size());
  PrintValues("inputOffset", scaling.inputOffset.data(), scaling.inputOffset.size());
  PrintValues("outputScale", scaling.outputScale.data(), scaling.outputScale.size());
  PrintValues("outputOffset", scaling.outputOffset.data(), scaling.outputOffset.size());
}

// The network of `layers` drawn from `seed`, every weight then multiplied by
// `gain` and every bias weight drawn afresh in (-biasBound, biasBound).
talvo::Network MakeNetwork(int32_t inputs, const std::vector<Layer>& layers, uint64_t seed,
                           float gain, float biasBound) {
  talvo::Network net(inputs, layers, seed);
  Draws draws(seed ^ 0x5eedu);
  float* weights = net.MutableWeights();
  for (int32_t i = 0; i < net.CountWeights(); ++i) weights[i] *= gain;
  for (std::size_t l = 0; l < layers.size(); ++l) {
    const int32_t index = static_cast<int32_t>(l);
    const std::size_t perNeuron = static_cast<std::size_t>(net.InputsOf(index)) + 1;
    float* layer = weights + net.WeightStart(index);
    for (int32_t j = 0; j < layers[l].width; ++j) {
      layer[static_cast<std::size_t>(j) * perNeuron + perNeuron - 1] = draws.Uniform(biasBound);
    }
  }
  return net;
}

// Scaling of every input and output from the draws: input scales and
// offsets in (-inputBound, inputBound), output scales in (-4, 4) and
// offsets in (-2, 2); a scale drawn as 0 is 1.
talvo::Scaling DrawnScaling(int32_t inputs, int32_t outputs, float inputBound, Draws& draws) {
  talvo::Scaling scaling;
  auto scale = [&draws](float bound) {
    const float s = draws.Uniform(bound);
    return s == 0.0f ? 1.0f : s;
  };
  for (int32_t i = 0; i < inputs; ++i) {
    scaling.inputScale.push_back(scale(inputBound));
    scaling.inputOffset.push_back(draws.Uniform(inputBound));
  }
  for (int32_t j = 0; j < outputs; ++j) {
    scaling.outputScale.push_back(scale(4.0f));
    scaling.outputOffset.push_back(draws.Uniform(2.0f));
  }
  return scaling;
}

struct EvaluationCase {
  const char* name;
  int32_t inputs;
  std::vector<Layer> layers;
  float gain;  // on the drawn weights
  Inputs kind;
  float bound;  // of uniform inputs
  std::size_t rows;
  float inputScaleBound;  // 0: no scaling
};

// Every output of every row, by EvaluateRows on 1 and 4 threads, and rows
// 0 and the last by Evaluate.
void PrintEvaluation(const EvaluationCase& c, uint64_t seed) {
  talvo::Network net = MakeNetwork(c.inputs, c.layers, seed, c.gain, 2.0f);
  Draws draws(seed * 31 + 1);
  if (c.inputScaleBound != 0.0f) {
    net.SetScaling(DrawnScaling(c.inputs, net.OutputCount(), c.inputScaleBound, draws));
  }
  const std::size_t in = static_cast<std::size_t>(c.inputs);
  const std::size_t out = static_cast<std::size_t>(net.OutputCount());
  const std::vector<float> inputs = MakeInputs(c.kind, c.bound, c.rows * in, draws);
  std::printf("# evaluate %s: %s, %zu rows\n", c.name, LayersText(net).c_str(), c.rows);
  for (const int32_t threads : {1, 4}) {
    std::vector<float> outputs(c.rows * out);
    talvo::EvaluateRows(net, inputs.data(), c.rows, outputs.data(), threads);
    std::printf("# evaluate %s, EvaluateRows on %d threads\n", c.name, threads);
    PrintRows(outputs.data(), c.rows, out);
  }
  for (const std::size_t r : {std::size_t{0}, c.rows - 1}) {
    const std::vector<float> row(inputs.begin() + static_cast<std::ptrdiff_t>(r * in),
                                 inputs.begin() + static_cast<std::ptrdiff_t>((r + 1) * in));
    std::printf("# evaluate %s, Evaluate of row %zu\n", c.name, r);
    const std::vector<float> outputs = net.Evaluate(row);
    PrintRows(outputs.data(), 1, out);
  }
}

std::vector<EvaluationCase> EvaluationCases() {
  // Every activation a hidden layer may have; softmax has a case of its own.
  const Activation kHidden[] = {
      Activation::kLogistic, Activation::kTanh, Activation::kLinear,
      Activation::kLinearPiece, Activation::kLinearPieceSymmetric, Activation::kRelu,
      Activation::kLeakyRelu, Activation::kStepwise, Activation::kStepwiseSymmetric};
  std::vector<EvaluationCase> cases = {
      {"tiny", 2, {{3, Activation::kLogistic, 0.5f}, {1, Activation::kTanh, 1.5f}}, 3.0f,
       Inputs::kMixed, 0.0f, 1000, 0.0f},
      {"softmax", 16,
       {{32, Activation::kRelu, 1.25f}, {32, Activation::kLeakyRelu, 0.7f},
        {4, Activation::kSoftmax, 2.5f}},
       1.5f, Inputs::kUniform, 8.0f, 2053, 0.0f},
      {"wide", 70,
       {{33, Activation::kStepwise, 1.5f}, {5, Activation::kLinearPieceSymmetric, 0.9f}},
       1.0f, Inputs::kMixed, 0.0f, 4099, 4.0f},
      {"tiny-scales", 9,
       {{17, Activation::kLinearPiece, 0.6f}, {11, Activation::kStepwiseSymmetric, 1.9f},
        {6, Activation::kLinear, 0.3f}},
       2.0f, Inputs::kUniform, 4.0f, 777, 1e-38f},
      {"overflow", 3, {{65, Activation::kTanh, 3.0f}, {2, Activation::kLogistic, 0.25f}}, 40.0f,
       Inputs::kUniform, 60.0f, 1500, 0.0f},
  };
  for (const Activation a : kHidden) {
    cases.push_back({talvo::ActivationName(a), 4, {{5, a, 1.75f}, {3, a, 0.625f}}, 5.0f,
                     Inputs::kMixed, 0.0f, 600, 0.0f});
  }
  cases.push_back({"softmax-edges", 4,
                   {{5, Activation::kTanh, 1.75f}, {3, Activation::kSoftmax, 3.5f}},
                   5.0f, Inputs::kMixed, 0.0f, 600, 0.0f});
  return cases;
}

// Desired outputs: one-hot for softmax, else drawn within the output
// activation's range, in the outputs' units when the network is scaled
// (`lower` .. `upper`).
enum class Targets { kOneHot, kRange };

struct TrainingCase {
  const char* name;
  int32_t inputs;
  std::vector<Layer> layers;
  std::size_t rows;
  Targets targets;
  float lower, upper;
  bool scaleFromData;
  double validationFraction;
  float rateGain = 1.0f;  // on the rates of incremental and batch training
};

talvo::DataSet MakeData(const TrainingCase& c, uint64_t seed) {
  Draws draws(seed * 131 + 7);
  talvo::DataSet data;
  data.inputCount = c.inputs;
  data.outputCount = c.layers.back().width;
  data.rowCount = c.rows;
  const std::size_t in = static_cast<std::size_t>(c.inputs);
  data.inputs = MakeInputs(Inputs::kUniform, 2.0f, c.rows * in, draws);
  const std::size_t out = static_cast<std::size_t>(data.outputCount);
  data.outputs.assign(c.rows * out, 0.0f);
  const float half = (c.upper - c.lower) * 0.5f;
  const float middle = c.lower + half;
  for (std::size_t r = 0; r < c.rows; ++r) {
    if (c.targets == Targets::kOneHot) {
      data.outputs[r * out + draws.Below(static_cast<uint32_t>(out))] = 1.0f;
      continue;
    }
    for (std::size_t k = 0; k < out; ++k) data.outputs[r * out + k] = middle + draws.Uniform(half);
  }
  return data;
}

void PrintTraining(const talvo::Network& start, const talvo::DataSet& data,
                   talvo::TrainingOptions options) {
  talvo::Network net = start;
  std::vector<talvo::EpochReport> reports;
  options.onEpoch = [&reports](const talvo::EpochReport& report) {
    reports.push_back(report);
    return true;
  };
  const talvo::TrainingResult result = talvo::Train(net, data, options);
  std::printf("stop %s, %" PRId64 " epochs, training %s, validation %s\n",
              talvo::StopReasonText(result.reason), result.epochs,
              Hex(result.trainingError).c_str(), Hex(result.validationError).c_str());
  if (result.nonFinite) std::printf("%s\n", talvo::NonFiniteOriginText(*result.nonFinite).c_str());
  for (const talvo::EpochReport& report : reports) {
    std::printf("epoch %" PRId64 " %s %s\n", report.epoch, Hex(report.trainingError).c_str(),
                Hex(report.validationError).c_str());
  }
  std::printf("mse %s\n", Hex(talvo::MeanSquaredError(net, data)).c_str());
  PrintValues("w", net.Weights().data(), net.Weights().size());
}

talvo::TrainingOptions OptionsFor(talvo::TrainingAlgorithm algorithm, const TrainingCase& c) {
  talvo::TrainingOptions options;
  options.algorithm = algorithm;
  options.rate = (algorithm == talvo::TrainingAlgorithm::kIncremental ? 0.05f : 0.7f) * c.rateGain;
  options.momentum = 0.5f;
  options.maxEpochs = 4;
  options.shuffle = true;
  options.seed = 7;
  options.validationFraction = c.validationFraction;
  options.patience = 2;
  return options;
}

// The network drawn for the case, its scaling, the mean squared error
// before training, then each algorithm on 1 and 3 threads from the same
// start.
void PrintTrainings(const TrainingCase& c, uint64_t seed) {
  const talvo::DataSet data = MakeData(c, seed);
  talvo::Network net = MakeNetwork(c.inputs, c.layers, seed, 1.0f, 0.5f);
  if (c.scaleFromData) net.SetScaling(talvo::ScalingFromData(net, data));
  std::printf("# train %s: %s, %zu rows\n", c.name, LayersText(net).c_str(), c.rows);
  PrintValues("w", net.Weights().data(), net.Weights().size());
  PrintScaling(net.GetScaling());
  std::printf("mse %s\n", Hex(talvo::MeanSquaredError(net, data)).c_str());
  for (const talvo::TrainingAlgorithm algorithm :
       {talvo::TrainingAlgorithm::kIncremental, talvo::TrainingAlgorithm::kBatch,
        talvo::TrainingAlgorithm::kRprop}) {
    for (const int32_t threads : {1, 3}) {
      talvo::TrainingOptions options = OptionsFor(algorithm, c);
      options.threads = threads;
      std::printf("# train %s, %s on %d threads\n", c.name, talvo::AlgorithmName(algorithm),
                  threads);
      PrintTraining(net, data, options);
    }
  }
}

std::vector<TrainingCase> TrainingCases() {
  return {
      {"tiny", 2, {{3, Activation::kRelu, 1.5f}, {1, Activation::kLogistic, 0.75f}}, 64,
       Targets::kRange, 0.05f, 0.95f, false, 0.0},
      {"softmax", 16,
       {{32, Activation::kTanh, 0.6f}, {32, Activation::kLeakyRelu, 1.3f},
        {4, Activation::kSoftmax, 0.9f}},
       300, Targets::kOneHot, 0.0f, 1.0f, false, 0.0},
      {"wide", 70,
       {{33, Activation::kStepwiseSymmetric, 0.8f}, {5, Activation::kLinear, 0.5f}}, 200,
       Targets::kRange, -30.0f, 50.0f, true, 0.25},
      {"stepwise", 9,
       {{17, Activation::kLinearPiece, 0.4f}, {11, Activation::kStepwise, 1.7f},
        {6, Activation::kTanh, 1.1f}},
       130, Targets::kRange, -0.9f, 0.9f, false, 0.0},
      {"pieces", 5,
       {{12, Activation::kLogistic, 2.5f}, {8, Activation::kLinearPieceSymmetric, 0.35f},
        {7, Activation::kLinear, 0.9f}, {3, Activation::kLinearPieceSymmetric, 1.2f}},
       150, Targets::kRange, -0.8f, 0.8f, false, 0.0},
      // Rates that make the weights overflow: where the first infinity or
      // NaN appeared, and the weights given back.
      {"diverging", 3, {{6, Activation::kLinear, 1.5f}, {2, Activation::kLinear, 2.0f}}, 100,
       Targets::kRange, -1e3f, 1e3f, false, 0.0, 400.0f},
  };
}

// The instruction sets of every kernel this build and processor run, as
// TALVO_KERNEL names them, narrowest first. Every instruction set the
// enumeration will hold is among its first 16 values.
int PrintKernels() {
  for (int i = 0; i < 16; ++i) {
    const auto isa = static_cast<talvo::kernels::KernelIsa>(i);
    if (talvo::kernels::KernelFor(isa) != nullptr) {
      std::puts(talvo::kernels::KernelIsaName(isa));
    }
  }
  return 0;
}

int PrintBits() {
  uint64_t seed = 1;
  for (const EvaluationCase& c : EvaluationCases()) PrintEvaluation(c, seed++);
  for (const TrainingCase& c : TrainingCases()) PrintTrainings(c, seed++);
  std::puts("# end");
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--kernels") == 0) return PrintKernels();
  if (argc != 1) {
    std::fprintf(stderr, "usage: network_bits [--kernels]\n");
    return 2;
  }
  return PrintBits();
}
