// The lab's document: its start, the files it opens and what they may not
// be (each fault the loader's message or the counts, and nothing changed),
// the network following the data, unsaved training, saving, the limits.
#include "app/lab/core/lab_document.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/lab/core/lab_limits.h"
#include "lab_core_support.h"
#include "talvo/fann_network.h"
#include "talvo/files.h"
#include "talvo/network_files.h"
#include "talvo/reachable_outputs.h"
#include "talvo/training.h"
#include "temp_dir.h"

namespace {

using talvo::lab::LabDocument;
using talvo::NetworkShape;

// Writes `net`, of FeedForwardNet's form, as a version 1 file.
void WriteNetwork(const TempDir& dir, const std::string& name, const talvo::Network& net) {
  dir.Write(name, talvo::NetworkText(net.ToFeedForwardNet()));
}

// What a refused change must leave: the same network, data and history.
struct Before {
  explicit Before(const LabDocument& d)
      : shape(d.Shape()),
        layers(d.Layers()),
        history(&d.History()),
        data(&d.Data()),
        weights(d.NetworkAt(0).Weights()) {}
  void ExpectUnchanged(const LabDocument& d) const {
    EXPECT_TRUE(d.Shape() == shape);
    EXPECT_TRUE(d.Layers() == layers);
    EXPECT_EQ(&d.History(), history);
    EXPECT_EQ(&d.Data(), data);
    EXPECT_EQ(d.NetworkAt(0).Weights(), weights);
  }
  std::optional<NetworkShape> shape;
  std::vector<talvo::Layer> layers;
  const talvo::lab::EpochHistory* history;
  const talvo::DataSet* data;
  std::vector<float> weights;
};

// Steps `count` epochs and waits for them.
void StepEpochs(LabDocument& d, int count) {
  const int64_t target = d.History().LastEpoch() + count;
  for (int i = 0; i < count; ++i) d.Step();
  ASSERT_TRUE(Eventually([&] { return d.History().LastEpoch() == target && !d.Status().running; }));
}

TEST(LabDocument, StartsOnXorWithTheReadmesFirstNetwork) {
  LabDocument d;
  EXPECT_EQ(d.DataDescription(), "XOR, 4 rows");
  EXPECT_EQ(d.Data().rowCount, 4u);
  EXPECT_TRUE((d.Shape() == NetworkShape{2, 1, 1, 3}));
  EXPECT_EQ(d.History().LastEpoch(), 0);
  EXPECT_FALSE(d.HasUnsavedTraining());
  EXPECT_FALSE(d.Status().running);
  EXPECT_TRUE(d.NetworkPath().empty());
}

struct BadFileCase {
  const char* name;
  const char* file;
  const char* text;
  const char* message;  // what() of the loader's FileError, after the directory
};

TEST(LabDocument, BadFilesGiveTheLoadersMessageAndChangeNothing) {
  const BadFileCase cases[] = {
      {"network, wrong first line", "a.net", "not a network\n", "a.net:1: "},
      {"network, cut short", "b.net", "talvo-network 1\n2 1 1 3\n0.5\n", "b.net:"},
      {"FANN data, a missing number", "c.data", "2 2 1\n0 0\n0\n0 1\n", "c.data:"},
      {"CSV data, a field that is no number", "d.csv", "0,0,0\n0,x,1\n", "d.csv:2: "},
  };
  TempDir dir;
  LabDocument d;
  const Before before(d);
  for (const BadFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write(c.file, c.text);
    const std::string path = dir.Path(c.file);
    const bool network = std::string(c.file).find(".net") != std::string::npos;
    try {
      if (network) d.OpenNetwork(path);
      else d.OpenData(path);
      ADD_FAILURE() << "opened";
    } catch (const talvo::FileError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(dir.Path(c.message), 0), 0u) << e.what();
      EXPECT_EQ(e.file(), path);
    }
    before.ExpectUnchanged(d);
  }
  EXPECT_THROW(d.OpenNetwork(dir.Path("missing.net")), talvo::FileError);
  before.ExpectUnchanged(d);
}

