// Files that cannot be read or are malformed: exit status 2, a message
// "talvo: FILE:LINE: ..." (or "talvo: FILE: ..." for a fault of the whole
// file) naming the file as the user gave it and the line of the fault, and
// nothing lost: NET is left as it was and no OUT is written. The lines come
// from the file formats (model/files/README.md), as each case says.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "talvo_process.h"
#include "temp_dir.h"
#include "test_data.h"

namespace {

// The network file of `talvo new --inputs 2 --outputs 1 --hidden-layers 1
// --width 2`, line by line (1: format, 2-5: sizes, 6: "layer 0", 7-8: its
// neurons, 9: "layer 1", 10: the output neuron, 11: the checksum).
std::vector<std::string> GoodNetworkLines() {
  const TalvoOutcome made = RunTalvo({"new", "--inputs", "2", "--outputs", "1", "--hidden-layers",
                                      "1", "--width", "2"});
  EXPECT_EQ(made.status, 0);
  return Lines(made.out);
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

struct NetworkCase {
  const char* name;
  std::function<std::string(std::vector<std::string>)> make;  // from the good lines
  int line;  // where the fault is reported; 0: the whole file
};

// Names a case in test listings.
void PrintTo(const NetworkCase& c, std::ostream* os) { *os << c.name; }

const NetworkCase kNetworkCases[] = {
    {"Empty", [](auto) { return std::string(); }, 1},
    {"OtherVersion", [](auto l) { l[0] = "talvo-network 3"; return Join(l); }, 1},
    {"SizeNotANumber", [](auto l) { l[1] = "inputs two"; return Join(l); }, 2},
    {"NulByte", [](auto l) { l[2] += std::string(1, '\0'); return Join(l); }, 3},
    {"CarriageReturnInALine", [](auto l) { l[3] = "hidden-layers\r1"; return Join(l); }, 4},
    // Nothing after the sizes can hold the 2 layers and 9 weights they
    // declare: rejected at the last size line.
    {"CutAfterTheSizes", [](auto l) { l.resize(6); return Join(l); }, 5},
    // Enough bytes are left for the sizes' check, but the file ends where
    // "layer 1" should be.
    {"CutInsideTheLayers", [](auto l) { l.resize(8); return Join(l); }, 9},
    {"NeuronMissingAWeight",
     [](auto l) {
       l[6] = l[6].substr(0, l[6].rfind(' '));
       return Join(l);
     },
     7},
    {"WeightNotFinite", [](auto l) { l[7] = "nan 1 1"; return Join(l); }, 8},
    // A valid weight of another value: only the checksum can tell.
    {"ChecksumMismatch", [](auto l) { l[9] = "0.25 0.25 0.25"; return Join(l); }, 11},
    {"TextAfterTheChecksum", [](auto l) { l.push_back("layer 2"); return Join(l); }, 12},
};

std::string Expected(const std::string& path, int line) {
  return "talvo: " + path + (line > 0 ? ":" + std::to_string(line) : "") + ": ";
}

// Exit 2 with `prefix` beginning the only line of standard error, and
// nothing on standard output.
void ExpectRefused(const TalvoOutcome& outcome, const std::string& prefix,
                   const std::string& what) {
  EXPECT_EQ(outcome.status, 2) << what;
  EXPECT_EQ(outcome.out, "") << what;
  EXPECT_EQ(outcome.err.rfind(prefix, 0), 0u) << what << ": " << outcome.err;
  EXPECT_EQ(Lines(outcome.err).size(), 1u) << what << ": " << outcome.err;
}

class BadNetworkFiles : public testing::TestWithParam<NetworkCase> {};

// Every subcommand that reads NET refuses it the same way; train leaves it
// as it was and writes no OUT.
TEST_P(BadNetworkFiles, AreRefusedNamingTheFileAndLine) {
  TempDir dir;
  const std::string text = GetParam().make(GoodNetworkLines());
  const std::string net = dir / "bad.net";
  WriteFile(net, text);
  WriteFile(dir / "xor.csv", "0,0,0\n0,1,1\n1,0,1\n1,1,0\n");
  const std::string prefix = Expected(net, GetParam().line);
  ExpectRefused(RunTalvo({"info", net}), prefix, "info");
  ExpectRefused(RunTalvo({"test", net, dir / "xor.csv"}), prefix, "test");
  TalvoRun run;
  run.args = {"run", net};
  run.input = "0,1\n";
  ExpectRefused(RunTalvo(run), prefix, "run");
  ExpectRefused(RunTalvo({"train", net, dir / "xor.csv", "-o", dir / "out"}), prefix, "train -o");
  ExpectRefused(RunTalvo({"train", net, dir / "xor.csv"}), prefix, "train");
  EXPECT_EQ(ReadFile(net), text);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"bad.net", "xor.csv"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, BadNetworkFiles, testing::ValuesIn(kNetworkCases),
                         [](const testing::TestParamInfo<NetworkCase>& i) { return i.param.name; });

struct DataCase {
  const char* name;
  const char* file;  // its name says its format
  const char* text;  // for a network of 2 inputs and 1 output
  int line;
};

// Names a case in test listings.
void PrintTo(const DataCase& c, std::ostream* os) { *os << c.name; }

const DataCase kDataCases[] = {
    {"FannCountsDoNotMatch", "rows.data", "1 3 1\n0 0 0\n1\n", 1},
    {"FannWord", "rows.data", "2 2 1\n0 0\n1\n0 x\n1\n", 4},
    // The file ends after line 4's line feed, one number short: the end of
    // the file is on line 5.
    {"FannNumberMissing", "rows.data", "2 2 1\n0 0\n1\n0 1\n", 5},
    {"FannInfinite", "rows.data", "1 2 1\n0 inf\n1\n", 2},
    {"CsvTooFewFields", "rows.csv", "0,0,1\n1,1\n", 2},
    {"CsvNotANumber", "rows.csv", "0,0,1\n0,0.5x,1\n", 2},
    {"CsvHeaderOfOtherWidth", "rows.csv", "a,b\n0,0,1\n", 1},
    // Blank lines are skipped but counted.
    {"CsvAfterBlankLines", "rows.csv", "\n\n0,0,1\n0,1\n", 4},
};

class BadDataFiles : public testing::TestWithParam<DataCase> {};

TEST_P(BadDataFiles, AreRefusedNamingTheFileAndLine) {
  TempDir dir;
  NewNetwork(dir / "net", 2, 1, 1, 2);
  const std::string network = ReadFile(dir / "net");
  const std::string data = dir / GetParam().file;
  WriteFile(data, GetParam().text);
  const std::string prefix = Expected(data, GetParam().line);
  ExpectRefused(RunTalvo({"test", dir / "net", data}), prefix, "test");
  ExpectRefused(RunTalvo({"train", dir / "net", data, "-o", dir / "out"}), prefix, "train -o");
  ExpectRefused(RunTalvo({"train", dir / "net", data}), prefix, "train");
  EXPECT_EQ(ReadFile(dir / "net"), network);
  // Every file name of the table sorts after "net".
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"net", GetParam().file}));
}

