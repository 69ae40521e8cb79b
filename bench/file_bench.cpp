// Reading and writing the model's files: rows a second of ParseData on a
// million rows of two numbers ("x,y" in CSV, FANN's format alike), the
// whole of a `run` over them (read the rows, evaluate the default network
// on each, write its two outputs a row as CSV), and weights a second of
// network files. Values are uniform in -1 .. 1, each written as the
// shortest decimal that reads back to it (about 11 bytes: "-0.83147097"),
// or, for the "short" cases, a quarter step written in at most 5 bytes
// ("-0.75").
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "talvo/files.h"

namespace {

using talvo::DataFormat;
using talvo::DataSet;

constexpr size_t kRows = 1000000;

DataSet Points(bool shortValues) {
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::uniform_int_distribution<int> quarter(-4, 4);
  DataSet data;
  data.inputCount = 2;
  data.outputCount = 0;
  data.rowCount = kRows;
  data.inputs.resize(2 * kRows);
  for (float& v : data.inputs) v = shortValues ? quarter(rng) / 4.0f : uniform(rng);
  return data;
}

const std::string& PointsText(DataFormat format, bool shortValues) {
  static const std::string texts[2][2] = {
      {talvo::DataText(Points(false), DataFormat::kFann),
       talvo::DataText(Points(true), DataFormat::kFann)},
      {talvo::DataText(Points(false), DataFormat::kCsv),
       talvo::DataText(Points(true), DataFormat::kCsv)}};
  return texts[format == DataFormat::kCsv][shortValues];
}

void ParseRows(benchmark::State& state, DataFormat format, bool shortValues) {
  const std::string& text = PointsText(format, shortValues);
  const int32_t outputs = format == DataFormat::kCsv ? 0 : -1;
  for (auto _ : state) {
    DataSet data = talvo::ParseData(text, "points", format, 2, outputs);
    benchmark::DoNotOptimize(data.inputs.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ParseCsv(benchmark::State& state) { ParseRows(state, DataFormat::kCsv, false); }
void BM_ParseCsvShort(benchmark::State& state) { ParseRows(state, DataFormat::kCsv, true); }
void BM_ParseFann(benchmark::State& state) { ParseRows(state, DataFormat::kFann, false); }

// Read, evaluate each row with the default network, write the outputs.
void BM_RunCsv(benchmark::State& state) {
  const std::string& text = PointsText(DataFormat::kCsv, false);
  const FeedForwardNet net;
  for (auto _ : state) {
    const DataSet rows = talvo::ParseData(text, "points", DataFormat::kCsv, 2, 0);
    DataSet results;
    results.inputCount = 0;
    results.outputCount = net.outputCount;
    results.rowCount = rows.rowCount;
    results.outputs.reserve(rows.rowCount * static_cast<size_t>(net.outputCount));
    std::vector<float> input(2);
    for (size_t r = 0; r < rows.rowCount; ++r) {
      input.assign(rows.InputsOf(r), rows.InputsOf(r) + 2);
      const std::vector<float> out = net.Evaluate(input);
      results.outputs.insert(results.outputs.end(), out.begin(), out.end());
    }
    const std::string printed = talvo::DataText(results, DataFormat::kCsv);
    benchmark::DoNotOptimize(printed.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows));
}

void BM_WriteCsv(benchmark::State& state) {
  const DataSet data = Points(false);
  for (auto _ : state) {
    const std::string text = talvo::DataText(data, DataFormat::kCsv);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows));
}

// A network of 64 inputs, 10 outputs and two hidden layers of 256:
// 85,002 weights.
void BM_ParseNetwork(benchmark::State& state) {
  const FeedForwardNet net(64, 10, 2, 256);
  const std::string text = talvo::NetworkText(net);
  for (auto _ : state) {
    FeedForwardNet back = talvo::ParseNetwork(text, "bench.net");
    benchmark::DoNotOptimize(back.layers.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * net.CountWeights());
}

void BM_NetworkText(benchmark::State& state) {
  const FeedForwardNet net(64, 10, 2, 256);
  for (auto _ : state) {
    const std::string text = talvo::NetworkText(net);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * net.CountWeights());
}

BENCHMARK(BM_ParseCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseCsvShort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseFann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseNetwork)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NetworkText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