TEST(LabDocument, ANetworkOfOtherCountsIsRefusedNamingBoth) {
  TempDir dir;
  WriteNetwork(dir, "three.net", talvo::Network(3, 1, 1, 2));
  LabDocument d;
  const Before before(d);
  try {
    d.OpenNetwork(dir.Path("three.net"));
    ADD_FAILURE() << "opened";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), dir.Path("three.net") +
                                         " has 3 inputs and 1 output; the data has 2 inputs and "
                                         "1 output: open data with as many first");
  }
  before.ExpectUnchanged(d);
}

TEST(LabDocument, OpensANetworkOfTheDatasCountsAsItsEpochZero) {
  TempDir dir;
  talvo::Network wide(2, 1, 2, 5);
  wide.ImportWeights(FixedWeights(wide));
  WriteNetwork(dir, "wide.net", wide);
  LabDocument d;
  d.OpenNetwork(dir.Path("wide.net"));
  EXPECT_TRUE((d.Shape() == NetworkShape{2, 1, 2, 5}));
  EXPECT_TRUE(SameBits(d.NetworkAt(0).Weights(), wide.Weights()));
  EXPECT_EQ(d.NetworkPath(), dir.Path("wide.net"));
  EXPECT_FALSE(d.HasUnsavedTraining());
}

// A FANN network reads as talvo convert reads it: the same weights, bit
// for bit (FannFileText writes every weight so that it reads back
// exactly). The file is no network of ours, so a save must ask for a name.
TEST(LabDocument, OpensAFannNetworkAsConvertReadsIt) {
  TempDir dir;
  talvo::Network wide(2, 1, 2, 4);
  wide.ImportWeights(FixedWeights(wide));
  dir.Write("fann.net", talvo::FannFileText(wide));
  LabDocument d;
  d.OpenNetwork(dir.Path("fann.net"));
  EXPECT_TRUE((d.Shape() == talvo::NetworkShape{2, 1, 2, 4}));
  EXPECT_TRUE(SameBits(d.NetworkAt(0).Weights(), wide.Weights()));
  EXPECT_TRUE(d.NetworkPath().empty()) << "a save must not write our format over FANN's";
  EXPECT_FALSE(d.HasUnsavedTraining());

  // FANN's file of other counts is refused as ours is, naming both.
  talvo::Network three(3, 1, 1, 2);
  dir.Write("three.net", talvo::FannFileText(three));
  const Before before(d);
  try {
    d.OpenNetwork(dir.Path("three.net"));
    ADD_FAILURE() << "a FANN network of 3 inputs opened over data of 2";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("has 3 inputs and 1 output"), std::string::npos)
        << e.what();
  }
  before.ExpectUnchanged(d);
}

// A change of data that throws the unsaved training away carries the
// network as last read or saved: here, never saved, the start's epoch 0;
// once saved at epoch 2 and trained on, epoch 2.
TEST(LabDocument, DiscardedTrainingIsNotCarriedToNewData) {
  LabDocument d;
  const std::vector<float> untrained = d.NetworkAt(0).Weights();
  StepEpochs(d, 3);
  ASSERT_FALSE(SameBits(d.NetworkAt(3).Weights(), untrained)) << "training changed nothing";
  talvo::lab::BuiltinChoice moons;
  moons.set = talvo::lab::BuiltinSet::kTwoMoons;
  d.UseBuiltin(moons, talvo::lab::KeptWeights::kSaved);
  EXPECT_TRUE(SameBits(d.NetworkAt(0).Weights(), untrained));

  TempDir dir;
  StepEpochs(d, 2);
  d.SaveNetwork(dir.Path("two.net"), 2);
  const std::vector<float> saved = d.NetworkAt(2).Weights();
  StepEpochs(d, 2);
  dir.Write("xor.data", "4 2 1\n0 0\n0\n0 1\n1\n1 0\n1\n1 1\n0\n");
  d.OpenData(dir.Path("xor.data"), talvo::lab::KeptWeights::kSaved);
  EXPECT_TRUE(SameBits(d.NetworkAt(0).Weights(), saved));
  EXPECT_FALSE(d.HasUnsavedTraining()) << "epoch 0 is what two.net holds";
}

