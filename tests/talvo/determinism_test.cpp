// Neither TALVO_KERNEL nor --threads changes a byte that talvo writes: the
// trained network, the outputs of run, the error of test and the summary
// of train are the same for every kernel and thread count, for a network
// of the four sizes and a scaled one of the layer form.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "talvo/files.h"
#include "talvo_process.h"
#include "temp_dir.h"
#include "test_data.h"

namespace {

// The summary holds no time: through a pipe the progress lines do, so
// the summary is the last two lines.
std::string Summary(const std::string& err) {
  const std::vector<std::string> lines = Lines(err);
  return lines.size() < 2 ? err : lines[lines.size() - 2] + "\n" + lines.back();
}

struct Bytes {
  std::string network, summary, outputs, error;
};

class Determinism : public testing::TestWithParam<const char*> {
protected:
  void SetUp() override {
    NewNetwork(dir / "net", 3, 2, 2, 8);
    // 300 rows: five chunks of rows to share among threads.
    const talvo::DataSet data = RandomData(3, 2, 300, 21);
    talvo::SaveData(data, dir / "rows.data", talvo::DataFormat::kFann);
    WriteFile(dir / "inputs.csv", InputsCsv(data));
    // A network of the layer form, scaled by the rows, besides.
    ASSERT_EQ(RunTalvo({"new", "--layers", "3,8,5,2", "--hidden-activation", "tanh", "--seed", "4",
                        "-o", dir / "layered.net"})
                  .status,
              0);
    ASSERT_EQ(RunTalvo({"scale", dir / "layered.net", dir / "rows.data"}).status, 0);
  }

  Bytes Everything(const std::string& net, const std::optional<std::string>& kernel,
                   const std::string& threads) {
    const std::string out = dir / ("out-" + net + "-" + kernel.value_or("unset") + "-" + threads);
    const auto run = [&](std::vector<std::string> args) {
      TalvoRun r;
      r.args = std::move(args);
      r.environment = {{"TALVO_KERNEL", kernel}};
      const TalvoOutcome outcome = RunTalvo(r);
      EXPECT_EQ(outcome.status, 0) << outcome.err;
      return outcome;
    };
    Bytes bytes;
    bytes.summary = run({"train", dir / net, dir / "rows.data", "-o", out, "--algorithm",
                         GetParam(), "--epochs", "30", "--validation", "0.1", "--threads", threads})
                        .err;
    bytes.network = ReadFile(out);
    bytes.outputs = run({"run", out, dir / "inputs.csv"}).out;
    bytes.error = run({"test", out, dir / "rows.data"}).out;
    return bytes;
  }

  // Every kernel and thread count gives what the defaults give.
  void ExpectTheSameBytes(const std::string& net) {
    const Bytes reference = Everything(net, std::nullopt, "0");
    ASSERT_FALSE(reference.outputs.empty()) << net;
    for (const std::optional<std::string>& kernel :
         {std::optional<std::string>(), std::optional<std::string>("plain"),
          std::optional<std::string>("avx2"), std::optional<std::string>("avx512")}) {
      for (const char* threads : {"1", "2"}) {
        const Bytes got = Everything(net, kernel, threads);
        const std::string what =
            net + ": TALVO_KERNEL=" + kernel.value_or("(unset)") + " --threads " + threads;
        EXPECT_EQ(got.network, reference.network) << what;
        EXPECT_EQ(Summary(got.summary), Summary(reference.summary)) << what;
        EXPECT_EQ(got.outputs, reference.outputs) << what;
        EXPECT_EQ(got.error, reference.error) << what;
      }
    }
  }

  TempDir dir;
};


TEST_P(Determinism, EveryKernelAndThreadCountWritesTheSameBytes) {
  for (const char* net : {"net", "layered.net"}) ExpectTheSameBytes(net);
}

INSTANTIATE_TEST_SUITE_P(Algorithms, Determinism, testing::Values("incremental", "batch", "rprop"));

// A kernel the model does not know is refused: status 2, "talvo: " and the
// model's reason, for every subcommand that evaluates.
TEST(UnknownKernel, IsRefused) {
  TempDir dir;
  NewNetwork(dir / "net", 2, 1, 1, 2);
  WriteFile(dir / "xor.csv", "0,0,0\n0,1,1\n1,0,1\n1,1,0\n");
  WriteFile(dir / "inputs.csv", "0,0\n0,1\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"run", dir / "net", dir / "inputs.csv"},
        std::vector<std::string>{"test", dir / "net", dir / "xor.csv"},
        std::vector<std::string>{"train", dir / "net", dir / "xor.csv", "-o", dir / "out"}}) {
    TalvoRun run;
    run.args = args;
    run.environment = {{"TALVO_KERNEL", std::string("sse2")}};
    const TalvoOutcome outcome = RunTalvo(run);
    EXPECT_EQ(outcome.status, 2) << args[0];
    EXPECT_EQ(outcome.err.rfind("talvo: ", 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find("TALVO_KERNEL"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
  }
  EXPECT_FALSE(FileExists(dir / "out"));
}

}  // namespace
