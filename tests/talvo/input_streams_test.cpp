// What comes in: endless, binary, huge and hostile input on standard input
// and through a FIFO, and a large valid file. Each bad case must end with
// exit status 2 and a message naming the input and the line of the fault,
// having held no more than 16 MiB past what a tiny run holds; a valid file
// no more than three times its rows' own size (rows x values x 4 bytes)
// plus 16 MiB. Memory is the program's peak resident size, hangs a 60 s
// time-out; the input is written by a child of the test as it is read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <cstdlib>
#include <string>
#include <vector>

#include "fed_process.h"
#include "temp_dir.h"
#include "talvo/fann_network.h"
#include "talvo/files.h"
#include "talvo/network_files.h"
#include "talvo/training.h"
#include "talvo_process.h"
#include "test_data.h"

namespace {

constexpr long kSlackKiB = 16 * 1024;

// Stands for the network path, OUT in the scratch directory and the input
// (standard input, or the FIFO) in a case's arguments.
const std::string kNet = "{net}", kOut = "{out}", kIn = "{in}";

struct StreamCase {
  const char* name;
  const char* fifo;  // the FIFO's name, whose end says the format of data
  std::vector<std::string> args;
  Feed feed;
  int line;             // of the fault
  const char* message;  // after "INPUT:LINE: "
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

// The lines follow the formats (model/files/README.md): a CSV line of the
// 2-2-1 network's rows is at most 256 bytes a field, a neuron line 32 bytes
// a weight, a data file's number 256 bytes.
std::vector<StreamCase> Cases() {
  const std::string hugeNet =
      "talvo-network 1\ninputs 20000\noutputs 1\nhidden-layers 1\nhidden-width 20000\nlayer 0\n";
  // FANN's network file of a 1-1 network up to its list of connections,
  // which is a single line: the second connection must come from neuron 1.
  const std::string fann = talvo::FannNetworkText(FeedForwardNet(1, 1, 0, 0));
  const std::string connections = fann.substr(0, fann.find('=', fann.find("connections")) + 1);
  const int connectionsLine = static_cast<int>(Lines(connections).size());
  return {
      {"ConvertOnAnEndlessFannConnectionList", "in.net", {"convert", kIn, kOut},
       Endless(connections, "(0, 0.5) "), connectionsLine,
       "connection 1 (the bias weight of neuron 2 (neuron 0 of layer 1)) comes from neuron 0"},
      {"RunOnZeros", "in.csv", {"run", kNet, kIn}, Zeros(), 1,
       "line too long: at most 512 bytes expected for 2 fields (2 inputs and 0 outputs)"},
      {"TrainOnZeros", "in.csv", {"train", kNet, kIn, "-o", kOut}, Zeros(), 1,
       "line too long: at most 768 bytes expected for 3 fields (2 inputs and 1 output)"},
      {"TestOnOneEndlessCsvLine", "in.csv", {"test", kNet, kIn}, Endless("", "1,"), 1,
       "line too long: at most 768 bytes expected for 3 fields"},
      {"TestOnEndlessFannRows", "in.data", {"test", kNet, kIn}, Endless("4 2 1\n", "0 "), 2,
       "unexpected \"0\" after the 4 rows the header promises"},
      {"TrainOnAFannNumberOfZeros", "in.data", {"train", kNet, kIn, "-o", kOut}, Endless("1 2 1\n", "0"), 2,
       "input 1 of row 1 is longer than the 256 bytes a number may take"},
      // The header's count alone must not size the arrays.
      {"TrainOnAHeaderOfTwoBillionRows", "in.data", {"train", kNet, kIn, "-o", kOut},
       Once("2000000000 2 1\n0 0 0\n"), 3,
       "expected 6000000000 numbers for 2000000000 rows of 2 inputs and 1 output, found 3"},
      {"InfoOnZeros", "in.net", {"info", kIn}, Zeros(), 1,
       "not a network file: expected \"talvo-network 1\" or \"FANN_FLO_2.1\" on the first line"},
      {"InfoOnRandomBytes", "in.net", {"info", kIn}, RandomBytes(), 1, "not a network file"},
      // Version 2: a line of scales for 20000 inputs is at most 32 bytes a
      // scale; the layer lines must count up from 0.
      {"InfoOnAnEndlessLineOfScales", "in.net", {"info", kIn},
       Endless("talvo-network 2\ninputs 20000\nlayers 1\n"
               "layer 0 width 1 activation linear steepness 1\ninput-scaling affine\n",
               "0 "),
       6, "line too long: at most 640000 bytes expected for the scales of the inputs"},
      {"InfoOnEndlessLayersOfOneNumber", "in.net", {"info", kIn},
       Endless("talvo-network 2\ninputs 1\nlayers 2000000000\n",
               "layer 0 width 1 activation linear steepness 1\n"),
       5, "expected \"layer 1 width W activation A steepness S\""},
      {"InfoOnAnEndlessNeuron", "in.net", {"info", kIn}, Endless(hugeNet, "0 "), 7,
       "line too long: at most 640032 bytes expected for neuron 0 of layer 0"},
      // The sizes alone must not size the weights.
      {"InfoOnAHugeNeuronCutShort", "in.net", {"info", kIn},
       Once("talvo-network 1\ninputs 2000000000\noutputs 1\nhidden-layers 0\nhidden-width 0\n"
            "layer 0\n0 0 0\n"),
       7, "expected 2000000001 weights for neuron 0 of layer 0, found 3"},
      {"ConvertOnRandomBytes", "in.net", {"convert", kIn, kOut}, RandomBytes(), 1, "not a network file"},
      {"ConvertOnAnEndlessFannLine", "in.net", {"convert", kIn, kOut},
       Endless("FANN_FLO_2.1\n", "num_layers=3"), 2,
       "line too long: at most 65547 bytes expected for \"num_layers=\""},
  };
}

class StreamInput : public testing::TestWithParam<StreamCase> {
protected:
  void SetUp() override {
    NewNetwork(dir / "xor.net", 2, 1, 1, 2);
    WriteFile(dir / "tiny.csv", "0,0,0\n0,1,1\n");
    const FedOutcome tiny =
        RunFed({"test", dir / "xor.net", dir / "tiny.csv"}, Once(""), dir / "stdout");
    ASSERT_EQ(tiny.status, 0) << tiny.err;
    baselineKiB = tiny.peakKiB;
  }