TEST(LabDocument, TheNetworkFollowsTheDatasCounts) {
  TempDir dir;
  dir.Write("three.data", "2 3 2\n1 2 3\n0 1\n4 5 6\n1 0\n");
  LabDocument d;
  StepEpochs(d, 2);
  const std::vector<float> trained = d.NetworkAt(2).Weights();

  // FANN data of other counts: fresh weights in the present hidden shape.
  d.OpenData(dir.Path("three.data"));
  EXPECT_TRUE((d.Shape() == NetworkShape{3, 2, 1, 3}));
  EXPECT_EQ(d.DataDescription(), "three.data");
  EXPECT_EQ(d.History().LastEpoch(), 0);

  // CSV rows split by the network's counts, which they then match: the
  // network keeps its weights at the last epoch.
  StepEpochs(d, 1);
  const std::vector<float> afterOne = d.NetworkAt(1).Weights();
  dir.Write("rows.csv", "1,2,3,0,1\n4,5,6,1,0\n7,8,9,1,1\n");
  d.OpenData(dir.Path("rows.csv"));
  EXPECT_EQ(d.Data().rowCount, 3u);
  EXPECT_TRUE((d.Shape() == NetworkShape{3, 2, 1, 3}));
  EXPECT_TRUE(SameBits(d.NetworkAt(0).Weights(), afterOne));

  // A built-in set: two inputs, one output again, so fresh weights.
  talvo::lab::BuiltinChoice moons;
  moons.set = talvo::lab::BuiltinSet::kTwoMoons;
  moons.rows = 64;
  d.UseBuiltin(moons);
  EXPECT_TRUE((d.Shape() == NetworkShape{2, 1, 1, 3}));
  EXPECT_EQ(d.DataDescription(), "two moons, 64 rows");
  EXPECT_FALSE(SameBits(d.NetworkAt(0).Weights(), trained));
}

TEST(LabDocument, OpensNetworkAndDataAsTalvoTrainReadsThem) {
  TempDir dir;
  talvo::Network net(3, 2, 1, 4);
  net.ImportWeights(FixedWeights(net));
  WriteNetwork(dir, "n.net", net);
  dir.Write("rows.csv", "1,2,3,0,1\n4,5,6,1,0\n");
  dir.Write("other.data", "1 2 1\n1 2\n0\n");
  LabDocument d;
  d.OpenNetworkAndData(dir.Path("n.net"), dir.Path("rows.csv"));
  EXPECT_TRUE((d.Shape() == NetworkShape{3, 2, 1, 4}));
  EXPECT_EQ(d.Data().rowCount, 2u);
  const Before before(d);
  EXPECT_THROW(d.OpenNetworkAndData(dir.Path("n.net"), dir.Path("other.data")), talvo::FileError)
      << "FANN data of other counts than the network's";
  before.ExpectUnchanged(d);

  // Trained to the end, the lab's network is Train's.
  talvo::TrainingOptions o = d.Options();
  o.maxEpochs = 25;
  o.algorithm = talvo::TrainingAlgorithm::kBatch;
  d.SetOptions(o);
  d.Start();
  ASSERT_TRUE(Eventually([&] { return d.Status().stop.has_value(); }));
  talvo::Network expected = net;
  talvo::Train(expected, d.Data(), o);
  EXPECT_TRUE(SameBits(d.NetworkAt(25).Weights(), expected.Weights()));
}

TEST(LabDocument, TrainingIsUnsavedUntilItsLastEpochIsSaved) {
  TempDir dir;
  LabDocument d;
  StepEpochs(d, 3);
  EXPECT_TRUE(d.HasUnsavedTraining());
  d.SaveNetwork(dir.Path("three.net"), 3);
  EXPECT_FALSE(d.HasUnsavedTraining());
  EXPECT_EQ(d.NetworkPath(), dir.Path("three.net"));
  EXPECT_TRUE(SameBits(talvo::NetworkFromFile(dir.Path("three.net")).net.Weights(),
                       d.NetworkAt(3).Weights()));
  StepEpochs(d, 2);
  EXPECT_TRUE(d.HasUnsavedTraining());
  d.SaveNetwork(dir.Path("five.net"), 5);
  d.SaveNetwork(dir.Path("two.net"), 2);
  EXPECT_TRUE(d.HasUnsavedTraining()) << "the file holds epoch 2 of 5";
  // A failed save leaves the old file and the training unsaved.
  EXPECT_THROW(d.SaveNetwork(dir.Path("no/such/dir.net"), 5), talvo::FileError);
  EXPECT_TRUE(d.HasUnsavedTraining());
  EXPECT_EQ(d.NetworkPath(), dir.Path("two.net"));
}

