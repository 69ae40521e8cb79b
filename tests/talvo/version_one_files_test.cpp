// Network files of version 1, as the program wrote them before version 2:
// every subcommand reads them as the same function with the same weights,
// and what it writes is of version 2. The expected values are the model's
// on talvo::Network(FeedForwardNet), whose equality to the old network the
// model's tests check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "talvo/feed_forward_net.h"
#include "talvo/files.h"
#include "talvo/network.h"
#include "talvo/network_files.h"
#include "talvo/number_text.h"
#include "talvo/training.h"
#include "talvo_process.h"
#include "temp_dir.h"
#include "test_data.h"

namespace {

class VersionOne : public testing::Test {
protected:
  void SetUp() override {
    WriteFile(dir / "old.net", talvo::NetworkText(old));
    talvo::SaveData(data, dir / "rows.data", talvo::DataFormat::kFann);
  }

  TempDir dir;
  const FeedForwardNet old{3, 2, 2, 4};
  const talvo::Network net{old};
  const talvo::DataSet data = RandomData(3, 2, 20, 17);
};

TEST_F(VersionOne, RunAndTestGiveTheNetworksNumbers) {
  const TalvoOutcome run = RunTalvo({"run", dir / "old.net", dir / "rows.data"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), data.rowCount);
  for (std::size_t r = 0; r < data.rowCount; ++r) {
    const std::vector<float> want =
        net.Evaluate(std::vector<float>(data.InputsOf(r), data.InputsOf(r) + 3));
    const std::vector<float> got = ParseOutputLine(lines[r]);
    ASSERT_EQ(got.size(), want.size()) << lines[r];
    EXPECT_EQ(std::memcmp(got.data(), want.data(), want.size() * sizeof(float)), 0) << lines[r];
  }
  const TalvoOutcome test = RunTalvo({"test", dir / "old.net", dir / "rows.data"});
  ASSERT_EQ(test.status, 0) << test.err;
  EXPECT_EQ(test.out, talvo::ShortestText(talvo::MeanSquaredError(net, data)) + "\n");
}

TEST_F(VersionOne, TrainAndConvertWriteVersionTwo) {
  talvo::Network trained = net;
  talvo::TrainingOptions options;
  options.maxEpochs = 15;
  talvo::Train(trained, data, options);
  const TalvoOutcome train = RunTalvo({"train", dir / "old.net", dir / "rows.data", "-o",
                                       dir / "new.net", "--epochs", "15", "--quiet"});
  ASSERT_EQ(train.status, 0) << train.err;
  EXPECT_EQ(ReadFile(dir / "new.net"), talvo::NetworkFileText(trained));

  const TalvoOutcome convert = RunTalvo({"convert", dir / "old.net", "-"});
  ASSERT_EQ(convert.status, 0) << convert.err;
  EXPECT_EQ(convert.out, talvo::FannFileText(net));
  EXPECT_EQ(ReadFile(dir / "old.net"), talvo::NetworkText(old)) << "IN must be left as it was";
}

// info keeps today's five lines for them, then the layers, all logistic
// at steepness 1, and no scaling: 4 x 4 + 4 x 5 + 2 x 5 = 46 weights.
TEST_F(VersionOne, InfoPrintsTheSizesAndTheLayers) {
  const TalvoOutcome info = RunTalvo({"info", dir / "old.net"});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.out,
            "inputs: 3\noutputs: 2\nhidden layers: 2\nhidden layer width: 4\nweights: 46\n"
            "layer 0 (hidden): 4 neurons, logistic, steepness 1\n"
            "layer 1 (hidden): 4 neurons, logistic, steepness 1\n"
            "layer 2 (output): 2 neurons, logistic, steepness 1\n"
            "input scaling: none\noutput scaling: none\n");
}

}  // namespace
