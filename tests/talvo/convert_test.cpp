// talvo convert: a talvo network file to FANN's format and back, the
// direction following IN's first line; an IN that is refused leaves OUT as
// it was (or absent), with exit status 2 and the file and line. The FANN
// text expected is the model's FannNetworkText, which the model's tests
// check against the real FANN library.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "talvo/fann_network.h"
#include "talvo/files.h"
#include "talvo_process.h"
#include "temp_dir.h"
#include "test_data.h"

namespace {

void ExpectSilentSuccess(const TalvoOutcome& outcome, const std::string& what) {
  EXPECT_EQ(outcome.status, 0) << what << ": " << outcome.err;
  EXPECT_EQ(outcome.out, "") << what;
  EXPECT_EQ(outcome.err, "") << what;
}

// Ours to FANN's is FannNetworkText of the network; FANN's back to ours is
// the very file we started from, so nothing was lost either way.
TEST(Convert, GoesToFannAndBackUnchanged) {
  TempDir dir;
  NewNetwork(dir / "a.net", 3, 2, 2, 4);
  ExpectSilentSuccess(RunTalvo({"convert", dir / "a.net", dir / "a.fann"}), "to FANN");
  EXPECT_EQ(ReadFile(dir / "a.fann"), talvo::FannNetworkText(talvo::LoadNetwork(dir / "a.net")));
  ExpectSilentSuccess(RunTalvo({"convert", dir / "a.fann", dir / "b.net"}), "from FANN");
  EXPECT_EQ(ReadFile(dir / "b.net"), ReadFile(dir / "a.net"));
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.fann", "a.net", "b.net"}));
}

// A network converted from FANN's format is one the other subcommands take.
TEST(Convert, GivesANetworkTheOtherSubcommandsRun) {
  TempDir dir;
  NewNetwork(dir / "a.net", 2, 1, 1, 3);
  ASSERT_EQ(RunTalvo({"convert", dir / "a.net", dir / "a.fann"}).status, 0);
  ASSERT_EQ(RunTalvo({"convert", dir / "a.fann", dir / "b.net"}).status, 0);
  WriteFile(dir / "rows.csv", InputsCsv(XorData()));
  const TalvoOutcome original = RunTalvo({"run", dir / "a.net", dir / "rows.csv"});
  const TalvoOutcome converted = RunTalvo({"run", dir / "b.net", dir / "rows.csv"});
  EXPECT_EQ(converted.status, 0) << converted.err;
  EXPECT_EQ(converted.out, original.out);
}

struct BadInput {
  const char* name;
  // IN's text, from a good talvo network file and its FANN form.
  std::function<std::string(const std::string& ours, const std::string& fann)> make;
  int line;  // where the fault is reported; 0: the whole file
  const char* mentions;
};

void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The good files are of a network of 2 inputs, 1 output and a hidden layer
// of 2: ours has the format on line 1 and the sizes on 2 to 5; FANN's its
// neurons on line 35, the first hidden one (3 inputs) after the three
// input neurons.
const BadInput kBadInputs[] = {
    {"FannOfAnotherActivation",
     [](auto&, auto& fann) {
       return Replaced(fann, "(3, 3, 5.00000000000000000000e-01)",
                       "(3, 5, 5.00000000000000000000e-01)");
     },
     35, "has activation function 5 (FANN_SIGMOID_SYMMETRIC)"},
    {"FannCutShort", [](auto&, auto& fann) { return fann.substr(0, fann.find("neurons (")); }, 33,
     "left in the file can hold"},
    {"OursOfAnotherVersion",
     [](auto& ours, auto&) { return Replaced(ours, "talvo-network 1", "talvo-network 3"); }, 1,
     "unsupported version 3"},
    {"OursWithABadSize", [](auto& ours, auto&) { return Replaced(ours, "inputs 2", "inputs x"); },
     2, "inputs must be a whole number"},
    {"NeitherFormat", [](auto&, auto&) { return std::string("4 2 1\n0 0\n0\n"); }, 1,
     "not a network file: expected \"talvo-network 1\" or \"FANN_FLO_2.1\""},
};

class ConvertBadInput : public testing::TestWithParam<BadInput> {};

// Refused with status 2, the message naming IN and the line; an OUT that
// was there keeps its bytes, and none is made where there was none.
TEST_P(ConvertBadInput, LeavesOutAsItWas) {
  const BadInput& c = GetParam();
  TempDir dir;
  NewNetwork(dir / "good.net", 2, 1, 1, 2);
  const std::string ours = ReadFile(dir / "good.net");
  const std::string in = dir / "in";
  WriteFile(in, c.make(ours, talvo::FannNetworkText(talvo::ParseNetwork(ours, "good.net"))));
  WriteFile(dir / "kept", "an older file\n");
  const std::string prefix = "talvo: " + in + ":" + std::to_string(c.line) + ": ";
  for (const char* out : {"kept", "absent"}) {
    const TalvoOutcome outcome = RunTalvo({"convert", in, dir / out});
    EXPECT_EQ(outcome.status, 2) << out;
    EXPECT_EQ(outcome.out, "") << out;
    EXPECT_EQ(outcome.err.rfind(prefix, 0), 0u) << out << ": " << outcome.err;
    EXPECT_NE(outcome.err.find(c.mentions), std::string::npos) << outcome.err;
    EXPECT_EQ(Lines(outcome.err).size(), 1u) << outcome.err;
  }
  EXPECT_EQ(ReadFile(dir / "kept"), "an older file\n");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"good.net", "in", "kept"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ConvertBadInput, testing::ValuesIn(kBadInputs),
                         [](const testing::TestParamInfo<BadInput>& i) { return i.param.name; });

// An IN that is not there and an OUT that cannot be written: status 2, the
// message naming the file, with no line.
TEST(Convert, MissingInAndUnwritableOutNameTheFile) {
  TempDir dir;
  NewNetwork(dir / "a.net", 2, 1, 1, 2);
  const TalvoOutcome missing = RunTalvo({"convert", dir / "none.net", dir / "out"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "talvo: " + dir / "none.net" + ": cannot open: No such file or directory\n");
  const std::string out = dir / "no/such/dir/out";
  const TalvoOutcome unwritable = RunTalvo({"convert", dir / "a.net", out});
  EXPECT_EQ(unwritable.status, 2);
  EXPECT_EQ(unwritable.err.rfind("talvo: " + out + ": ", 0), 0u) << unwritable.err;
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.net"}));
}

}  // namespace
