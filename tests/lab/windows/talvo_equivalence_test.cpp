// The lab trains as talvo train does: the same network file, data and
// options, set in the window's controls, give the network the talvo
// program writes, its file byte for byte as the lab writes a network (the
// network file's version 2, whichever version talvo wrote).
#include <ostream>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>

#include "lab_fixture.h"
#include "run_program.h"
#include "talvo/network_files.h"
#include "temp_dir.h"

namespace {

struct TrainCase {
  const char* name;
  const char* data;               // FANN data, or CSV for a name ending in .csv
  const char* dataName;
  std::vector<std::string> shape;  // talvo new's sizes
  std::vector<std::string> options;  // talvo train's
  // The same in the window's controls.
  int algorithm;  // the choice's index: incremental, batch, rprop
  const char* rate;
  const char* momentum;
  int epochs;
  const char* targetError;
  const char* validation;
  int patience;
  bool shuffle;
  const char* seed;
};

// Sixteen rows of a ring of points about (0.5, 0.5): output 1 inside.
const char* kRing =
    "16 2 1\n0.5 0.5\n1\n0.6 0.5\n1\n0.4 0.55\n1\n0.5 0.4\n1\n0.55 0.6\n1\n0.45 0.45\n1\n"
    "0.62 0.58\n1\n0.38 0.42\n1\n0 0\n0\n1 1\n0\n0 1\n0\n1 0\n0\n0.5 0\n0\n0 0.5\n0\n1 0.5\n0\n"
    "0.5 1\n0\n";

const TrainCase kCases[] = {
    {"the README's XOR with a target error", "4 2 1\n0 0\n0\n0 1\n1\n1 0\n1\n1 1\n0\n", "xor.data",
     {"--inputs", "2", "--outputs", "1", "--hidden-layers", "1", "--width", "3"},
     {"--target-error", "0.0001"}, 2, "0.7", "0", 1000, "0.0001", "0", 10, false, "0"},
    {"incremental with momentum, shuffled, validation and early stop", kRing, "ring.data",
     {"--inputs", "2", "--outputs", "1", "--hidden-layers", "2", "--width", "4"},
     {"--algorithm", "incremental", "--rate", "0.4", "--momentum", "0.3", "--epochs", "400",
      "--shuffle", "--seed", "9", "--validation", "0.25", "--patience", "5"},
     0, "0.4", "0.3", 400, "0", "0.25", 5, true, "9"},
    {"batch from CSV, to the epoch limit", "0,0,0,1\n0,1,1,0\n1,0,1,0\n1,1,0,1\n0.5,0.5,1,1\n",
     "rows.csv", {"--inputs", "2", "--outputs", "2", "--hidden-layers", "1", "--width", "5"},
     {"--algorithm", "batch", "--rate", "1.5", "--epochs", "80"}, 1, "1.5", "0", 80, "0", "0", 10,
     false, "0"},
};

void PrintTo(const TrainCase& c, std::ostream* os) { *os << c.name; }

class TalvoEquivalence : public LabFixture, public ::testing::WithParamInterface<TrainCase> {
protected:
  void SetOptionsInTheWindow(const TrainCase& c) {
    auto* algorithm = Find<wxChoice>(ID_Algorithm);
    algorithm->SetSelection(c.algorithm);
    wxCommandEvent chosen(wxEVT_CHOICE, ID_Algorithm);
    chosen.SetEventObject(algorithm);
    algorithm->ProcessWindowEvent(chosen);
    TypeInto(ID_Rate, c.rate);
    TypeInto(ID_Momentum, c.momentum);
    SpinTo(ID_EpochLimit, c.epochs);
    TypeInto(ID_TargetError, c.targetError);
    TypeInto(ID_Validation, c.validation);
    SpinTo(ID_Patience, c.patience);
    auto* shuffle = Find<wxCheckBox>(ID_Shuffle);
    shuffle->SetValue(c.shuffle);
    wxCommandEvent checked(wxEVT_CHECKBOX, ID_Shuffle);
    checked.SetEventObject(shuffle);
    checked.SetInt(c.shuffle);
    shuffle->ProcessWindowEvent(checked);
    TypeInto(ID_Seed, c.seed);
  }
};

TEST_P(TalvoEquivalence, WritesTheNetworkTalvoTrainWrites) {
  const TrainCase& c = GetParam();
  TempDir dir;
  dir.Write(c.dataName, c.data);
  std::vector<std::string> make = {TALVO_PROGRAM, "new"};
  make.insert(make.end(), c.shape.begin(), c.shape.end());
  make.insert(make.end(), {"-o", dir.Path("start.net")});
  std::string said;
  ASSERT_EQ(RunProgram(make, &said), 0) << said;
  std::vector<std::string> train = {TALVO_PROGRAM, "train", dir.Path("start.net"),
                                    dir.Path(c.dataName), "-o", dir.Path("talvo.net"), "--quiet"};
  train.insert(train.end(), c.options.begin(), c.options.end());
  ASSERT_EQ(RunProgram(train, &said), 0) << said;

  ASSERT_TRUE(frame->OpenNetworkAndDataFiles(dir.Path("start.net"), dir.Path(c.dataName)));
  SetOptionsInTheWindow(c);
  Choose(ID_StartPause);
  ASSERT_TRUE(WaitUntilTrained());
  ASSERT_TRUE(frame->Document().Status().stop.has_value());
  ASSERT_TRUE(frame->SaveNetworkFile(dir.Path("lab.net")));
  EXPECT_EQ(dir.Read("lab.net"),
            talvo::NetworkFileText(talvo::NetworkFromFile(dir.Path("talvo.net")).net));
  EXPECT_TRUE(answers.seen.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, TalvoEquivalence, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::to_string(info.index); });

}  // namespace
