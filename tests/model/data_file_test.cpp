/*
 * Tests DataText, which writes a DataSet as FANN or CSV text, and ParseData, which reads it back.
 * They also test DataFormatOf, which picks the format from a path. Data sets are compared by the
 * bit patterns of their floats, so a lost sign on zero or any rounding counts as a difference.
 * Random sets come from a seeded generator and cover both formats. Fixed texts check layout,
 * leniency about whitespace and headers, underflow to zero, empty files and the arguments each
 * writer refuses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "talvo/files.h"

namespace {

using talvo::DataFormat;
using talvo::DataSet;
using talvo::DataText;
using talvo::ParseData;

// Copies the floats' bits into integers. Compared as floats, -0.0f would equal 0.0f. The copy is
// skipped when the vector is empty, where data() may be null.
std::vector<uint32_t> BitsOf(const std::vector<float>& values) {
  std::vector<uint32_t> bits(values.size());
  if (!values.empty()) std::memcpy(bits.data(), values.data(), values.size() * sizeof(float));
  return bits;
}

// All five fields must match, and the arrays must match bit for bit.
void ExpectSameData(const DataSet& expected, const DataSet& actual) {
  EXPECT_EQ(actual.inputCount, expected.inputCount);
  EXPECT_EQ(actual.outputCount, expected.outputCount);
  EXPECT_EQ(actual.rowCount, expected.rowCount);
  EXPECT_EQ(BitsOf(actual.inputs), BitsOf(expected.inputs));
  EXPECT_EQ(BitsOf(actual.outputs), BitsOf(expected.outputs));
}

// Works out rowCount from the array lengths. For example, MakeData(2, 1, {0.5, -1, 3, 0.25}, {1,
// 0}) gives 4 / 2 = 2 rows. With in zero it divides by out instead, so out must then be positive.
DataSet MakeData(int32_t in, int32_t out, std::vector<float> inputs, std::vector<float> outputs) {
  DataSet data;
  data.inputCount = in;
  data.outputCount = out;
  data.rowCount =
      in > 0 ? inputs.size() / static_cast<size_t>(in) : outputs.size() / static_cast<size_t>(out);
  data.inputs = std::move(inputs);
  data.outputs = std::move(outputs);
  return data;
}

// A random data set of finite floats of every kind (random bit patterns
// and the edges of float).
DataSet RandomData(std::mt19937& rng) {
  // Zeros of both signs, the smallest subnormal and its negative, the smallest normal float, the
  // largest finite float and -1.
  static const float kEdges[] = {
      0.0f, -0.0f, 0x1p-149f, -0x1p-149f, 0x1p-126f, std::numeric_limits<float>::max(), -1.0f};
  DataSet data;
  data.inputCount = static_cast<int32_t>(rng() % 5);
  // Inputs range from 0 to 4 and outputs from 0 to 3, but outputs are at least 1 when there are no
  // inputs. DataText refuses rows that have neither.
  data.outputCount = static_cast<int32_t>(rng() % 4) + (data.inputCount == 0 ? 1 : 0);
  data.rowCount = rng() % 20;
  auto value = [&] {
    // One draw in eight is an edge value. The rest are random bit patterns, redrawn until finite,
    // since NaN and infinity cannot be written.
    if (rng() % 8 == 0) return kEdges[rng() % std::size(kEdges)];
    for (;;) {
      const uint32_t bits = static_cast<uint32_t>(rng());
      float v;
      std::memcpy(&v, &bits, sizeof v);
      if (std::isfinite(v)) return v;
    }
  };
  // Row-major: rowCount times inputCount values, then the outputs the same way.
  for (size_t i = 0; i < data.rowCount * static_cast<size_t>(data.inputCount); ++i) {
    data.inputs.push_back(value());
  }
  for (size_t i = 0; i < data.rowCount * static_cast<size_t>(data.outputCount); ++i) {
    data.outputs.push_back(value());
  }
  return data;
}

}  // namespace

TEST(DataFile, RandomDataRoundTripsBitForBitInBothFormats) {
  // The fixed seed makes every run test the same 300 data sets.
  std::mt19937 rng(7);
  for (int i = 0; i < 300; ++i) {
    const DataSet data = RandomData(rng);
    SCOPED_TRACE(testing::Message()
                 << data.rowCount << " rows of " << data.inputCount << " + " << data.outputCount);
    const std::string fann = DataText(data, DataFormat::kFann);
    // FANN is read twice: once with -1 counts so the header decides, and once with the true counts
    // so the header is checked against them.
    ExpectSameData(data, ParseData(fann, "d.data", DataFormat::kFann, -1, -1));
    ExpectSameData(data,
                   ParseData(fann, "d.data", DataFormat::kFann, data.inputCount, data.outputCount));
    const std::string csv = DataText(data, DataFormat::kCsv);
    const DataSet back =
        ParseData(csv, "d.csv", DataFormat::kCsv, data.inputCount, data.outputCount);
    ExpectSameData(data, back);
    // Writing the parsed CSV again gives the same text, so the written form is stable under a
    // round trip.
    EXPECT_EQ(DataText(back, DataFormat::kCsv), csv);
  }
}

// The header is "rows inputs outputs". Then each row takes two lines: its inputs, then its
// outputs. Numbers are written in their shortest form, so -1.0f appears as "-1".
TEST(DataFile, FannTextIsHeaderThenInputAndOutputLines) {
  const DataSet data = MakeData(2, 1, {0.5f, -1.0f, 3.0f, 0.25f}, {1.0f, 0.0f});
  EXPECT_EQ(DataText(data, DataFormat::kFann), "2 2 1\n0.5 -1\n1\n3 0.25\n0\n");
}

// No header. Each line holds a row's inputs and then its outputs, and the sign of -0 is kept.
TEST(DataFile, CsvTextIsOneRowALine) {
  const DataSet data = MakeData(2, 1, {0.5f, -1.0f, 3.0f, 0.25f}, {1.0f, -0.0f});
  EXPECT_EQ(DataText(data, DataFormat::kCsv), "0.5,-1,1\n3,0.25,-0\n");
}

TEST(DataFile, FannNumbersMaySitAnywhereBetweenWhiteSpace) {
  // Two rows of 2 inputs and 1 output: (1, 2 -> 3) and (4, 5 -> 6), split
  // across lines, tabs, CR LF, no line feed at the end.
  const char text[] = "2\r\n2 1 1\n2\t3\r\n\r\n  4\n\n5 +6";
  // The header is simply the first three numbers, wherever they fall. The last value, "+6", shows
  // that a leading plus sign is accepted.
  ExpectSameData(MakeData(2, 1, {1, 2, 4, 5}, {3, 6}),
                 ParseData(text, "d.data", DataFormat::kFann, -1, -1));
}

// "x, y , out" is taken as a header because it holds words. Blank and whitespace-only lines are
// skipped, spaces around fields are trimmed, and -6e-1 reads as -0.6f.
TEST(DataFile, CsvTakesHeaderBlankLinesSpacesAndCrLf) {
  const char text[] = "x, y , out\r\n\r\n 1 , 2,3\n\n  \t\n4,5.5,-6e-1";
  ExpectSameData(MakeData(2, 1, {1, 2, 4, 5.5f}, {3, -0.6f}),
                 ParseData(text, "d.csv", DataFormat::kCsv, 2, 1));
}

// A first row that holds only numbers is data, so both lines become rows.
TEST(DataFile, CsvRowOfOnlyNumbersIsNoHeader) {
  ExpectSameData(MakeData(1, 1, {1, 3}, {2, 4}),
                 ParseData("1,2\n3,4\n", "d.csv", DataFormat::kCsv, 1, 1));
}

TEST(DataFile, ValuesBelowTheSmallestFloatReadAsSignedZero) {
  // Half the smallest subnormal, 0x1p-150, is 7.0e-46: values below it round
  // to a zero, 8e-46 above it to 0x1p-149. 0.001e-45 is 1e-48; the long
  // fraction is 1e-61.
  const std::string text = "1e-50,-1e-50,8e-46,-1e-400,-0.001e-45,0." + std::string(60, '0') + "1";
  // Six inputs and no outputs. Only 8e-46 rounds up to the smallest subnormal, and each negative
  // value keeps its sign as -0.
  ExpectSameData(MakeData(6, 0, {0.0f, -0.0f, 0x1p-149f, -0.0f, -0.0f, 0.0f}, {}),
                 ParseData(text, "d.csv", DataFormat::kCsv, 6, 0));
}

TEST(DataFile, EmptyFilesHoldNoRows) {
  // An empty file, a header-only file (4 fields, matching 3 + 1) and a FANN header promising 0
  // rows all give zero rows.
  ExpectSameData(MakeData(3, 1, {}, {}), ParseData("", "d.csv", DataFormat::kCsv, 3, 1));
  ExpectSameData(MakeData(3, 1, {}, {}), ParseData("x,y,z,w\n\n", "d.csv", DataFormat::kCsv, 3, 1));
  ExpectSameData(MakeData(3, 1, {}, {}), ParseData("0 3 1\n", "d.data", DataFormat::kFann, -1, -1));
}

// A CSV file has no header counts to fall back on, so -1 is refused with invalid_argument rather
// than a FileError.
TEST(DataFile, CsvNeedsTheCallersCounts) {
  EXPECT_THROW(ParseData("1,2\n", "d.csv", DataFormat::kCsv, -1, 1), std::invalid_argument);
  EXPECT_THROW(ParseData("1,2\n", "d.csv", DataFormat::kCsv, 1, -1), std::invalid_argument);
}

// DataText refuses with invalid_argument what no file could hold. Positions are 1-based: the NaN
// at outputs[1] is "output 1 of row 2".
TEST(DataFile, TextRefusesWhatNoFileCanHold) {
  struct Case {
    DataSet data;
    const char* what;
  };
  const Case cases[] = {
      {MakeData(2, 1, {1, 2, 3, 4}, {5, std::numeric_limits<float>::quiet_NaN()}),
       "output 1 of row 2 is not finite"},
      {MakeData(2, 1, {1, -std::numeric_limits<float>::infinity(), 3, 4}, {5, 6}),
       "input 2 of row 1 is not finite"},
      {MakeData(2, 1, {1, 2, 3}, {5, 6}), "the arrays do not hold the rows"},
      {[] {
         DataSet d = MakeData(1, 0, {1, 2}, {});
         // Three rows claimed while the array holds two.
         d.rowCount = 3;
         return d;
       }(),
       "the arrays do not hold the rows"},
      {[] {
         DataSet d;
         d.inputCount = -1;
         return d;
       }(),
       "must not be negative"},
      {[] {
         DataSet d;
         // Two rows with zero inputs and zero outputs.
         d.rowCount = 2;
         return d;
       }(),
       "rows of no inputs and no outputs"},
  };
  for (const Case& c : cases) {
    // Each bad set must be refused by both writers.
    for (DataFormat format : {DataFormat::kFann, DataFormat::kCsv}) {
      SCOPED_TRACE(c.what);
      try {
        DataText(c.data, format);
        ADD_FAILURE() << "no exception";
      } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
      }
    }
  }
}

// Only a path whose last component ends in ".csv", in any letter case, counts as CSV. Everything
// else is FANN, including the empty path and "dir.csv/train".
TEST(DataFile, FormatOfAFileIsCsvOnlyForCsvNames) {
  struct Case {
    const char* path;
    DataFormat format;
  };
  const Case cases[] = {
      {"train.csv", DataFormat::kCsv},   {"dir/TRAIN.CSV", DataFormat::kCsv},
      {"a.Csv", DataFormat::kCsv},       {".csv", DataFormat::kCsv},
      {"train.data", DataFormat::kFann}, {"train.csv.bak", DataFormat::kFann},
      {"csv", DataFormat::kFann},        {"dir.csv/train", DataFormat::kFann},
      {"traincsv", DataFormat::kFann},   {"", DataFormat::kFann},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(talvo::DataFormatOf(c.path), c.format) << c.path;
  }
}