  std::vector<std::string> Args(const std::string& in) const {
    std::vector<std::string> args = GetParam().args;
    for (std::string& arg : args) {
      if (arg == kNet) arg = dir / "xor.net";
      if (arg == kOut) arg = dir / "out";
      if (arg == kIn) arg = in;
    }
    return args;
  }

  void Check(const FedOutcome& run, const std::string& name) const {
    ASSERT_FALSE(run.timedOut) << "no end within 60 s";
    EXPECT_EQ(run.status, 2) << run.err;
    const std::string head = "talvo: " + name + ":" + std::to_string(GetParam().line) + ": ";
    EXPECT_EQ(run.err.rfind(head + GetParam().message, 0), 0u) << run.err;
    EXPECT_LE(run.peakKiB, baselineKiB + kSlackKiB) << "a tiny run peaks at " << baselineKiB;
    EXPECT_FALSE(FileExists(dir / "out"));
  }

  TempDir dir;
  long baselineKiB = 0;
};

TEST_P(StreamInput, FromStandardInputStopsAtTheFaultWithLittleMemory) {
  Check(RunFed(Args("-"), GetParam().feed, dir / "stdout"), "standard input");
}

TEST_P(StreamInput, FromAFifoStopsAtTheFaultWithLittleMemory) {
  const std::string fifo = dir / GetParam().fifo;
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Check(RunFed(Args(fifo), GetParam().feed, dir / "stdout", fifo), fifo);
}

INSTANTIATE_TEST_SUITE_P(Talvo, StreamInput, testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// `rows` rows of 3 inputs and 1 output, each value written in 11 or 12
// bytes ("-0.12345678,"): for 2,000,000 rows 94 MiB of text for 30.5 MiB
// of floats, so that a reader holding the whole text beside the rows goes
// past the bound. Made a block at a time, never held whole.
Feed VerboseCsv(size_t rows) {
  return [rows](int fd) {
    std::string block;
    char value[32];
    for (size_t row = 0; row < rows; ++row) {
      for (size_t f = 0; f < 4; ++f) {
        const long digits = static_cast<long>((row * 7919 + f * 104729) % 100000000);
        std::snprintf(value, sizeof value, "%s0.%08ld%c", (row + f) % 2 ? "-" : "", digits,
                      f == 3 ? '\n' : ',');
        block += value;
      }
      if (block.size() >= (1 << 16) || row + 1 == rows) {
        ASSERT_EQ(::write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
        block.clear();
      }
    }
  };
}

// The test process stays small until the runs are over: a spawned
// program's peak resident size counts that of the process it was spawned
// from.
TEST(StreamInputLarge, ValidFileAndPipeHoldAtMostThreeTimesTheRowsPlus16MiB) {
  TempDir dir;
  constexpr size_t kRows = 2000000;
#if defined(__SANITIZE_ADDRESS__)
  // The program built with AddressSanitizer keeps what it frees in a
  // quarantine unless told not to (the runs inherit this environment), and
  // holds a shadow of an eighth of the memory it uses: the bound is judged
  // with the shadow and without the quarantine.
  const char* options = std::getenv("ASAN_OPTIONS");
  const std::string noQuarantine = std::string(options ? options : "") + ":quarantine_size_mb=0";
  ASSERT_EQ(::setenv("ASAN_OPTIONS", noQuarantine.c_str(), 1), 0);
  constexpr long kShadowEighths = 9;
#else
  constexpr long kShadowEighths = 8;
#endif
  NewNetwork(dir / "net", 3, 1, 1, 2);
  WriteFile(dir / "tiny.csv", "0,0,0,0\n");
  const FedOutcome tiny = RunFed({"test", dir / "net", dir / "tiny.csv"}, Once(""), dir / "o");
  ASSERT_EQ(tiny.status, 0) << tiny.err;
  {
    const int fd = ::open((dir / "big.csv").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    VerboseCsv(kRows)(fd);
    ASSERT_EQ(::close(fd), 0);
  }
  const long bound =
      tiny.peakKiB + (3 * static_cast<long>(kRows * 4 * 4 / 1024) + kSlackKiB) * kShadowEighths / 8;

  const FedOutcome file = RunFed({"test", dir / "net", dir / "big.csv"}, Once(""), dir / "file");
  const FedOutcome pipe = RunFed({"test", dir / "net", "-"}, VerboseCsv(kRows), dir / "pipe");
  for (const FedOutcome* run : {&file, &pipe}) {
    ASSERT_FALSE(run->timedOut);
    ASSERT_EQ(run->status, 0) << run->err;
    EXPECT_LE(run->peakKiB, bound) << "a tiny run peaks at " << tiny.peakKiB;
  }
  // The expected error from the library's own reader, in this process.
  const talvo::Network net = talvo::NetworkFromFile(dir / "net").net;
  const double expected = talvo::MeanSquaredError(net, talvo::LoadData(dir / "big.csv", 3, 1));
  EXPECT_EQ(std::stod(ReadFile(dir / "file")), expected);
  EXPECT_EQ(ReadFile(dir / "pipe"), ReadFile(dir / "file"));
}

// A run of `args` with `input` on standard input.
TalvoOutcome RunWithInput(std::vector<std::string> args, std::string input) {
  TalvoRun run;
  run.args = std::move(args);
  run.input = std::move(input);
  return RunTalvo(run);
}

// "-" reads standard input in every subcommand, as the file it holds
// would be read; a path that merely ends in "-" names a file.
TEST(StandardInputArgument, ReadsAsTheFileItHolds) {
  TempDir dir;
  NewNetwork(dir / "xor.net", 2, 1, 1, 2);
  const std::string net = ReadFile(dir / "xor.net");
  const std::string data = "4 2 1\n0 0\n0\n0 1\n1\n1 0\n1\n1 1\n0\n";
  WriteFile(dir / "-", data);
  const std::string named = RunTalvo({"test", dir / "xor.net", dir / "-"}).out;
  ASSERT_FALSE(named.empty());
  EXPECT_EQ(RunWithInput({"test", dir / "xor.net", "-"}, data).out, named);
  EXPECT_EQ(RunWithInput({"info", "-"}, net).out, RunTalvo({"info", dir / "xor.net"}).out);
  ASSERT_EQ(RunWithInput({"convert", "-", dir / "a.fann"}, net).status, 0);
  ASSERT_EQ(RunTalvo({"convert", dir / "xor.net", dir / "b.fann"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "a.fann"), ReadFile(dir / "b.fann"));
  const std::vector<std::string> train{"train", dir / "xor.net", "-", "-o", dir / "a.net", "--quiet"};
  ASSERT_EQ(RunWithInput(train, data).status, 0);
  ASSERT_EQ(RunTalvo({"train", dir / "xor.net", dir / "-", "-o", dir / "b.net", "--quiet"}).status,
            0);
  EXPECT_EQ(ReadFile(dir / "a.net"), ReadFile(dir / "b.net"));
}

struct TwoInputsCase {
  const char* name;
  std::vector<std::string> args;
  const char* message;
};

void PrintTo(const TwoInputsCase& c, std::ostream* os) { *os << c.name; }

class TwoStandardInputs : public testing::TestWithParam<TwoInputsCase> {};

TEST_P(TwoStandardInputs, IsAUsageErrorNamingBoth) {
  TempDir dir;
  std::vector<std::string> args = GetParam().args;
  for (std::string& arg : args) arg = arg == kOut ? dir / "out" : arg;
  const TalvoOutcome run = RunWithInput(args, "talvo-network 1\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.rfind(std::string("talvo: ") + GetParam().message, 0), 0u) << run.err;
  EXPECT_TRUE(dir.Names().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Talvo, TwoStandardInputs,
    testing::Values(
        TwoInputsCase{"Train", {"train", "-", "-", "-o", kOut},
                      "NET and DATA: both read standard input (-)"},
        TwoInputsCase{"Run", {"run", "-", "-"}, "NET and INPUTS: both read standard input (-)"},
        TwoInputsCase{"Test", {"test", "-", "-"}, "NET and DATA: both read standard input (-)"},
        TwoInputsCase{"TrainToNoFile", {"train", "-", kOut},
                      "NET: is standard input (-): name the file to write with -o"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