// Saving over the data file the network trains on, by its name or a link
// to it, is refused and writes nothing; over the network's own file it is
// what Save does.
TEST(LabDocument, SavingOverTheDataFileIsRefused) {
  TempDir dir;
  WriteNetwork(dir, "a.net", talvo::Network(2, 1, 1, 3));
  talvo::SaveData(talvo::DataSet{2, 1, 1, {0.5f, 1.0f}, {1.0f}}, dir.Path("rows.data"),
                  talvo::DataFormat::kFann);
  const std::string rows = dir.Read("rows.data");
  ASSERT_EQ(::symlink("rows.data", dir.Path("link").c_str()), 0);
  LabDocument d;
  d.OpenNetworkAndData(dir.Path("a.net"), dir.Path("rows.data"));
  for (const char* name : {"rows.data", "link"}) {
    SCOPED_TRACE(name);
    try {
      d.SaveNetwork(dir.Path(name), 0);
      ADD_FAILURE() << "saved";
    } catch (const talvo::FileError& e) {
      EXPECT_EQ(std::string(e.what()), dir.Path(name) + ": will not write over the input " +
                                           dir.Path("rows.data") + " (the same file)");
    }
  }
  EXPECT_EQ(dir.Read("rows.data"), rows);
  EXPECT_EQ(d.NetworkPath(), dir.Path("a.net"));
  d.SaveNetwork(dir.Path("a.net"), 0);
  EXPECT_EQ(dir.Read("a.net"), talvo::NetworkFileText(d.NetworkAt(0)));
}

TEST(LabDocument, RefusesShapesAndOptionsBeyondItsLimits) {
  LabDocument d;
  const Before before(d);
  EXPECT_THROW(d.Reshape(talvo::lab::kMaxHiddenLayers + 1, 3), std::invalid_argument);
  EXPECT_THROW(d.Reshape(1, talvo::lab::kMaxHiddenWidth + 1), std::invalid_argument);
  EXPECT_THROW(d.Reshape(2, 0), std::invalid_argument);
  talvo::TrainingOptions o = d.Options();
  o.maxEpochs = talvo::lab::kMaxEpochLimit + 1;
  EXPECT_THROW(d.SetOptions(o), std::invalid_argument);
  o = d.Options();
  o.rate = INFINITY;
  EXPECT_THROW(d.SetOptions(o), std::invalid_argument);
  before.ExpectUnchanged(d);
  EXPECT_EQ(d.Options().maxEpochs, 1000);

  d.Reshape(talvo::lab::kMaxHiddenLayers, talvo::lab::kMaxHiddenWidth);
  EXPECT_TRUE(
      (d.Shape() == NetworkShape{2, 1, talvo::lab::kMaxHiddenLayers, talvo::lab::kMaxHiddenWidth}));
  d.Reshape(0, 7);
  EXPECT_TRUE((d.Shape() == NetworkShape{2, 1, 0, 0})) << "no hidden layer, no width";
}

TEST(LabDocument, DataBeyondTheLimitsIsRefused) {
  TempDir dir;
  std::string wide = "1 65 1\n";
  for (int i = 0; i < 65; ++i) wide += "0 ";
  wide += "\n1\n";
  dir.Write("wide.data", wide);
  LabDocument d;
  const Before before(d);
  try {
    d.OpenData(dir.Path("wide.data"));
    ADD_FAILURE() << "opened";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), dir.Path("wide.data") +
                                         " has 65 inputs and 1 output; the lab takes 1 to 64 "
                                         "inputs and 1 to 16 outputs");
  }
  before.ExpectUnchanged(d);
}

