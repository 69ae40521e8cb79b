/*
 * Tests that ParseData rejects malformed FANN and CSV text with a FileError naming the file and
 * the line. Each FaultCase holds the text, its format, the counts passed to ParseData, the line
 * the error must report and a fragment the message must contain. One parameterized test runs every
 * case and checks the error's file, line, message and the "file:line: message" shape of what().
 * The suite names each instance after its title.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "talvo/files.h"

namespace {

using talvo::DataFormat;

// One bad input. Where the file's own header gives the counts, inputCount and outputCount are -1,
// meaning the caller expects no particular count. A real count makes the reader check the file
// against it, as in FannOtherInputs.
struct FaultCase {
  const char* title;
  DataFormat format;
  int32_t inputCount;
  int32_t outputCount;
  std::string text;
  int64_t line;
  // Matched with find, not compared whole, so a case may pin down only part of the message, such
  // as "found 4".
  std::string message;
};

// Prints only the title, so a failing case shows its name rather than the raw text and the
// numbers.
std::ostream& operator<<(std::ostream& out, const FaultCase& c) { return out << c.title; }

constexpr DataFormat kFann = DataFormat::kFann;
constexpr DataFormat kCsv = DataFormat::kCsv;

const FaultCase kFaultCases[] = {
    // FANN: the header.
    {"FannEmpty", kFann, -1, -1, "", 1,
     "expected the number of rows in the header \"rows inputs outputs\", found the end of the "
     "file"},
    {"FannShortHeader", kFann, -1, -1, "3 2\n", 2, "expected the number of outputs in the header"},
    {"FannWordInHeader", kFann, -1, -1, "rows 2 1\n", 1,
     "expected the number of rows in the header, a whole number from 0 to 18446744073709551615, "
     "found \"rows\""},
    {"FannNegativeCount", kFann, -1, -1, "1 -2 1\n", 1, "found \"-2\""},
    {"FannFractionalCount", kFann, -1, -1, "1.5 2 1\n", 1, "found \"1.5\""},
    {"FannHugeInputs", kFann, -1, -1, "1 2147483648 1\n", 1,
     "expected the number of inputs in the header, a whole number from 0 to 2147483647"},
    {"FannOtherInputs", kFann, 2, -1, "1 3 1\n1 2 3 4\n", 1, "the file has 3 inputs, expected 2"},
    {"FannOtherOutputs", kFann, -1, 2, "1\n3\n1\n1 2 3 4\n", 3,
     "the file has 1 output, expected 2"},
    {"FannEmptyRows", kFann, -1, -1, "4 0 0\n", 1,
     "rows of no inputs and no outputs cannot hold data"},
    // 10^9 rows of 3 numbers need at least 6 * 10^9 - 1 bytes.
    {"FannPromisesTooMuch", kFann, -1, -1, "1000000000 2 1\n1 2 3\n", 1,
     "the header promises 1000000000 rows of 2 inputs and 1 output, more numbers than the 7 bytes"},
    {"FannPromisesOverflow", kFann, -1, -1, "18446744073709551615 2147483647 2147483647\n1\n", 1,
     "the header promises 18446744073709551615 rows"},
    // FANN: the numbers.
    {"FannTruncated", kFann, -1, -1, "2 2 1\n1 2 3\n4 5\n", 4,
     "expected 6 numbers for 2 rows of 2 inputs and 1 output, found 5"},
    {"FannExtra", kFann, -1, -1, "1 2 1\n1 2\n3\n4\n", 4,
     "unexpected \"4\" after the 1 row the header promises"},
    {"FannWord", kFann, -1, -1, "1 2 1\n1 x\n3\n", 2, "input 2 of row 1 is not a number: \"x\""},
    {"FannCommas", kFann, -1, -1, "1 2 1\n1,2 3\n", 2, "input 1 of row 1 is not a number: \"1,2\""},
    {"FannInfinity", kFann, -1, -1, "2 2 1\n1 2\n3\n4 5\n-inf\n", 5,
     "output 1 of row 2 is not finite: \"-inf\""},
    {"FannNan", kFann, -1, -1, "1 1 1\nnan 1\n", 2, "input 1 of row 1 is not finite: \"nan\""},
    {"FannOutOfRange", kFann, -1, -1, "1 1 1\n1 3.5e38\n", 2,
     "output 1 of row 1 is out of range for a float: \"3.5e38\""},
    {"FannNul", kFann, -1, -1, std::string("1 1 1\n1 \0\n", 10), 2,
     "output 1 of row 1 is not a number: \"\\x00\""},
    // CSV: rows and fields.
    {"CsvFewerFields", kCsv, 2, 1, "1,2,3\n4,5\n", 2,
     "expected 3 fields (2 inputs and 1 output), found 2"},
    {"CsvMoreFields", kCsv, 2, 1, "1,2,3\n4,5,6,7\n", 2,
     "expected 3 fields (2 inputs and 1 output), found 4"},
    {"CsvTrailingComma", kCsv, 2, 1, "1,2,3,\n", 1, "found 4"},
    {"CsvSemicolons", kCsv, 2, 1, "1,2,3\n4;5;6\n", 2,
     "expected 3 fields (2 inputs and 1 output), found 1"},
    {"CsvHeaderFieldCount", kCsv, 2, 1, "x,y\n1,2,3\n", 1,
     "the header has 2 fields, expected 3 (2 inputs and 1 output)"},
    {"CsvMixedFirstRow", kCsv, 2, 1, "1,x,3\n", 1,
     "input 2 is not a number: \"x\" (a header row holds no numbers)"},
    {"CsvSecondHeader", kCsv, 2, 1, "a,b,c\nd,e,f\n", 2, "input 1 is not a number: \"d\""},
    {"CsvEmptyField", kCsv, 2, 1, "1,2,3\n1, ,3\n", 2, "input 2 is empty"},
    {"CsvWordInRow", kCsv, 2, 1, "1,2,3\n4,5,six\n", 2, "output 1 is not a number: \"six\""},
    {"CsvGluedNumbers", kCsv, 2, 1, "1,2,3\n4,5 6,7\n", 2, "input 2 is not a number: \"5 6\""},
    {"CsvNan", kCsv, 2, 1, "1,2,3\n1,2,nan\n", 2, "output 1 is not finite: \"nan\""},
    {"CsvInfinity", kCsv, 1, 1, "1,2\nInfinity,2\n", 2, "input 1 is not finite: \"Infinity\""},
    {"CsvOutOfRange", kCsv, 2, 1, "1,2,3\n1,-1e39,3\n", 2,
     "input 2 is out of range for a float: \"-1e39\""},
    // 0.01e41 is 1e39, and forty zeros after a 1 are 1e40.
    {"CsvOutOfRangeByExponent", kCsv, 1, 1, "0.01e41,1\n", 1,
     "input 1 is out of range for a float: \"0.01e41\""},
    {"CsvOutOfRangeByDigits", kCsv, 1, 1, "1,1" + std::string(40, '0') + "\n", 1,
     "output 1 is out of range for a float"},
    {"CsvCrLfRow", kCsv, 2, 1, "1,2,3\r\n4,5,x\r\n", 2, "output 1 is not a number: \"x\""},
    {"CsvLoneCrRow", kCsv, 2, 1, "1,2,3\r4,5,x\r", 2, "output 1 is not a number: \"x\""},
    // A CSV line takes at most 256 bytes a field, a number 256 bytes.
    {"CsvLineTooLong", kCsv, 2, 1, "1,2,3\n" + std::string(769, '1') + "\n", 2,
     "line too long: at most 768 bytes expected for 3 fields (2 inputs and 1 output)"},
    {"CsvBlankSeparated", kCsv, 2, 1, "1 2 3\n", 1,
     "expected 3 fields (2 inputs and 1 output), found 1: fields are separated by commas"},
    {"FannNumberTooLong", kFann, -1, -1, "1 1 1\n" + std::string(257, '1') + " 1\n", 2,
     "input 1 of row 1 is longer than the 256 bytes a number may take"},
    {"CsvNul", kCsv, 2, 1, std::string("1,2,3\n1,2\0,3\n", 13), 2,
     "input 2 is not a number: \"2\\x00\""},
    {"CsvLineCountsBlankLines", kCsv, 2, 1, "\n\n1,2,3\n\n\n1,2\n", 6, "found 2"},
    {"CsvNoFieldsExpected", kCsv, 0, 0, "1\n", 1,
     "expected 0 fields (0 inputs and 0 outputs), found 1"},
};

// Holds no state. It exists so that TEST_P can take a FaultCase per instance.
class DataFileFault : public testing::TestWithParam<FaultCase> {};

}  // namespace

TEST_P(DataFileFault, IsFileErrorAtItsLine) {
  const FaultCase& c = GetParam();
  // The name depends only on the format, so file() and what() can be checked against a known
  // string. The format itself is still passed explicitly.
  const std::string name = c.format == kCsv ? "train.csv" : "train.data";
  try {
    talvo::ParseData(c.text, name, c.format, c.inputCount, c.outputCount);
    // Runs only when ParseData returns normally. An exception of any other type leaves the test
    // uncaught, and gtest reports it as a failure.
    ADD_FAILURE() << "no error";
  } catch (const talvo::FileError& e) {
    EXPECT_EQ(e.file(), name);
    EXPECT_EQ(e.line(), c.line) << e.what();
    EXPECT_NE(e.message().find(c.message), std::string::npos) << e.what();
    // what() must be exactly the name, the line and the message joined with colons, e.g.
    // "train.data:2: expected the number of outputs in the header".
    EXPECT_EQ(std::string(e.what()), name + ":" + std::to_string(c.line) + ": " + e.message());
  }
}

// gtest needs the titles to be unique and made only of letters, digits and underscores, since they
// become the test names.
INSTANTIATE_TEST_SUITE_P(DataFile, DataFileFault, testing::ValuesIn(kFaultCases),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                           return std::string(info.param.title);
                         });
