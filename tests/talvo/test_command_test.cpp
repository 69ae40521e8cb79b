// talvo test: the mean squared error of a network over a data file, printed
// as the shortest text of the double.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "talvo/feed_forward_net.h"
#include "talvo/files.h"
#include "talvo/network.h"
#include "talvo/training.h"
#include "talvo_process.h"
#include "temp_dir.h"
#include "test_data.h"

namespace {

// The mean squared error as training.h defines it, worked out here from
// the outputs of the network's arithmetic (talvo::Network's Evaluate, which
// training's forward pass is): e = d - y in float, e^2 = double(e) *
// double(e), summed in
// double over chunks of kTrainingChunkRows rows: each row's squares from
// zero, its outputs in order, each chunk's rows from zero in order, the
// chunks' sums added in order; then divided by rows times outputs.
double DefinedMeanSquaredError(const FeedForwardNet& net, const talvo::DataSet& data) {
  const talvo::Network layered(net);
  double total = 0;
  for (std::size_t first = 0; first < data.rowCount; first += talvo::kTrainingChunkRows) {
    double chunk = 0;
    const std::size_t end =
        std::min<std::size_t>(first + talvo::kTrainingChunkRows, data.rowCount);
    for (std::size_t r = first; r < end; ++r) {
      const std::vector<float> y = layered.Evaluate(
          std::vector<float>(data.InputsOf(r), data.InputsOf(r) + data.inputCount));
      double row = 0;
      for (int32_t j = 0; j < data.outputCount; ++j) {
        const float e = data.OutputsOf(r)[j] - y[static_cast<std::size_t>(j)];
        row += static_cast<double>(e) * static_cast<double>(e);
      }
      chunk += row;
    }
    total += chunk;
  }
  return total / (static_cast<double>(data.rowCount) * data.outputCount);
}

struct Case {
  const char* name;
  int32_t inputs, outputs;
  std::size_t rows;
  const char* file;  // its name says its format
  bool header;       // a CSV header row before the rows
};

// Names a case in test listings.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TestCases : public testing::TestWithParam<Case> {};

TEST_P(TestCases, PrintsTheMeanSquaredErrorExactly) {
  const Case& c = GetParam();
  TempDir dir;
  NewNetwork(dir / "net", c.inputs, c.outputs, 1, 4);
  const FeedForwardNet net = talvo::LoadNetwork(dir / "net");
  const talvo::DataSet data = RandomData(c.inputs, c.outputs, c.rows, 5);
  const std::string path = dir / c.file;
  const talvo::DataFormat format = talvo::DataFormatOf(path);
  WriteFile(path, std::string(c.header ? "a,b,c,d,e,f\n" : "") + talvo::DataText(data, format));

  const TalvoOutcome outcome = RunTalvo({"test", dir / "net", path});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  ASSERT_FALSE(outcome.out.empty());
  ASSERT_EQ(outcome.out.back(), '\n');
  double printed = 0;
  const char* end = outcome.out.data() + outcome.out.size() - 1;
  ASSERT_EQ(std::from_chars(outcome.out.data(), end, printed).ptr, end) << outcome.out;
  const double want = DefinedMeanSquaredError(net, data);
  EXPECT_EQ(std::memcmp(&printed, &want, sizeof want), 0)
      << "printed " << outcome.out << "the definition gives " << want;
}

// 150 rows span three chunks, the last one short.
INSTANTIATE_TEST_SUITE_P(Files, TestCases,
                         testing::Values(Case{"Fann", 2, 1, 4, "rows.data", false},
                                         Case{"CsvWithHeader", 3, 3, 150, "rows.csv", true},
                                         Case{"Csv", 4, 2, 64, "ROWS.CSV", false}),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(Test, PrintsNanForNoRows) {
  TempDir dir;
  NewNetwork(dir / "net", 2, 1, 1, 2);
  WriteFile(dir / "none.data", "0 2 1\n");
  const TalvoOutcome outcome = RunTalvo({"test", dir / "net", dir / "none.data"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "nan\n");
}

}  // namespace
