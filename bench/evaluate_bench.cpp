// FeedForwardNet against FANN on the same shapes, weights and inputs:
// single evaluations, construction, and batches of 10,000 inputs. After the
// usual Google Benchmark output it prints a table of ns per evaluation, ns
// per weight and the speed-up over FANN, all from this one run.
//
// Extra flags:
//   --kernel=plain|avx2|avx512  caps the evaluation kernel;
//   --pin_cpu=N                 runs the single-threaded benchmarks on CPU N
//                               alone (Linux); batches still use every core.
// With --benchmark_repetitions the table takes each benchmark's fastest
// repetition, the one least disturbed by other work on the machine.
#include <benchmark/benchmark.h>
#include <floatfann.h>
#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_shapes.h"
#include "model/kernels/kernels.h"
#include "talvo/evaluate_rows.h"
#include "talvo/feed_forward_net.h"

using bench::CopyWeights;
using bench::FannPtr;
using bench::MakeFann;
using bench::Pinned;
using bench::Shape;
using bench::ShapeName;
using talvo::kernels::ActiveKernelIsa;
using talvo::kernels::KernelIsa;
using talvo::kernels::ScopedKernelIsaLimit;

namespace {

constexpr Shape kShapes[] = {
    {2, 2, 2, 3}, {16, 4, 2, 32}, {64, 10, 2, 256}, {256, 10, 3, 512}};
// Batches on the widest shape would take seconds per iteration.
constexpr int kBatchShapes = 3;
constexpr size_t kBatchRows = 10000;
// Single evaluations cycle through this many distinct inputs.
constexpr size_t kInputPool = 64;

std::vector<std::vector<float>> RandomInputs(const Shape& s, size_t rows) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<std::vector<float>> inputs(rows);
  for (auto& row : inputs) {
    row.resize(static_cast<size_t>(s.inputs));
    for (float& x : row) x = value(rng);
  }
  return inputs;
}

// One shape's networks and inputs, shared by its benchmarks.
struct Case {
  explicit Case(const Shape& s)
      : net(s.inputs, s.outputs, s.hidden, s.width), ann(MakeFann(s)),
        inputs(RandomInputs(s, kInputPool)) {
    CopyWeights(net, ann.get());
  }
  FeedForwardNet net;
  FannPtr ann;
  std::vector<std::vector<float>> inputs;
};

// Largest difference between the two libraries' outputs over the pool: a
// check that both run the same network (FANN sums in float, so they differ
// a little).
float LargestDifference(Case& c) {
  float largest = 0.0f;
  for (auto& row : c.inputs) {
    const std::vector<float> ours = c.net.Evaluate(row);
    const float* theirs = fann_run(c.ann.get(), row.data());
    for (size_t i = 0; i < ours.size(); ++i) {
      largest = std::max(largest, std::abs(ours[i] - theirs[i]));
    }
  }
  return largest;
}


void SetWeightCounters(benchmark::State& state, const FeedForwardNet& net) {
  state.counters["weights"] = net.CountWeights();
  state.counters["ns/weight"] = benchmark::Counter(
      net.CountWeights() * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate |
          benchmark::Counter::kInvert);
}

void EvaluateOurs(benchmark::State& state, Case* c) {
  const Pinned pinned;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(c->net.Evaluate(c->inputs[i++ % kInputPool]));
  }
  SetWeightCounters(state, c->net);
}

void EvaluateFann(benchmark::State& state, Case* c) {
  const Pinned pinned;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        fann_run(c->ann.get(), c->inputs[i++ % kInputPool].data()));
    benchmark::ClobberMemory();
  }
  SetWeightCounters(state, c->net);
}

void ConstructOurs(benchmark::State& state, Shape s) {
  const Pinned pinned;
  for (auto _ : state) {
    FeedForwardNet net(s.inputs, s.outputs, s.hidden, s.width);
    benchmark::DoNotOptimize(net.layers.data());
  }
}

