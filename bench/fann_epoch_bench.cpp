// Talvo against FANN on one core, both timed in this one run from the same
// weights: an iRPROP- epoch (fann_train_epoch) on every data set among
// FANN's examples, a network of one hidden layer of 8 neurons on its shape
// (FANN's sigmoid at steepness 0.5 and its linear error function, which is
// our logistic and squared error), and FeedForwardNet::Evaluate of the
// default network against fann_run. Each line is the fastest of a few
// alternating rounds of each side; it prints markdown tables with the ratio
// (FANN's time over ours), the target and whether it is reached, and after
// one epoch from the same weights how many weights FANN moved otherwise.
//
//   fann_epoch_bench [--datasets=DIR] [--rounds=N] [--seconds=S] [--pin_cpu=N]
#include <floatfann.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_shapes.h"
#include "talvo/files.h"
#include "talvo/training.h"

namespace {

constexpr double kEpochTarget = 3.0;
constexpr double kEvaluateTarget = 1.1;

struct Settings {
  std::string datasets = "/usr/share/doc/libfann-dev/examples/datasets";
  int rounds = 15;
  double seconds = 0.01;  // the least time of one timed call
};

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// How many repetitions of `once` take at least `seconds`.
int64_t RepetitionsFor(double seconds, const std::function<void(int64_t)>& once) {
  int64_t count = 1;
  while (count < (int64_t{1} << 30) && Seconds([&] { once(count); }) < seconds) count *= 2;
  return count;
}

// The fastest of `rounds` turns of each work, taking turns.
std::pair<double, double> Fastest(int rounds, const std::function<void()>& ours,
                                  const std::function<void()>& theirs) {
  double a = 1e300, b = 1e300;
  for (int i = 0; i < rounds; ++i) {
    a = std::min(a, Seconds(ours));
    b = std::min(b, Seconds(theirs));
  }
  return {a, b};
}

struct FannData {
  explicit FannData(const talvo::DataSet& d)
      : data(fann_create_train(static_cast<unsigned>(d.rowCount),
                               static_cast<unsigned>(d.inputCount),
                               static_cast<unsigned>(d.outputCount))) {
    for (std::size_t r = 0; r < d.rowCount; ++r) {
      std::copy(d.InputsOf(r), d.InputsOf(r) + d.inputCount, data->input[r]);
      std::copy(d.OutputsOf(r), d.OutputsOf(r) + d.outputCount, data->output[r]);
    }
  }
  ~FannData() { fann_destroy_train(data); }
  FannData(const FannData&) = delete;
  FannData& operator=(const FannData&) = delete;
  fann_train_data* data;
};

// A FANN network with `net`'s weights, trained as ours is by iRPROP-.
bench::FannPtr RpropFann(const FeedForwardNet& net) {
  const talvo::NetworkShape s = net.Shape();
  bench::FannPtr ann = bench::MakeFann({s.inputs, s.outputs, s.hidden, s.width});
  bench::CopyWeights(net, ann.get());
  fann_set_train_error_function(ann.get(), FANN_ERRORFUNC_LINEAR);
  fann_set_training_algorithm(ann.get(), FANN_TRAIN_RPROP);
  return ann;
}

// The weights FANN holds, in our order and sign (its bias neuron sends +1).
std::vector<float> FannWeights(const FeedForwardNet& net, fann* ann) {
  std::vector<float> weights;
  const fann_type* in = ann->weights;
  for (const NeuronLayer& layer : net.layers) {
    for (const Neuron& neuron : layer.neurons) {
      for (int32_t k = 0; k < neuron.weightCount; ++k, ++in) {
        weights.push_back(k + 1 == neuron.weightCount ? -*in : *in);
      }
    }
  }
  return weights;
}

// After one epoch from the same weights, how many weights the two moved
// apart (beyond a rounding of the step), in words. A weight that ours left
// where it was had a summed slope of exactly 0 (the first epoch moves every
// other weight), as an input that is 0 in every row gives: FANN moves
// those too.
std::string MovedOtherwise(const FeedForwardNet& start, const talvo::DataSet& data) {
  FeedForwardNet ours = start;
  talvo::TrainingOptions options;
  options.maxEpochs = 1;
  options.threads = 1;
  talvo::Train(ours, data, options);
  const bench::FannPtr ann = RpropFann(start);
  const FannData rows(data);
  fann_train_epoch(ann.get(), rows.data);
  const std::vector<float> s = start.ExportWeights(), a = ours.ExportWeights(),
                           b = FannWeights(start, ann.get());
  int apart = 0, zeroSlope = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::abs(a[i] - b[i]) <= 1e-6f) continue;
    ++apart;
    zeroSlope += a[i] == s[i];
  }
  return std::to_string(apart) + " of " + std::to_string(a.size()) + " weights moved otherwise, " +
         std::to_string(zeroSlope) + " of them of slope 0";
}

void PrintHeading(const char* what, const char* unit) {
  std::printf("\n| %s | talvo %s | fann %s | ratio (fann / talvo) | target | reached | note |\n",
              what, unit, unit);
  std::printf("|---|---:|---:|---:|---:|---|---|\n");
}

