#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "scripted_draws.h"
#include "text_lines.h"
#include "talvo/files.h"

namespace {

// FNV-1a 64 of `body`, each CR LF counted as LF, as 16 hex digits: the
// checksum the file format asks for, written out here from FNV-1a's
// definition so that each malformed file below differs from a valid one
// only in its fault. network_file_test.cpp checks a checksum derived
// outside this code.
std::string Checksum(const std::string& body) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') continue;
    hash = (hash ^ static_cast<unsigned char>(body[i])) * 0x100000001b3u;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

std::string Sealed(const std::string& body) { return body + "checksum " + Checksum(body) + "\n"; }

// The lines of a valid file of a network of 2 inputs, 1 output and one
// hidden layer of 2 (lines 1 to 10; the checksum is line 11), with line
// `line` replaced by `text` ("" removes the line). Its weights are written
// longer than they need, so that the file is larger than the least its
// sizes call for (59 bytes after line 5) even with a line less, and faults
// past line 5 are not caught by the size check.
std::string Body(int line = 0, const std::string& text = "") {
  std::vector<std::string> lines = {"talvo-network 1",
                                    "inputs 2",
                                    "outputs 1",
                                    "hidden-layers 1",
                                    "hidden-width 2",
                                    "layer 0",
                                    "0.515625 -0.2578125 1.0078125",
                                    "-0 1e-45 2.001953125",
                                    "layer 1",
                                    "0.100000001 -2.50000000 3.25000000"};
  return JoinedLines(lines, line, text);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

struct FaultCase {
  const char* title;
  std::string text;
  int64_t line;
  std::string message;
};

std::vector<FaultCase> FaultCases() {
  const std::string huge = "inputs 1000\noutputs 1000\nhidden-layers 1\nhidden-width 1000\n";
  return {
      // Format line.
      {"Empty", "", 1, "not a talvo network file: expected \"talvo-network 1\" on the first line"},
      {"OtherFormatName", Sealed(Body(1, "talvo-netwerk 1")), 1, "not a talvo network file"},
      {"OtherVersion", Sealed(Body(1, "talvo-network 3")), 1,
       "unsupported version 3, expected \"talvo-network 1\""},
      {"NoVersion", Sealed(Body(1, "talvo-network")), 1,
       "expected \"talvo-network 1\", found \"talvo-network\""},
      {"ExtraWordAfterVersion", Sealed(Body(1, "talvo-network 1 extra")), 1,
       "expected \"talvo-network 1\", found"},
      {"LongFirstLine", Sealed(Body(1, "talvo-network 1" + std::string(60, ' '))), 1,
       "line too long: at most 64 bytes expected for \"talvo-network 1\""},
      // Sizes.
      {"SizeName", Sealed(Body(2, "input 2")), 2,
       "expected \"inputs\" and a count, found \"input 2\""},
      {"SizeMissing", Sealed(Body(2, "inputs")), 2,
       "expected \"inputs\" and a count, found \"inputs\""},
      {"NegativeSize", Sealed(Body(2, "inputs -1")), 2,
       "inputs must be a whole number from 0 to 2147483647, found \"-1\""},
      {"SizeAboveInt32", Sealed(Body(3, "outputs 2147483648")), 3,
       "outputs must be a whole number from 0 to 2147483647"},
      {"FractionalSize", Sealed(Body(5, "hidden-width 2.0")), 5,
       "hidden-width must be a whole number"},
      {"TooManyHiddenLayers", Sealed(Body(4, "hidden-layers 2147483647")), 4,
       "hidden-layers must be at most 2147483646"},
      // 2^31 - 1 inputs feeding one output: 2^31 weights, one too many.
      {"TooManyWeights",
       Sealed("talvo-network 1\ninputs 2147483647\noutputs 1\nhidden-layers 0\nhidden-width 0\n"),
       5, "the sizes make more weights than the 2147483647 a network can hold"},
      // 1000 * 1001 + 1000 * 1001 = 2002000 weights need 4 MB; the file is tiny.
      {"MoreWeightsThanBytes", Sealed("talvo-network 1\n" + huge + "layer 0\n"), 5,
       "the sizes call for 2002000 weights in 2 layers, more than the"},
      // 2^31 - 2 empty hidden layers need 8 bytes each.
      {"MoreLayersThanBytes",
       Sealed("talvo-network 1\ninputs 0\noutputs 0\nhidden-layers 2147483646\nhidden-width 0\n"),
       5, "the sizes call for 0 weights in 2147483647 layers"},
      // Layer lines.
      {"OtherLayerNumber", Sealed(Body(9, "layer 2")), 9,
       "expected \"layer 1\", found \"layer 2\""},
      {"MissingLayerLine", Sealed(Body(6, "")), 6,
       "expected \"layer 0\", found \"0.515625 -0.2578125 1.0078125\""},
      {"ExtraNeuronLine", Sealed(Body(9, "0.7 0.8 0.9\nlayer 1")), 9,
       "expected \"layer 1\", found \"0.7 0.8 0.9\""},
      // Weights: missing, extra, bad, non-finite, out of range.
      {"MissingWeight", Sealed(Body(8, "-0 1e-45")), 8,
       "expected 3 weights for neuron 1 of layer 0, found 2"},
      {"ExtraWeight", Sealed(Body(10, "0.1 -2 3 4")), 10,
       "expected 3 weights for neuron 0 of layer 1, found 4"},
      {"MissingNeuronLine", Sealed(Body(7, "")), 8,
       "expected 3 weights for neuron 1 of layer 0, found 2"},
      // A neuron's line is read word by word; a word may take 256 bytes.
      {"WordTooLong", Sealed(Body(7, "0.5 -0.25 " + std::string(257, '1'))), 7,
       "a word longer than the 256 bytes a weight may take"},
      {"CountBeforeWeights", Sealed(Body(7, "0.5 x")), 7,
       "expected 3 weights for neuron 0 of layer 0, found 2"},
      {"BadWeightBeforeLongLine", Sealed(Body(7, "0.5 x 1" + std::string(100, ' '))), 7,
       "line too long: at most 96 bytes expected for neuron 0 of layer 0"},
      {"BadWeight", Sealed(Body(7, "0.5 -0.25 1x")), 7,
       "weight 2 of neuron 0 of layer 0 is not a number: \"1x\""},
      {"DecimalComma", Sealed(Body(7, "0,5 -0.25 1")), 7,
       "weight 0 of neuron 0 of layer 0 is not a number: \"0,5\""},
      {"DoubleMinus", Sealed(Body(7, "0.5 -- 1")), 7,
       "weight 1 of neuron 0 of layer 0 is not a number: \"--\""},
      {"InfiniteWeight", Sealed(Body(10, "0.1 inf 3")), 10,
       "weight 1 of neuron 0 of layer 1 is not finite: \"inf\""},
      {"NanWeight", Sealed(Body(10, "0.1 -2 NaN")), 10,
       "weight 2 of neuron 0 of layer 1 is not finite: \"NaN\""},
      {"WeightOutOfRange", Sealed(Body(8, "1e39 1 2")), 8,
       "weight 0 of neuron 1 of layer 0 is out of range for a float: \"1e39\""},
      {"LongNeuronLine", Sealed(Body(7, "0.5 -0.25 1" + std::string(90, ' '))), 7,
       "line too long: at most 96 bytes expected for neuron 0 of layer 0"},
      // Bytes that no line may hold.
      {"NulByte", Sealed(Body(7, std::string("0.5 -0.25\0 1", 12))), 7, "unexpected NUL byte"},
      {"ControlCharacter", Sealed(Body(7, "0.5 -0.25 \a1")), 7,
       "unexpected control character \"\\x07\""},
      // A CR alone ends a line, leaving line 7 one weight.
      {"CarriageReturnEndsALine", Sealed(Body(7, "0.5\r-0.25 1")), 7,
       "expected 3 weights for neuron 0 of layer 0, found 1"},
      // Truncation: at a line end, within a line, before the checksum.
      {"EndsBeforeLayer", Body().substr(0, Body().find("layer 1")), 9,
       "unexpected end of file, expected \"layer 1\""},
      {"EndsInNeuronLine", Body().substr(0, Body().find(" 3.25")), 10,
       "expected 3 weights for neuron 0 of layer 1, found 2"},
      // Cut early, the file is too short for its sizes: line 6 and 13
      // bytes of line 7 are 21 bytes.
      {"EndsEarly", Body().substr(0, Body().find("-0.2578125") + 4), 5,
       "the sizes call for 9 weights in 2 layers, more than the 21 bytes left in the file can "
       "hold"},
      {"EndsBeforeChecksum", Body(), 11,
       "unexpected end of file, expected \"checksum\" and 16 hex digits"},
      // Checksum.
      {"ChecksumMismatch", Replaced(Sealed(Body()), "0.5", "0.6"), 11,
       "checksum mismatch: the file says "},
      {"ShortChecksum", Body() + "checksum 12345\n", 11,
       "expected \"checksum\" and 16 hex digits, found \"checksum 12345\""},
      {"ChecksumWithPrefix", Body() + "checksum 0x123456789abcdef\n", 11,
       "expected \"checksum\" and 16 hex digits"},
      {"ChecksumWord", Body() + "sum " + Checksum(Body()) + "\n", 11,
       "expected \"checksum\" and 16 hex digits"},
      // Lines 12 and 13 are blank, and blank lines may follow the checksum.
      {"TextAfterBlankLines", Sealed(Body()) + "\n \t\r\n  x\n", 14,
       "unexpected text after the checksum"},
      {"TextAfterChecksum", Sealed(Body()) + Sealed(Body()), 12,
       "unexpected text after the checksum"},
  };
}

std::ostream& operator<<(std::ostream& out, const FaultCase& c) { return out << c.title; }

class NetworkFileFault : public testing::TestWithParam<FaultCase> {};

}  // namespace

// Every fault is a FileError naming the file and the line, and nothing is
// built: not one weight is drawn.
TEST_P(NetworkFileFault, IsFileErrorAtItsLine) {
  const FaultCase& c = GetParam();
  ScriptedDraws draws({0});
  try {
    talvo::ParseNetwork(c.text, "app.net");
    ADD_FAILURE() << "no error";
  } catch (const talvo::FileError& e) {
    EXPECT_EQ(e.file(), "app.net");
    EXPECT_EQ(e.line(), c.line) << e.what();
    EXPECT_NE(e.message().find(c.message), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()), "app.net:" + std::to_string(c.line) + ": " + e.message());
  }
  EXPECT_EQ(draws.count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(NetworkFile, NetworkFileFault, testing::ValuesIn(FaultCases()),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                           return std::string(info.param.title);
                         });

TEST(NetworkFile, FileTheFaultCasesStartFromLoads) {
  EXPECT_EQ(talvo::ParseNetwork(Sealed(Body()), "app.net").CountWeights(), 9);
}

TEST(FileError, WithoutLineNamesTheFileAlone) {
  const talvo::FileError e("dir/app.net", 0, "cannot open: No such file or directory");
  EXPECT_STREQ(e.what(), "dir/app.net: cannot open: No such file or directory");
  EXPECT_EQ(e.line(), 0);
}