void ConstructFann(benchmark::State& state, Shape s) {
  const Pinned pinned;
  for (auto _ : state) benchmark::DoNotOptimize(MakeFann(s).get());
}

void BatchOurs(benchmark::State& state, Case* c,
               const std::vector<std::vector<float>>* rows) {
  for (auto _ : state) benchmark::DoNotOptimize(c->net.EvaluateBatch(*rows));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows->size()));
}

void BatchFann(benchmark::State& state, Case* c,
               std::vector<std::vector<float>>* rows) {
  for (auto _ : state) {
    for (auto& row : *rows) {
      benchmark::DoNotOptimize(fann_run(c->ann.get(), row.data()));
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows->size()));
}

// The rows of a batch as one row-major matrix, for EvaluateRows.
struct Matrix {
  Matrix(const std::vector<std::vector<float>>& rows, size_t outputs)
      : rowCount(rows.size()), out(rows.size() * outputs) {
    for (const auto& row : rows) in.insert(in.end(), row.begin(), row.end());
  }
  size_t rowCount;
  std::vector<float> in;
  std::vector<float> out;
};

void RowsOurs(benchmark::State& state, Case* c, Matrix* m) {
  for (auto _ : state) {
    talvo::EvaluateRows(c->net, m->in.data(), m->rowCount, m->out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(m->rowCount));
}

// A loop of Evaluate over the batch's rows on one core.
void LoopOurs(benchmark::State& state, Case* c, const std::vector<std::vector<float>>* rows) {
  const Pinned pinned;
  for (auto _ : state) {
    for (const auto& row : *rows) benchmark::DoNotOptimize(c->net.Evaluate(row));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows->size()));
}

// Console output as usual, plus each benchmark's time per iteration in ns:
// its fastest repetition when there are several.
class TimeRecorder : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool fastest =
          run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
      const std::string name = run.run_name.function_name;
      if (fastest || (run.run_type == Run::RT_Iteration && !fastestSeen.count(name))) {
        // Batches run on several threads: their wall-clock time is what
        // counts. Single-threaded work is measured by the CPU time of its
        // thread, which time taken by other programs does not inflate.
        const bool batch = name.rfind("batch/", 0) == 0;
        const double time = batch ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
        nanoseconds[name] = time * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
      }
      if (fastest) fastestSeen.insert(name);
    }
  }
  std::map<std::string, double> nanoseconds;

private:
  std::set<std::string> fastestSeen;
};

void PrintRow(const TimeRecorder& r, const std::string& what,
              const std::string& ours, const std::string& theirs,
              double weights) {
  const auto a = r.nanoseconds.find(ours), b = r.nanoseconds.find(theirs);
  if (a == r.nanoseconds.end() || b == r.nanoseconds.end()) return;
  std::printf("| %-26s | %12.1f | %12.1f | %9.4f | %9.4f | %6.2fx |\n",
              what.c_str(), a->second, b->second, a->second / weights,
              b->second / weights, b->second / a->second);
}

// weights[i]: the weight count of kShapes[i].
void PrintSummary(const TimeRecorder& r, const std::vector<double>& weights) {
  std::printf("\n| %-26s | %12s | %12s | %9s | %9s | %7s |\n", "benchmark (shape)",
              "talvo ns", "fann ns", "talvo ns/w", "fann ns/w", "speedup");
  std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(28, '-').c_str(),
              std::string(14, '-').c_str(), std::string(14, '-').c_str(),
              std::string(11, '-').c_str(), std::string(11, '-').c_str(),
              std::string(9, '-').c_str());
  const char* kinds[][3] = {{"Evaluate", "evaluate/talvo/", "evaluate/fann/"},
                            {"Construct", "construct/talvo/", "construct/fann/"},
                            {"Batch 10k", "batch/talvo/", "batch/fann/"},
                            {"Rows 10k", "batch/rows/", "batch/fann/"},
                            {"Rows/loop 10k", "batch/rows/", "batch/loop/"}};
  for (const auto& kind : kinds) {
    for (size_t i = 0; i < weights.size(); ++i) {
      const std::string name = ShapeName(kShapes[i]);
      const double rows = kind[0][0] == 'B' || kind[0][0] == 'R' ? kBatchRows : 1;
      PrintRow(r, std::string(kind[0]) + " " + name, kind[1] + name,
               kind[2] + name, weights[i] * rows);
    }
  }
}