// Times in seconds, printed in units of `unit` seconds.
void PrintLine(const std::string& what, double ours, double theirs, double unit, double target,
               const std::string& note) {
  const double ratio = theirs / ours;
  std::printf("| %s | %.3f | %.3f | %.2fx | %.1fx | %s | %s |\n", what.c_str(), ours / unit,
              theirs / unit, ratio, target, ratio >= target ? "yes" : "NO", note.c_str());
}

void EpochLine(const std::string& name, const talvo::DataSet& data, const Settings& settings) {
  const FeedForwardNet start(data.inputCount, data.outputCount, 1, 8);
  FeedForwardNet ours = start;
  talvo::TrainingOptions options;
  options.threads = 1;
  const bench::FannPtr ann = RpropFann(start);
  const FannData rows(data);
  const auto train = [&](int64_t epochs) {
    options.maxEpochs = epochs;
    talvo::Train(ours, data, options);
  };
  const int64_t epochs = RepetitionsFor(settings.seconds, train);
  const auto [a, b] = Fastest(
      settings.rounds, [&] { train(epochs); },
      [&] {
        for (int64_t i = 0; i < epochs; ++i) fann_train_epoch(ann.get(), rows.data);
      });
  const int32_t shape[] = {data.inputCount, 8, data.outputCount};
  PrintLine(name + " (" + std::to_string(data.rowCount) + " rows, " + std::to_string(shape[0]) +
                "-8-" + std::to_string(shape[2]) + ")",
            a / static_cast<double>(epochs), b / static_cast<double>(epochs), 1e-3, kEpochTarget,
            MovedOtherwise(start, data));
}

// The default network's single evaluations, cycling through 64 inputs.
void EvaluateLine(const Settings& settings) {
  const FeedForwardNet net;
  const bench::FannPtr ann = bench::MakeFann({2, 2, 2, 3});
  bench::CopyWeights(net, ann.get());
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<std::vector<float>> inputs(64, std::vector<float>(2));
  for (auto& row : inputs) for (float& x : row) x = value(rng);
  float largest = 0.0f;
  volatile float sink = 0.0f;
  for (auto& row : inputs) {
    const std::vector<float> y = net.Evaluate(row);
    const float* z = fann_run(ann.get(), row.data());
    for (std::size_t j = 0; j < y.size(); ++j) largest = std::max(largest, std::abs(y[j] - z[j]));
  }
  const auto ours = [&](int64_t calls) {
    for (int64_t i = 0; i < calls; ++i) sink = net.Evaluate(inputs[i & 63])[0];
  };
  const auto theirs = [&](int64_t calls) {
    for (int64_t i = 0; i < calls; ++i) sink = fann_run(ann.get(), inputs[i & 63].data())[0];
  };
  // Ten times the rounds, each half as long: single evaluations are the
  // most sensitive to a moment of another program on the core.
  const int64_t calls = RepetitionsFor(settings.seconds / 2, ours);
  const auto [a, b] = Fastest(settings.rounds * 10, [&] { ours(calls); }, [&] { theirs(calls); });
  const float last = sink;
  char note[96];
  std::snprintf(note, sizeof note, "largest output difference %.3g, last output %.3g", largest,
                last);
  PrintLine("default network 2-3-3-2, one Evaluate", a / static_cast<double>(calls),
            b / static_cast<double>(calls), 1e-9, kEvaluateTarget, note);
}

bool Parse(int argc, char** argv, Settings& settings) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--datasets=", 0) == 0) {
      settings.datasets = arg.substr(11);
    } else if (arg.rfind("--rounds=", 0) == 0) {
      settings.rounds = std::max(1, std::atoi(arg.c_str() + 9));
    } else if (arg.rfind("--seconds=", 0) == 0) {
      settings.seconds = std::max(0.0, std::atof(arg.c_str() + 10));
    } else if (arg.rfind("--pin_cpu=", 0) == 0) {
      bench::Pinned::cpu = std::atoi(arg.c_str() + 10);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!Parse(argc, argv, settings)) {
    std::fprintf(stderr, "usage: fann_epoch_bench [--datasets=DIR] [--rounds=N] [--seconds=S] "
                         "[--pin_cpu=N]\n");
    return 2;
  }
  const bench::Pinned pinned;
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(settings.datasets)) {
    for (const auto& entry : std::filesystem::directory_iterator(settings.datasets)) {
      if (entry.path().extension() == ".train") files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  std::printf("\n### iRPROP- epoch, one core: Talvo against fann_train_epoch (%zu data sets "
              "in %s)\n", files.size(), settings.datasets.c_str());
  PrintHeading("data set (network)", "ms");
  for (const auto& file : files) {
    EpochLine(file.stem().string(), talvo::LoadData(file.string(), -1, -1), settings);
  }
  std::printf("\n### FeedForwardNet::Evaluate against fann_run, one core\n");
  PrintHeading("network", "ns");
  EvaluateLine(settings);
  return 0;
}
