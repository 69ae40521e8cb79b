// talvo scale: a network given the scaling of a data file, its weights and
// layers kept; data it cannot scale by refused, naming the file, with
// nothing written.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "talvo/network.h"
#include "talvo/network_files.h"
#include "talvo_process.h"
#include "temp_dir.h"
#include "test_data.h"

namespace {

// Two inputs spanning 0 .. 4 and -3 .. 1, one output spanning 2 .. 6: the
// inputs go to -1 .. 1, so input 1 by x * 0.5 - 1 and input 2 by
// x * 0.5 + 0.5; the output to the output layer's range, 0 .. 1 for a
// logistic (y * 0.25 - 0.5) and -1 .. 1 for tanh (y * 0.5 - 2). Every one
// of these is exact in float.
constexpr const char* kRows = "3 2 1\n0 1\n2\n4 -3\n6\n2 -1\n3\n";

struct Case {
  const char* name;
  const char* outputActivation;
  const char* outputLine;
};

const Case kCases[] = {
    {"Logistic", "logistic", "output 0 scaling: scale 0.25, offset -0.5\n"},
    {"Tanh", "tanh", "output 0 scaling: scale 0.5, offset -2\n"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Scale : public testing::TestWithParam<Case> {};

TEST_P(Scale, SetsTheScalingOfTheDataKeepingTheWeights) {
  const Case& c = GetParam();
  TempDir dir;
  ASSERT_EQ(RunTalvo({"new", "--layers", "2,3,1", "--hidden-activation", "tanh",
                      "--output-activation", c.outputActivation, "-o", dir / "net"})
                .status,
            0);
  const std::string original = ReadFile(dir / "net");
  WriteFile(dir / "rows.data", kRows);
  const TalvoOutcome scaled =
      RunTalvo({"scale", dir / "net", dir / "rows.data", "-o", dir / "out"});
  ASSERT_EQ(scaled.status, 0) << scaled.err;
  EXPECT_EQ(scaled.out, "");
  EXPECT_EQ(scaled.err, "");
  EXPECT_EQ(ReadFile(dir / "net"), original) << "-o must leave NET alone";

  const TalvoOutcome info = RunTalvo({"info", dir / "out"});
  ASSERT_EQ(info.status, 0) << info.err;
  const std::string scaling = "input 0 scaling: scale 0.5, offset -1\n"
                              "input 1 scaling: scale 0.5, offset 0.5\n" +
                              std::string(c.outputLine);
  ASSERT_GE(info.out.size(), scaling.size());
  EXPECT_EQ(info.out.substr(info.out.size() - scaling.size()), scaling) << info.out;

  const talvo::Network before = talvo::NetworkFromText(original, "net").net;
  const talvo::Network after = talvo::NetworkFromFile(dir / "out").net;
  EXPECT_EQ(after.Layers(), before.Layers());
  EXPECT_EQ(after.Weights(), before.Weights());
}

INSTANTIATE_TEST_SUITE_P(Outputs, Scale, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return i.param.name; });

// Without -o NET itself is replaced, and only NET: a scaled network scaled
// again by the same rows is the same file.
TEST(Scale, ReplacesNetWithoutMinusO) {
  TempDir dir;
  ASSERT_EQ(RunTalvo({"new", "--layers", "2,3,1", "-o", dir / "net"}).status, 0);
  WriteFile(dir / "rows.data", kRows);
  ASSERT_EQ(RunTalvo({"scale", dir / "net", dir / "rows.data", "-o", dir / "expected"}).status, 0);
  const TalvoOutcome scaled = RunTalvo({"scale", dir / "net", dir / "rows.data"});
  ASSERT_EQ(scaled.status, 0) << scaled.err;
  EXPECT_EQ(ReadFile(dir / "net"), ReadFile(dir / "expected"));
  ASSERT_EQ(RunTalvo({"scale", dir / "net", dir / "rows.data"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "net"), ReadFile(dir / "expected"));
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"expected", "net", "rows.data"}));
}

struct Refused {
  const char* name;
  const char* file;  // DATA's name, which says its format
  const char* text;
  const char* prefix;  // after "talvo: DATA"
};

void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

const Refused kRefused[] = {
    {"CountsDoNotMatch", "rows.data", "1 3 1\n0 0 0\n1\n", ":1: "},
    {"NotANumber", "rows.csv", "0,0,1\n0,x,1\n", ":2: "},
    {"NoRows", "rows.data", "0 2 1\n", ": has no rows to scale by"},
};

class ScaleRefuses : public testing::TestWithParam<Refused> {};

TEST_P(ScaleRefuses, DataItCannotScaleByNamingTheFile) {
  const Refused& c = GetParam();
  TempDir dir;
  NewNetwork(dir / "net", 2, 1, 1, 2);
  const std::string network = ReadFile(dir / "net");
  WriteFile(dir / c.file, c.text);
  for (bool toOut : {true, false}) {
    std::vector<std::string> args{"scale", dir / "net", dir / c.file};
    if (toOut) args.insert(args.end(), {"-o", dir / "out"});
    const TalvoOutcome outcome = RunTalvo(args);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err.rfind("talvo: " + dir / c.file + c.prefix, 0), 0u) << outcome.err;
    EXPECT_EQ(Lines(outcome.err).size(), 1u) << outcome.err;
  }
  EXPECT_EQ(ReadFile(dir / "net"), network);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"net", c.file}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ScaleRefuses, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<Refused>& i) { return i.param.name; });

// OUT may not be DATA's file, and NET on standard input needs -o: usage
// errors, nothing written.
TEST(Scale, RefusesAnOutputThatIsTheDataAndStandardInputWithoutOut) {
  TempDir dir;
  NewNetwork(dir / "net", 2, 1, 1, 2);
  WriteFile(dir / "rows.data", kRows);
  const TalvoOutcome same =
      RunTalvo({"scale", dir / "net", dir / "rows.data", "-o", dir / "rows.data"});
  EXPECT_EQ(same.status, 2);
  EXPECT_EQ(same.err.rfind("talvo: " + dir / "rows.data", 0), 0u) << same.err;
  EXPECT_EQ(ReadFile(dir / "rows.data"), kRows);
  TalvoRun fromInput;
  fromInput.args = {"scale", "-", dir / "rows.data"};
  fromInput.input = ReadFile(dir / "net");
  const TalvoOutcome noOut = RunTalvo(fromInput);
  EXPECT_EQ(noOut.status, 2);
  EXPECT_EQ(noOut.err.rfind("talvo: NET: is standard input (-)", 0), 0u) << noOut.err;
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"net", "rows.data"}));
}

}  // namespace
