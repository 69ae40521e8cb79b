#include "talvo/reachable_outputs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <optional>
#include <string>

#include "talvo/files.h"
#include "talvo/network.h"
#include "temp_dir.h"

namespace {

using talvo::DataSet;
using talvo::UnreachableOutputWarning;

const std::string kTail =
    ", outside 0 to 1, where the network's outputs lie: training cannot "
    "bring the error to 0";

// A data file, its counts (CSV needs them; -1 takes a FANN file's), and the
// warning after the file's path, "" for none. The lines were counted by hand
// in the texts, each line end (LF, CR LF) ending one line.
struct WarningCase {
  const char* what;
  const char* name;
  const char* text;
  int32_t inputs;
  int32_t outputs;
  std::string warning;
};

const WarningCase kCases[] = {
    {"FANN's own symmetric xor, outputs on lines of their own", "xor.data",
     "4 2 1\n-1 -1\n-1\n-1 1\n1\n1 -1\n1\n1 1\n-1\n", -1, -1,
     ":3: warning: output 1 of row 1 is -1" + kTail},
    {"a reachable first row, every number on one line", "one.data", "2 1 1 0.5 0.5 0.25 1.5\n", -1,
     -1, ":1: warning: output 1 of row 2 is 1.5" + kTail},
    {"CR LF and a blank line after the header", "crlf.data", "2 1 1\r\n\r\n0 0\r\n0.5\r\n2\r\n", -1,
     -1, ":5: warning: output 1 of row 2 is 2" + kTail},
    {"the second of two outputs", "two.data", "1 1 2\n0\n0.5 -0.25\n", -1, -1,
     ":3: warning: output 2 of row 1 is -0.25" + kTail},
    {"CSV with a header and blank lines", "rows.csv", "x,y\n\n0.5,0\n  \n0.25,-0.5\n", 1, 1,
     ":5: warning: output 1 of row 2 is -0.5" + kTail},
    {"CSV without a header, CR LF, no last line end", "rows.csv", "0,0\r\n1,1\r\n1, 1.25 ", 1, 1,
     ":3: warning: output 1 of row 3 is 1.25" + kTail},
    {"CSV, a header with a byte-order mark", "bom.csv", "\xEF\xBB\xBFx,y\n0,2\n", 1, 1,
     ":2: warning: output 1 of row 1 is 2" + kTail},
    {"the float just above 1", "above.csv", "0,1\n0,1.0000001\n", 1, 1,
     ":2: warning: output 1 of row 2 is 1.0000001" + kTail},
    {"the row order comes first: row 1's output 2 before row 2's output 1", "order.csv",
     "0,0,3\n0,-1,0\n", 1, 2, ":1: warning: output 2 of row 1 is 3" + kTail},
    {"0, -0 and 1 can be reached", "edges.csv", "0,0\n0,-0\n0,1\n", 1, 1, ""},
    {"inputs outside 0 to 1 are no fault", "inputs.data", "1 2 1\n-5 7\n0.5\n", -1, -1, ""},
};

// The warnings are for networks whose every output lies from 0 to 1: those
// of an unscaled output layer whose activation's range is [0, 1]. The
// relus reach above 1 and the others below 0; output scaling moves any.
TEST(OutputsFromZeroToOne, HoldsForTheActivationsOfThatRangeUnscaled) {
  using talvo::Activation;
  for (const talvo::ActivationInfo& a : talvo::Activations()) {
    const bool zeroToOne = a.activation == Activation::kLogistic ||
                           a.activation == Activation::kLinearPiece ||
                           a.activation == Activation::kSoftmax ||
                           a.activation == Activation::kStepwise;
    talvo::Network net(2, {{3, Activation::kTanh, 1.0f}, {2, a.activation, 1.0f}});
    EXPECT_EQ(talvo::OutputsFromZeroToOne(net), zeroToOne) << a.name;
    talvo::Scaling scaling;
    scaling.outputScale = {2.0f, 2.0f};
    scaling.outputOffset = {-1.0f, -1.0f};
    net.SetScaling(scaling);
    EXPECT_FALSE(talvo::OutputsFromZeroToOne(net)) << a.name << ", scaled";
  }
}

TEST(UnreachableOutputWarning, NamesTheFileAndTheLineOfTheFirst) {
  for (const WarningCase& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write(c.name, c.text);
    const std::string path = dir.Path(c.name);
    const DataSet data = talvo::LoadData(path, c.inputs, c.outputs);
    const std::optional<std::string> warning = UnreachableOutputWarning(data, path);
    if (c.warning.empty()) {
      EXPECT_FALSE(warning.has_value()) << *warning;
    } else {
      EXPECT_EQ(warning.value_or("(none)"), path + c.warning);
    }
  }
}

// The file is read in pieces of 64 KiB: a CR LF and a value across the
// first boundary (at byte 65536) still count as one line end and one value.
TEST(UnreachableOutputWarning, ReadsAcrossThePiecesOfTheFile) {
  constexpr std::size_t kPiece = 65536;
  TempDir dir;
  // CSV: a header padded so that the CR of row 9361's CR LF is byte 65535;
  // each row "0,0.5\r\n" is 7 bytes, its CR at byte 5 of it.
  const std::size_t header = kPiece - 1 - 5 - 7 * 9360;
  std::string csv = std::string(header - 4, 'x') + ",y\r\n";
  for (int row = 0; row < 12000; ++row) csv += "0,0.5\r\n";
  ASSERT_EQ(csv.substr(kPiece - 1, 2), "\r\n");
  csv += "0,2\r\n";
  dir.Write("wide.csv", csv);
  const std::string csvPath = dir.Path("wide.csv");
  EXPECT_EQ(UnreachableOutputWarning(talvo::LoadData(csvPath, 1, 1), csvPath),
            csvPath + ":12002: warning: output 1 of row 12001 is 2" + kTail);

  // FANN: rows "0 0.5\n" of a line each, then spaces up to the last row's
  // output, which begins 2 bytes before the boundary.
  const int rows = 10000;
  std::string fann = std::to_string(rows + 1) + " 1 1\n";
  for (int row = 0; row < rows; ++row) fann += "0 0.5\n";
  ASSERT_LT(fann.size(), kPiece - 4);
  fann += std::string(kPiece - 4 - fann.size(), ' ') + "0 1.2500\n";
  ASSERT_EQ(fann.substr(kPiece - 2, 3), "1.2");
  dir.Write("wide.data", fann);
  const std::string fannPath = dir.Path("wide.data");
  EXPECT_EQ(UnreachableOutputWarning(talvo::LoadData(fannPath, -1, -1), fannPath),
            fannPath + ":" + std::to_string(rows + 2) + ": warning: output 1 of row " +
                std::to_string(rows + 1) + " is 1.25" + kTail);
}

DataSet OneOutputRows(std::vector<float> outputs) {
  DataSet data;
  data.inputCount = 1;
  data.outputCount = 1;
  data.rowCount = outputs.size();
  data.inputs.assign(outputs.size(), 0.0f);
  data.outputs = std::move(outputs);
  return data;
}

// Where the file cannot be read again, or no longer holds the value, the
// warning names the file alone.
TEST(UnreachableOutputWarning, NamesTheFileAloneWhereTheLineCannotBeFound) {
  TempDir dir;
  const DataSet data = OneOutputRows({0.5f, -1.0f});
  const std::string rest = ": warning: output 1 of row 2 is -1" + kTail;

  EXPECT_EQ(talvo::StandardInputUnreachableOutputWarning(data), "standard input" + rest);

  // A FIFO no one writes to: opening it must neither wait nor read.
  const std::string fifo = dir.Path("rows.data");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(UnreachableOutputWarning(data, fifo), fifo + rest);

  const std::string changed = dir.Path("changed.csv");
  dir.Write("changed.csv", "0,0.5\n0,-2\n");
  EXPECT_EQ(UnreachableOutputWarning(data, changed), changed + rest);

  const std::string shorter = dir.Path("short.csv");
  dir.Write("short.csv", "0,-1\n");
  EXPECT_EQ(UnreachableOutputWarning(data, shorter), shorter + rest);

  EXPECT_EQ(UnreachableOutputWarning(data, dir.Path("gone.csv")), dir.Path("gone.csv") + rest);
}

TEST(FirstUnreachableOutput, TakesNaNAndInfinitiesAsUnreachable) {
  const float kNaN = std::nanf("");
  const float kInf = INFINITY;
  for (const float bad : {kNaN, kInf, -kInf, -1e-45f}) {
    const std::optional<talvo::UnreachableOutput> first =
        talvo::FirstUnreachableOutput(OneOutputRows({1.0f, 0.0f, bad, -3.0f}));
    ASSERT_TRUE(first.has_value()) << bad;
    EXPECT_EQ(first->row, 2u);
    EXPECT_EQ(first->output, 0u);
    EXPECT_TRUE(std::isnan(bad) ? std::isnan(first->value) : first->value == bad);
  }
  EXPECT_FALSE(talvo::FirstUnreachableOutput(OneOutputRows({})).has_value());
}

}  // namespace
