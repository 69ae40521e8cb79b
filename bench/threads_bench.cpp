// The default thread count against one thread and all usable cores, for
// training and for evaluation: every data set among FANN's examples (a
// network of one hidden layer of 8 neurons on its shape), the default
// network on XOR, and a large data set of the default network's and of a
// 2-3-1 network. All three counts are timed in turns within this one run,
// each line the fastest of its rounds, and printed with the count the
// default chose and its ratio to the faster of the other two.
//
//   threads_bench [--datasets=DIR] [--rounds=N] [--seconds=S] [--only=NAME]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "model/kernels/kernels.h"
#include "model/row_split.h"
#include "model/training/epochs.h"
#include "talvo/cores.h"
#include "talvo/evaluate_rows.h"
#include "talvo/feed_forward_net.h"
#include "talvo/files.h"
#include "talvo/training.h"

namespace {

struct Settings {
  std::string datasets = "/usr/share/doc/libfann-dev/examples";
  int rounds = 31;
  double seconds = 0.01;  // the least time of one timed call, at one thread
  std::string only;       // the data sets whose names hold this
};

struct Case {
  std::string name;
  talvo::DataSet data;
  int32_t hiddenLayers;
  int32_t width;
};

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

talvo::DataSet RandomRows(int32_t inputs, int32_t outputs, std::size_t rows) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> value(0.0f, 1.0f);
  talvo::DataSet data{inputs, outputs, rows, {}, {}};
  data.inputs.resize(rows * static_cast<std::size_t>(inputs));
  data.outputs.resize(rows * static_cast<std::size_t>(outputs));
  for (float& x : data.inputs) x = value(rng);
  for (float& d : data.outputs) d = value(rng);
  return data;
}

std::vector<Case> Cases(const Settings& settings) {
  std::vector<Case> cases;
  std::vector<std::filesystem::path> files;
  const std::filesystem::path dir = settings.datasets + "/datasets";
  if (std::filesystem::is_directory(dir)) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() == ".train") files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& file : files) {
    talvo::DataSet data = talvo::LoadData(file.string(), -1, -1);
    cases.push_back({file.stem().string(), std::move(data), 1, 8});
  }
  const std::string xor_path = settings.datasets + "/xor.data";
  if (std::filesystem::exists(xor_path)) {
    cases.push_back({"xor, default network", talvo::LoadData(xor_path, -1, -1), 2, 3});
  }
  cases.push_back({"random, default network", RandomRows(2, 2, 2000000), 2, 3});
  cases.push_back({"random, 2-3-1", RandomRows(2, 1, 2000000), 1, 3});
  return cases;
}

// The fastest of `rounds` turns of work(threads) for each thread count,
// the counts taking turns so that a busy moment of the machine falls on
// all alike.
std::vector<double> Fastest(const std::vector<int32_t>& counts, int rounds,
                            const std::function<void(int32_t)>& work) {
  std::vector<double> best(counts.size(), 1e300);
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < counts.size(); ++i) {
      best[i] = std::min(best[i], Seconds([&] { work(counts[i]); }));
    }
  }
  return best;
}

// How many repetitions of `once` at one thread take at least `seconds`.
int64_t RepetitionsFor(double seconds, const std::function<void(int64_t)>& once) {
  int64_t count = 1;
  while (count < (int64_t{1} << 30)) {
    if (Seconds([&] { once(count); }) >= seconds) return count;
    count *= 2;
  }
  return count;
}

void PrintHeading(int32_t all) {
  std::printf("| %-44s | %-11s | %7s | %10s | %10s | %10s | %8s |\n", "data set (network)",
              "what", "default", "default ms", "1 thread", (std::to_string(all) + " threads").c_str(),
              "ratio");
  std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", std::string(46, '-').c_str(),
              std::string(13, '-').c_str(), std::string(9, '-').c_str(),
              std::string(12, '-').c_str(), std::string(12, '-').c_str(),
              std::string(12, '-').c_str(), std::string(10, '-').c_str());
}

// One line: the threads the default chose, its time, one thread's, all
// threads', and the default's ratio to the faster of the other two (above
// 1.10 misses the target).
void PrintLine(const std::string& name, const std::string& what, int32_t chosen,
               const std::vector<double>& t) {
  const double best = std::min(t[1], t[2]);
  std::printf("| %-44s | %-11s | %7d | %10.3f | %10.3f | %10.3f | %7.2fx%s|\n", name.c_str(),
              what.c_str(), chosen, t[0] * 1e3, t[1] * 1e3, t[2] * 1e3, t[0] / best,
              t[0] > 1.10 * best ? "!" : " ");
}

void TrainingLine(const Case& c, const Settings& settings, const std::vector<int32_t>& counts) {
  const FeedForwardNet start(c.data.inputCount, c.data.outputCount, c.hiddenLayers, c.width);
  const auto train = [&](int64_t epochs, int32_t threads) {
    FeedForwardNet net = start;
    talvo::TrainingOptions options;
    options.maxEpochs = epochs;
    options.threads = threads;
    talvo::Train(net, c.data, options);
  };
  const int64_t epochs = RepetitionsFor(settings.seconds, [&](int64_t n) { train(n, 1); });
  const std::vector<double> t =
      Fastest(counts, settings.rounds, [&](int32_t threads) { train(epochs, threads); });
  const int32_t chosen =
      talvo::training::SlopeEpochThreads(talvo::Network(start), c.data.rowCount, 0);
  PrintLine(c.name + " (" + std::to_string(c.data.rowCount) + " rows)",
            std::to_string(epochs) + " epochs", chosen, t);
}

void EvaluationLine(const Case& c, const Settings& settings, const std::vector<int32_t>& counts) {
  const FeedForwardNet net(c.data.inputCount, c.data.outputCount, c.hiddenLayers, c.width);
  std::vector<float> outputs(c.data.rowCount * static_cast<std::size_t>(c.data.outputCount));
  const auto evaluate = [&](int64_t calls, int32_t threads) {
    for (int64_t i = 0; i < calls; ++i) {
      talvo::EvaluateRows(net, c.data.inputs.data(), c.data.rowCount, outputs.data(), threads);
    }
  };
  const int64_t calls = RepetitionsFor(settings.seconds, [&](int64_t n) { evaluate(n, 1); });
  const std::vector<double> t =
      Fastest(counts, settings.rounds, [&](int32_t threads) { evaluate(calls, threads); });
  PrintLine("", std::to_string(calls) + " evals",
            talvo::SplitRowsThreads(talvo::kernels::ViewOf(net), c.data.rowCount, 0), t);
}

bool Parse(int argc, char** argv, Settings& settings) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--datasets=", 0) == 0) {
      settings.datasets = arg.substr(11);
    } else if (arg.rfind("--rounds=", 0) == 0) {
      settings.rounds = std::max(1, std::atoi(arg.c_str() + 9));
    } else if (arg.rfind("--only=", 0) == 0) {
      settings.only = arg.substr(7);
    } else if (arg.rfind("--seconds=", 0) == 0) {
      settings.seconds = std::max(0.0, std::atof(arg.c_str() + 10));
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
    std::fprintf(stderr,
                 "usage: threads_bench [--datasets=DIR] [--rounds=N] [--seconds=S] [--only=NAME]\n");
    return 2;
  }
  const int32_t all = talvo::UsableCores();
  const std::vector<int32_t> counts{0, 1, all};
  PrintHeading(all);
  for (const Case& c : Cases(settings)) {
    if (c.name.find(settings.only) == std::string::npos) continue;
    TrainingLine(c, settings, counts);
    EvaluationLine(c, settings, counts);
  }
  return 0;
}
