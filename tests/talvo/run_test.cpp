// talvo run: a line of outputs per row of inputs, from CSV or FANN data in a
// file or on standard input, each number reading back to the float that
// the network's own Evaluate gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "talvo/feed_forward_net.h"
#include "talvo/files.h"
#include "talvo/network_files.h"
#include "talvo_process.h"
#include "temp_dir.h"
#include "test_data.h"

namespace {

// Where the rows come from.
enum class Source { kCsvFile, kFannFile, kStandardInputCsv, kStandardInputFann, kDashCsv };

const char* Name(Source s) {
  switch (s) {
    case Source::kCsvFile: return "CsvFile";
    case Source::kFannFile: return "FannFile";
    case Source::kStandardInputCsv: return "StandardInputCsv";
    case Source::kStandardInputFann: return "StandardInputFann";
    case Source::kDashCsv: return "DashCsv";
  }
  return "?";
}

// The most digits before an exponent in any field of `line`.
std::size_t MostDigits(const std::string& line) {
  std::size_t most = 0, digits = 0;
  bool inExponent = false;
  for (char c : line + ",") {
    if (c == ',') {
      most = std::max(most, digits);
      digits = 0;
      inExponent = false;
    } else if (c == 'e' || c == 'E') {
      inExponent = true;
    } else if (c >= '0' && c <= '9' && !inExponent) {
      ++digits;
    }
  }
  return most;
}

void PrintTo(Source s, std::ostream* os) { *os << Name(s); }

class RunSources : public testing::TestWithParam<Source> {};

// 300 random rows through a network of 3 inputs and 2 outputs; each line
// must hold the bits of Evaluate for its row, in at most 9 significant
// digits (the most a float's shortest form needs; a fixed-precision
// printer would write more).
TEST_P(RunSources, PrintsEachRowsOutputsAsFloatsThatReadBackExactly) {
  TempDir dir;
  NewNetwork(dir / "net", 3, 2, 2, 5);
  const talvo::Network net = talvo::NetworkFromFile(dir / "net").net;
  const talvo::DataSet data = RandomData(3, 2, 300, 11);

  TalvoRun run;
  run.args = {"run", dir / "net"};
  switch (GetParam()) {
    case Source::kCsvFile:
      WriteFile(dir / "rows.csv", InputsCsv(data));
      run.args.push_back(dir / "rows.csv");
      break;
    case Source::kFannFile:  // its desired outputs are there and ignored
      WriteFile(dir / "rows.data", talvo::DataText(data, talvo::DataFormat::kFann));
      run.args.push_back(dir / "rows.data");
      break;
    case Source::kStandardInputCsv: run.input = InputsCsv(data); break;
    case Source::kStandardInputFann:
      run.input = talvo::DataText(data, talvo::DataFormat::kFann);
      break;
    case Source::kDashCsv:
      run.input = "x1,x2,x3\n" + InputsCsv(data);  // with a header row
      run.args.push_back("-");
      break;
  }
  const TalvoOutcome outcome = RunTalvo(run);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");

  const std::vector<std::string> lines = Lines(outcome.out);
  ASSERT_EQ(lines.size(), data.rowCount);
  for (std::size_t r = 0; r < data.rowCount; ++r) {
    const std::vector<float> want =
        net.Evaluate(std::vector<float>(data.InputsOf(r), data.InputsOf(r) + 3));
    const std::vector<float> got = ParseOutputLine(lines[r]);
    ASSERT_EQ(got.size(), want.size()) << "row " << r << ": " << lines[r];
    for (std::size_t j = 0; j < want.size(); ++j) {
      EXPECT_EQ(std::memcmp(&got[j], &want[j], sizeof(float)), 0)
          << "row " << r << " output " << j << ": printed " << lines[r] << ", Evaluate gives "
          << want[j];
    }
    EXPECT_LE(MostDigits(lines[r]), 10u) << lines[r];  // 9 significant, and "0." before them
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, RunSources,
                         testing::Values(Source::kCsvFile, Source::kFannFile,
                                         Source::kStandardInputCsv, Source::kStandardInputFann,
                                         Source::kDashCsv),
                         [](const testing::TestParamInfo<Source>& i) { return Name(i.param); });

// No rows, no lines: an empty CSV file and empty standard input.
TEST(Run, PrintsNothingForNoRows) {
  TempDir dir;
  NewNetwork(dir / "net", 2, 2, 2, 3);
  WriteFile(dir / "none.csv", "");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"run", dir / "net", dir / "none.csv"},
        std::vector<std::string>{"run", dir / "net"}}) {
    const TalvoOutcome outcome = RunTalvo(args);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
  }
}

}  // namespace
