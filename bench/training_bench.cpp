// Training epochs against FANN's fann_train_epoch on the same shapes,
// weights and rows (FANN's sigmoid at steepness 0.5, the linear error
// function): incremental and iRPROP- epochs on one core, and our iRPROP-
// on every core against our own one-core rate. Each line is the fastest of
// a few epochs of each side, both from this one run.
//
//   training_bench [--pin_cpu=N] [--epochs=K] [--rows=R]
#include <floatfann.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_shapes.h"
#include "talvo/cores.h"
#include "talvo/training.h"

namespace {

using bench::Shape;

// Four shapes from tiny to wide input; each gets two pinned one-core lines against FANN and one
// all-core line.
constexpr Shape kShapes[] = {{2, 2, 2, 3}, {16, 4, 2, 32}, {64, 10, 2, 256}, {784, 10, 1, 64}};
// Global so that --rows, parsed in main before any shape is built, reaches both RandomRows and the
// rows/s column of PrintRow.
std::size_t rowCount = 10000;

// Seed 11 gives every shape the same rows on every run, and both libraries train on this one set:
// inputs in [-1, 1), targets in [0, 1). With 2 inputs and 10000 rows, inputs holds 20000 floats.
talvo::DataSet RandomRows(const Shape& s) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> input(-1.0f, 1.0f), desired(0.0f, 1.0f);
  talvo::DataSet data{s.inputs, s.outputs, rowCount, {}, {}};
  data.inputs.resize(rowCount * static_cast<std::size_t>(s.inputs));
  data.outputs.resize(rowCount * static_cast<std::size_t>(s.outputs));
  for (float& x : data.inputs) x = input(rng);
  for (float& d : data.outputs) d = desired(rng);
  return data;
}

// Owns one fann_train_data and frees it once; copying is deleted because a copy would free it a
// second time.
struct FannData {
  explicit FannData(const talvo::DataSet& d)
      : data(fann_create_train(static_cast<unsigned>(d.rowCount), static_cast<unsigned>(d.inputCount),
                               static_cast<unsigned>(d.outputCount))) {
    for (std::size_t r = 0; r < d.rowCount; ++r) {
      // Copies row by row because FANN keeps a separate array per row, while DataSet stores the
      // rows one after another.
      std::copy(d.InputsOf(r), d.InputsOf(r) + d.inputCount, data->input[r]);
      std::copy(d.OutputsOf(r), d.OutputsOf(r) + d.outputCount, data->output[r]);
    }
  }
  ~FannData() { fann_destroy_train(data); }
  FannData(const FannData&) = delete;
  FannData& operator=(const FannData&) = delete;
  fann_train_data* data;
};

