// One rule for every reader, from memory and from a file alike: lines end
// with LF, CR LF or a CR alone, a leading UTF-8 byte-order mark is
// skipped, blank lines may follow a network file's checksum, and the last
// line needs no line end. Each text
// is the library's own writing of a known network or data set, changed as
// the case says; it must read back to what the unchanged text gives.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "talvo/fann_network.h"
#include "talvo/files.h"
#include "temp_dir.h"

namespace {

using talvo::DataFormat;

// A format: the text the library writes, and a reader of a text or of a
// file giving that text back from what it read, for comparison.
struct Format {
  const char* name;
  std::function<std::string()> written;
  std::function<std::string(const std::string& text)> parse;
  std::function<std::string(const std::string& path)> load;
  const char* fileName;
};

FeedForwardNet Net() {
  FeedForwardNet net(2, 1, 1, 2);
  net.ImportWeights({0.5f, -0.25f, 1, -0.0f, 1e-45f, 3.4028235e+38f, 0.1f, -2, 1.1754944e-38f});
  return net;
}

talvo::DataSet Data() {
  talvo::DataSet data;
  data.inputCount = 2;
  data.outputCount = 1;
  data.rowCount = 3;
  data.inputs = {0, 1, -0.5f, 2, 1e-3f, 7};
  data.outputs = {1, 0, 0.25f};
  return data;
}

std::vector<Format> Formats() {
  const auto data = [](DataFormat format) {
    return [format](const std::string& text) {
      return talvo::DataText(talvo::ParseData(text, "t", format, 2, 1), format);
    };
  };
  const auto loadData = [](DataFormat format) {
    return [format](const std::string& path) {
      return talvo::DataText(talvo::LoadData(path, 2, 1), format);
    };
  };
  return {
      {"TalvoNetwork", [] { return talvo::NetworkText(Net()); },
       [](const std::string& t) { return talvo::NetworkText(talvo::ParseNetwork(t, "t")); },
       [](const std::string& p) { return talvo::NetworkText(talvo::LoadNetwork(p)); }, "a.net"},
      {"FannNetwork", [] { return talvo::FannNetworkText(Net()); },
       [](const std::string& t) { return talvo::NetworkText(talvo::ParseFannNetwork(t, "t")); },
       [](const std::string& p) { return talvo::NetworkText(talvo::LoadAnyNetwork(p).net); },
       "a.net"},
      {"FannData", [] { return talvo::DataText(Data(), DataFormat::kFann); },
       data(DataFormat::kFann), loadData(DataFormat::kFann), "a.data"},
      {"Csv", [] { return "x,y,z\n" + talvo::DataText(Data(), DataFormat::kCsv); },
       data(DataFormat::kCsv), loadData(DataFormat::kCsv), "a.csv"},
  };
}

std::string Replaced(std::string text, const std::string& lineEnd) {
  std::string out;
  for (char c : text) out += c == '\n' ? lineEnd : std::string(1, c);
  return out;
}

struct Change {
  const char* name;
  std::function<std::string(const std::string&)> apply;
};

std::vector<Change> Changes() {
  const std::string bom = "\xEF\xBB\xBF";
  return {
      {"CrLf", [](const std::string& t) { return Replaced(t, "\r\n"); }},
      {"CrAlone", [](const std::string& t) { return Replaced(t, "\r"); }},
      {"ByteOrderMark", [bom](const std::string& t) { return bom + t; }},
      {"ByteOrderMarkAndCr", [bom](const std::string& t) { return bom + Replaced(t, "\r"); }},
      {"BlankLinesAtTheEnd", [](const std::string& t) { return t + "\n  \t\r\n\r\t\n"; }},
      // The last line read when the end of the input, not a line end,
      // ends it.
      {"NoLastLineEnd", [](const std::string& t) { return t.substr(0, t.size() - 1); }},
  };
}

struct Case {
  Format format;
  Change change;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.format.name << c.change.name; }

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const Format& format : Formats()) {
    for (const Change& change : Changes()) cases.push_back({format, change});
  }
  return cases;
}

class LineEnds : public testing::TestWithParam<Case> {};

TEST_P(LineEnds, ReadLikeTheTextAsWrittenFromMemoryAndFromAFile) {
  const Format& format = GetParam().format;
  const std::string written = format.written();
  const std::string expected = format.parse(written);
  const std::string changed = GetParam().change.apply(written);
  ASSERT_NE(changed, written);
  EXPECT_EQ(format.parse(changed), expected);
  TempDir dir;
  dir.Write(format.fileName, changed);
  EXPECT_EQ(format.load(dir.Path(format.fileName)), expected);
}

INSTANTIATE_TEST_SUITE_P(Files, LineEnds, testing::ValuesIn(Cases()), [](const auto& info) {
  return std::string(info.param.format.name) + info.param.change.name;
});

// A file is read 64 KiB at a time. A CR LF split between two reads is one
// line end, and a CR ending one read is one too: the fault's line number
// says how many line ends were counted before it.
struct SplitCase {
  const char* name;
  const char* lineEnd;
};

class SplitLineEnd : public testing::TestWithParam<SplitCase> {};

constexpr size_t kRead = size_t{1} << 16;

// `head`, then rows of `row` and a line end, padded so that the first
// byte of one line end is the last byte of the first read, then a row
// whose last field is "x". `rows` is set to the number of good rows.
std::string Aligned(const std::string& head, const std::string& row, const std::string& end,
                    size_t& rows) {
  const std::string line = row + end;
  const size_t pad = (kRead - 1 - head.size() - row.size()) % line.size();
  std::string text = head + std::string(pad, ' ');
  for (rows = 0; text.size() < kRead + 100; ++rows) text += line;
  EXPECT_EQ(text[kRead - 1], end[0]);
  return text + row.substr(0, row.size() - 1) + "x" + end;
}

int64_t FaultLine(const std::string& path) {
  try {
    talvo::LoadData(path, 2, 1);
  } catch (const talvo::FileError& e) {
    return e.line();
  }
  return 0;
}

TEST_P(SplitLineEnd, CountsOnceInCsvAndFannData) {
  const std::string end = GetParam().lineEnd;
  TempDir dir;
  size_t rows = 0;
  dir.Write("a.csv", Aligned("", "1,2,3", end, rows));
  EXPECT_EQ(FaultLine(dir.Path("a.csv")), static_cast<int64_t>(rows + 1));
  // FANN data, its header (a count of fixed width) on a line of its own.
  const std::string head = "0000000000 2 1" + end;
  std::string fann = Aligned(head, "1 2 3", end, rows);
  const std::string count = std::to_string(rows + 1);
  fann.replace(10 - count.size(), count.size(), count);
  dir.Write("a.data", fann);
  EXPECT_EQ(FaultLine(dir.Path("a.data")), static_cast<int64_t>(rows + 2));
}

INSTANTIATE_TEST_SUITE_P(Files, SplitLineEnd,
                         testing::Values(SplitCase{"CrLf", "\r\n"}, SplitCase{"CrAlone", "\r"},
                                         SplitCase{"Lf", "\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