// Takes --kernel=NAME (as TALVO_KERNEL=NAME) and --pin_cpu=N out of argv;
// throws std::invalid_argument on a bad kernel name.
void TakeOwnFlags(int& argc, char** argv, KernelIsa& isa) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--kernel=", 0) == 0) {
      isa = talvo::kernels::ParseKernelIsa(arg.c_str() + 9);
    } else if (arg.rfind("--pin_cpu=", 0) == 0) {
      Pinned::cpu = std::atoi(arg.c_str() + 10);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
}

// Adds the fastest repetition to the statistics of every benchmark.
benchmark::internal::Benchmark* WithMin(benchmark::internal::Benchmark* b) {
  return b->ComputeStatistics("min", [](const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
  });
}

}  // namespace

int main(int argc, char** argv) {
  KernelIsa limit = KernelIsa::kAvx512;
  try {
    TakeOwnFlags(argc, argv, limit);
    talvo::kernels::AvailableKernelIsa();
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "evaluate_bench: %s\n", e.what());
    return 2;
  }
  const ScopedKernelIsaLimit isaLimit(limit);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::AddCustomContext("talvo kernel", talvo::kernels::KernelIsaName(ActiveKernelIsa()));

  std::vector<std::unique_ptr<Case>> cases;
  std::vector<double> weights;
  std::vector<std::vector<std::vector<float>>> batches(kBatchShapes);
  std::vector<std::unique_ptr<Matrix>> matrices(kBatchShapes);
  for (int i = 0; i < 4; ++i) {
    const Shape& s = kShapes[i];
    cases.push_back(std::make_unique<Case>(s));
    Case* c = cases.back().get();
    weights.push_back(c->net.CountWeights());
    const std::string name = ShapeName(s);
    std::printf("%s: largest |talvo - fann| output difference %.3g\n",
                name.c_str(), LargestDifference(*c));
    WithMin(benchmark::RegisterBenchmark(("evaluate/talvo/" + name).c_str(), EvaluateOurs, c));
    WithMin(benchmark::RegisterBenchmark(("evaluate/fann/" + name).c_str(), EvaluateFann, c));
    WithMin(benchmark::RegisterBenchmark(("construct/talvo/" + name).c_str(), ConstructOurs, s));
    WithMin(benchmark::RegisterBenchmark(("construct/fann/" + name).c_str(), ConstructFann, s));
    if (i >= kBatchShapes) continue;
    batches[i] = RandomInputs(s, kBatchRows);
    WithMin(benchmark::RegisterBenchmark(("batch/talvo/" + name).c_str(), BatchOurs, c, &batches[i]))
        ->Unit(benchmark::kMicrosecond)->UseRealTime();
    WithMin(benchmark::RegisterBenchmark(("batch/fann/" + name).c_str(), BatchFann, c, &batches[i]))
        ->Unit(benchmark::kMicrosecond)->UseRealTime();
    matrices[i] = std::make_unique<Matrix>(batches[i], static_cast<size_t>(s.outputs));
    WithMin(benchmark::RegisterBenchmark(("batch/rows/" + name).c_str(), RowsOurs, c, matrices[i].get()))
        ->Unit(benchmark::kMicrosecond)->UseRealTime();
    WithMin(benchmark::RegisterBenchmark(("batch/loop/" + name).c_str(), LoopOurs, c, &batches[i]))
        ->Unit(benchmark::kMicrosecond)->UseRealTime();
  }

  TimeRecorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  PrintSummary(recorder, weights);
  benchmark::Shutdown();
  return 0;
}