// The fastest of `epochs` runs of `epoch`, in seconds.
double Fastest(int epochs, const std::function<void()>& epoch) {
  // Starts far above any real time, so the first epoch always sets it.
  double best = 1e300;
  for (int i = 0; i < epochs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    epoch();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// maxEpochs = 1 makes each Train call one epoch. The same net keeps training across the timed
// calls, so later epochs start from updated weights, as FANN's do.
double OurEpoch(const Shape& s, const talvo::DataSet& data, talvo::TrainingAlgorithm algorithm,
                int32_t threads, int epochs) {
  FeedForwardNet net(s.inputs, s.outputs, s.hidden, s.width);
  talvo::TrainingOptions options;
  options.algorithm = algorithm;
  options.maxEpochs = 1;
  options.threads = threads;
  return Fastest(epochs, [&] { talvo::Train(net, data, options); });
}

double FannEpoch(const Shape& s, const talvo::DataSet& data, fann_train_enum algorithm, int epochs) {
  FeedForwardNet net(s.inputs, s.outputs, s.hidden, s.width);
  const bench::FannPtr ann = bench::MakeFann(s);
  // Copies the net's weights into FANN so that both sides start this shape from one set of
  // weights.
  bench::CopyWeights(net, ann.get());
  fann_set_activation_steepness_hidden(ann.get(), 0.5f);
  fann_set_activation_steepness_output(ann.get(), 0.5f);
  fann_set_train_error_function(ann.get(), FANN_ERRORFUNC_LINEAR);
  fann_set_training_algorithm(ann.get(), algorithm);
  fann_set_learning_rate(ann.get(), 0.7f);
  // With zero momentum, each incremental FANN update depends only on the current row's gradient.
  fann_set_learning_momentum(ann.get(), 0.0f);
  // Converted once, outside the timed lambda, so only fann_train_epoch is measured.
  const FannData rows(data);
  return Fastest(epochs, [&] { fann_train_epoch(ann.get(), rows.data); });
}

// Times are shown in ms, and the speedup is theirs / ours. For example, 0.005 s ours and 0.02 s
// theirs over 10000 rows print 5.00, 20.00, 2000000 and 4.00x.
void PrintRow(const std::string& what, double ours, double theirs, const char* theirName) {
  std::printf("| %-34s | %10.2f | %10.2f | %10.0f | %5.2fx %-10s|\n", what.c_str(), ours * 1e3,
              theirs * 1e3, rowCount / ours, theirs / ours, theirName);
}

}  // namespace

int main(int argc, char** argv) {
  int epochs = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // rfind at position 0 tests for the prefix; the offsets 10, 9 and 7 skip exactly the prefix
    // text.
    if (arg.rfind("--pin_cpu=", 0) == 0) {
      bench::Pinned::cpu = std::atoi(arg.c_str() + 10);
    } else if (arg.rfind("--epochs=", 0) == 0) {
      // atoi gives 0 for non-numbers, so the max keeps at least one timed epoch.
      epochs = std::max(1, std::atoi(arg.c_str() + 9));
    } else if (arg.rfind("--rows=", 0) == 0) {
      rowCount = static_cast<std::size_t>(std::max(1, std::atoi(arg.c_str() + 7)));
    } else {
      std::fprintf(stderr, "usage: training_bench [--pin_cpu=N] [--epochs=K] [--rows=R]\n");
      return 2;
    }
  }
  std::printf("| %-34s | %10s | %10s | %10s | %-17s|\n", ("epoch of " + std::to_string(rowCount) + " rows (shape)").c_str(), "talvo ms",
              "other ms", "talvo rows/s", "speedup");
  std::printf("|%s|%s|%s|%s|%s|\n", std::string(36, '-').c_str(), std::string(12, '-').c_str(),
              std::string(12, '-').c_str(), std::string(12, '-').c_str(), std::string(18, '-').c_str());
  const int32_t cores = talvo::UsableCores();
  for (const Shape& s : kShapes) {
    const talvo::DataSet data = RandomRows(s);
    const std::string name = bench::ShapeName(s);
    double rpropOneCore;
    {
      // The one-core lines run while this guard lives; the all-core line comes after the scope
      // ends.
      const bench::Pinned pinned;
      PrintRow("incremental " + name, OurEpoch(s, data, talvo::TrainingAlgorithm::kIncremental, 1, epochs),
               FannEpoch(s, data, FANN_TRAIN_INCREMENTAL, epochs), "(fann)");
      // Kept as the baseline for the all-core line below.
      rpropOneCore = OurEpoch(s, data, talvo::TrainingAlgorithm::kRprop, 1, epochs);
      PrintRow("rprop " + name, rpropOneCore, FannEpoch(s, data, FANN_TRAIN_RPROP, epochs), "(fann)");
    }
    // Here the second column is our own one-core time, so the speedup is the gain from using every
    // core.
    PrintRow("rprop " + name + ", " + std::to_string(cores) + " cores",
             OurEpoch(s, data, talvo::TrainingAlgorithm::kRprop, cores, epochs), rpropOneCore,
             "(1 core)");
  }
  return 0;
}