// A change of network or data while training: the old training stops, the
// new history starts paused at epoch 0.
TEST(LabDocument, ChangesWhileTrainingStartPausedAtEpochZero) {
  LabDocument d;
  talvo::TrainingOptions o = d.Options();
  o.maxEpochs = talvo::lab::kMaxEpochLimit;
  d.SetOptions(o);
  using Change = void (*)(LabDocument&);
  const Change changes[] = {
      [](LabDocument& doc) { doc.Reset(); },
      [](LabDocument& doc) { doc.Reshape(2, 4); },
      [](LabDocument& doc) { doc.UseBuiltin(talvo::lab::BuiltinChoice{}); },
  };
  for (const Change change : changes) {
    d.Start();
    ASSERT_TRUE(Eventually([&] { return d.History().LastEpoch() >= 5; }));
    const talvo::lab::EpochHistory* old = &d.History();
    change(d);
    EXPECT_NE(&d.History(), old);
    EXPECT_EQ(d.History().LastEpoch(), 0);
    EXPECT_FALSE(d.Status().running);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(d.History().LastEpoch(), 0) << "paused";
    EXPECT_EQ(d.Options().maxEpochs, talvo::lab::kMaxEpochLimit) << "options are kept";
  }
}

// A validation share that holds out none of XOR's four rows (4 x 0.1 =
// 0.4, rounded down to 0) is refused by the training, the refusal naming
// the built-in data, and training goes on with the options before it.
TEST(LabDocument, AShareThatHoldsOutNoRowIsRefusedNamingTheData) {
  LabDocument d;
  talvo::TrainingOptions o = d.Options();
  o.validationFraction = 0.1;
  d.SetOptions(o);
  StepEpochs(d, 1);
  EXPECT_EQ(d.Status().refusal,
            "the built-in data (XOR, 4 rows): the validation share 0.1 holds out no row: 4 rows "
            "times 0.1, rounded down, is 0");
  EXPECT_EQ(d.History().LastEpoch(), 1);
  EXPECT_TRUE(std::isnan(d.History().ReportAt(1).validationError)) << "no rows were held out";
}

}  // namespace

namespace {

// FANN's symmetric XOR: desired outputs -1 and 1, the first -1 on line 3.
const char kSymmetricXor[] = "4 2 1\n-1 -1\n-1\n-1 1\n1\n1 -1\n1\n1 1\n-1\n";

// The data's warning lasts as long as the data: opened with it, kept by a
// new network, gone with other data.
TEST(LabDocumentDataWarning, FollowsTheData) {
  TempDir dir;
  dir.Write("sym.data", kSymmetricXor);
  dir.Write("xor.csv", "0,0,0\n0,1,1\n1,0,1\n1,1,0\n");
  const std::string sym = dir.Path("sym.data");
  const std::string expected = *talvo::UnreachableOutputWarning(talvo::LoadData(sym, 2, 1), sym);
  ASSERT_EQ(expected.rfind(sym + ":3: warning: output 1 of row 1 is -1, ", 0), 0u) << expected;

  LabDocument d;
  EXPECT_EQ(d.DataWarning(), "");
  d.OpenData(sym);
  EXPECT_EQ(d.DataWarning(), expected);
  d.Reset();
  d.Reshape(2, 4);
  EXPECT_EQ(d.DataWarning(), expected);
  d.OpenData(dir.Path("xor.csv"));
  EXPECT_EQ(d.DataWarning(), "");
  d.OpenData(sym);
  d.UseBuiltin(talvo::lab::BuiltinChoice{});
  EXPECT_EQ(d.DataWarning(), "");

  WriteNetwork(dir, "net", talvo::Network(2, 1, 1, 3));
  d.OpenNetworkAndData(dir.Path("net"), sym);
  EXPECT_EQ(d.DataWarning(), expected);
  // Refused data leaves the warning of the data kept.
  dir.Write("bad.data", "4 2 1\n-1\n");
  EXPECT_THROW(d.OpenData(dir.Path("bad.data")), talvo::FileError);
  EXPECT_EQ(d.DataWarning(), expected);
}

}  // namespace