INSTANTIATE_TEST_SUITE_P(Cases, BadDataFiles, testing::ValuesIn(kDataCases),
                         [](const testing::TestParamInfo<DataCase>& i) { return i.param.name; });

// talvo run's rows hold inputs alone: a CSV row with the output column too
// is one field too many, on its line, in a file or on standard input.
TEST(BadInputRows, AreRefusedNamingTheFileAndLine) {
  TempDir dir;
  NewNetwork(dir / "net", 2, 1, 1, 2);
  WriteFile(dir / "rows.csv", "0,1\n1,1,0\n");
  ExpectRefused(RunTalvo({"run", dir / "net", dir / "rows.csv"}), Expected(dir / "rows.csv", 2),
                "run FILE");
  TalvoRun run;
  run.args = {"run", dir / "net"};
  run.input = "0,1\n1,1,0\n";
  ExpectRefused(RunTalvo(run), Expected("standard input", 2), "run");
}

// Files that are not there, or are not files: the message names the file,
// with no line.
TEST(MissingFiles, AreRefusedNamingTheFile) {
  TempDir dir;
  NewNetwork(dir / "net", 2, 1, 1, 2);
  WriteFile(dir / "xor.csv", "0,0,0\n0,1,1\n1,0,1\n1,1,0\n");
  const std::string missing = dir / "missing.net";
  ExpectRefused(RunTalvo({"info", missing}), Expected(missing, 0), "info");
  ExpectRefused(RunTalvo({"train", missing, dir / "xor.csv"}), Expected(missing, 0), "train NET");
  ExpectRefused(RunTalvo({"test", dir / "net", dir / "missing.csv"}),
                Expected(dir / "missing.csv", 0), "test DATA");
  ExpectRefused(RunTalvo({"run", dir / "net", dir.path()}), Expected(dir.path(), 0), "run DIR");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"net", "xor.csv"}));
}

// An OUT that cannot be written is refused before training starts, naming
// OUT; NET stays as it was.
TEST(UnwritableOutput, IsRefusedNamingIt) {
  TempDir dir;
  NewNetwork(dir / "net", 2, 1, 1, 2);
  const std::string network = ReadFile(dir / "net");
  WriteFile(dir / "xor.csv", "0,0,0\n0,1,1\n1,0,1\n1,1,0\n");
  const std::string out = dir / "no/such/dir/out.net";
  ExpectRefused(RunTalvo({"train", dir / "net", dir / "xor.csv", "-o", out}), Expected(out, 0),
                "train -o");
  ExpectRefused(RunTalvo({"new", "--inputs", "2", "--outputs", "1", "--hidden-layers", "1",
                          "--width", "2", "-o", out}),
                Expected(out, 0), "new -o");
  EXPECT_EQ(ReadFile(dir / "net"), network);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"net", "xor.csv"}));
}

// Standard output on a full disk: the write fails and is reported.
TEST(FullDisk, IsReportedForStandardOutput) {
  TempDir dir;
  NewNetwork(dir / "net", 2, 1, 1, 2);
  TalvoRun run;
  run.args = {"run", dir / "net"};
  run.input = "0,1\n1,1\n";
  run.stdoutFile = "/dev/full";
  ExpectRefused(RunTalvo(run), "talvo: standard output: ", "run > /dev/full");
}

}  // namespace
