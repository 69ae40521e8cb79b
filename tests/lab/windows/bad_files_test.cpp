// What the user gets from files the lab cannot take and from training
// that meets a NaN or infinity: a message box with the loader's message
// (the file and the line), the counts or the limit, or where the value
// began in the words talvo train prints; and nothing changed, nothing
// half-written.
#include <filesystem>
#include <string>

#include <wx/choice.h>

#include "lab_core_support.h"
#include "lab_fixture.h"
#include "talvo/fann_network.h"
#include "talvo/files.h"
#include "talvo/training.h"
#include "temp_dir.h"

namespace {

using BadFiles = LabFixture;

struct BadFileCase {
  const char* name;
  const char* file;
  const char* text;     // nullptr: no such file
  bool network;
  const char* refusal;  // the lab's own refusal after the directory; nullptr: the loader's message
};

const BadFileCase kCases[] = {
    {"a network with a wrong first line", "a.net", "a network\n", true, nullptr},
    {"a network cut short", "b.net", "talvo-network 1\n2 1 1 3\n0.5\n", true, nullptr},
    {"a FANN network cut short", "f.net", "FANN_FLO_2.1\nnum_layers=3\n", true, nullptr},
    {"a missing network", "none.net", nullptr, true, nullptr},
    {"a network of other counts", "three.net", "", true,
     "three.net has 3 inputs and 1 output; the data has 2 inputs and 1 output: open data "
     "with as many first"},
    {"FANN data short of a number", "short.data", "2 2 1\n0 0\n0\n0 1\n", false, nullptr},
    {"CSV data with a word for a number", "word.csv", "0,0,0\n0,one,1\n", false, nullptr},
    {"missing data", "none.data", nullptr, false, nullptr},
    {"data of too many outputs", "wide.data", "1 1 17\n0\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n",
     false,
     "wide.data has 1 input and 17 outputs; the lab takes 1 to 64 inputs and 1 to 16 outputs"},
};

// What the model's loader says of the file at `path`: networks are read
// as talvo convert reads them, ours or FANN's.
std::string LoaderMessage(const std::string& path, bool network) {
  try {
    if (network) talvo::LoadAnyNetwork(path);
    else talvo::LoadData(path, talvo::DataFormatOf(path) == talvo::DataFormat::kCsv ? 2 : -1,
                         talvo::DataFormatOf(path) == talvo::DataFormat::kCsv ? 1 : -1);
  } catch (const talvo::FileError& e) {
    return e.what();
  }
  return "the loader took it";
}

TEST_F(BadFiles, EachGivesAMessageBoxNamingTheFaultAndChangesNothing) {
  TempDir dir;
  talvo::lab::LabDocument& d = frame->Document();
  const talvo::lab::EpochHistory* history = &d.History();
  const std::vector<float> weights = d.NetworkAt(0).Weights();
  dir.Write("three.net", talvo::NetworkText(FeedForwardNet(3, 1, 1, 2)));
  for (const BadFileCase& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.text != nullptr && *c.text != '\0') dir.Write(c.file, c.text);
    answers.seen.clear();
    const std::string path = dir.Path(c.file);
    const bool opened = c.network ? frame->OpenNetworkFile(path) : frame->OpenDataFile(path);
    EXPECT_FALSE(opened);
    ASSERT_EQ(answers.seen.size(), 1u);
    const DialogAnswers::Seen& box = answers.seen[0];
    EXPECT_EQ(box.caption, "Talvo Lab");
    EXPECT_NE(box.style & wxICON_ERROR, 0);
    const std::string expected =
        c.refusal != nullptr ? dir.Path(c.refusal) : LoaderMessage(path, c.network);
    EXPECT_EQ(box.text, wxString::FromUTF8(expected));
    if (c.refusal == nullptr) {
      EXPECT_TRUE(box.text.StartsWith(path + ":")) << "the file named first";
    }
    EXPECT_EQ(&d.History(), history);
    EXPECT_EQ(d.NetworkAt(0).Weights(), weights);
    EXPECT_EQ(d.DataDescription(), "XOR, 4 rows");
  }
}

// Saving through a temporary file (SaveNetwork): into a directory that is
// not there, and over a directory, the message names the file, and nothing
// is left behind or changed.
TEST_F(BadFiles, ASaveThatFailsSaysWhyAndLeavesNothingHalfWritten) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path("taken.net"));
  for (const char* name : {"missing/n.net", "taken.net"}) {
    SCOPED_TRACE(name);
    answers.seen.clear();
    EXPECT_FALSE(frame->SaveNetworkFile(dir.Path(name)));
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_TRUE(answers.seen[0].text.StartsWith(dir.Path(name) + ": ")) << answers.seen[0].text;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"taken.net"}) << "no temporary file left";
  }
  EXPECT_TRUE(frame->Document().NetworkPath().empty());
}

// Incremental training with momentum 1.5 multiplies every change by 1.5 a
// row until a weight overflows: the window says where it began, as
// talvo train says it, once, and keeps the last finite epoch.
TEST_F(BadFiles, TrainingThatMeetsANonFiniteValueSaysWhereItBegan) {
  talvo::lab::LabDocument& d = frame->Document();
  auto* algorithm = Find<wxChoice>(ID_Algorithm);
  algorithm->SetSelection(0);
  wxCommandEvent chosen(wxEVT_CHOICE, ID_Algorithm);
  chosen.SetEventObject(algorithm);
  algorithm->ProcessWindowEvent(chosen);
  TypeInto(ID_Momentum, "1.5");
  ASSERT_EQ(d.Options().momentum, 1.5f);

  talvo::Network expected = d.NetworkAt(0);
  const talvo::TrainingResult result = talvo::Train(expected, d.Data(), d.Options());
  ASSERT_EQ(result.reason, talvo::StopReason::kNonFinite);
  ASSERT_TRUE(result.nonFinite.has_value());

  Choose(ID_StartPause);
  ASSERT_TRUE(gui_test::WaitUntil([&] { return !answers.seen.empty(); }, std::chrono::seconds(20)));
  gui_test::Pump(std::chrono::milliseconds(200));
  ASSERT_EQ(answers.seen.size(), 1u) << "told once";
  const wxString text = answers.seen[0].text;
  EXPECT_TRUE(text.Contains("stopped: a value became NaN or infinite")) << text;
  EXPECT_TRUE(text.Contains(talvo::NonFiniteOriginText(*result.nonFinite))) << text;
  EXPECT_EQ(d.History().LastEpoch(), result.epochs);
  EXPECT_TRUE(SameBits(d.NetworkAt(result.epochs).Weights(), expected.Weights()));
  EXPECT_TRUE(Status(4).Contains(talvo::NonFiniteOriginText(*result.nonFinite)));

  // Start again: the training cannot go on, and says so in the status bar,
  // not in another box.
  Choose(ID_StartPause);
  gui_test::Pump(std::chrono::milliseconds(200));
  EXPECT_EQ(answers.seen.size(), 1u);
  EXPECT_EQ(d.History().LastEpoch(), result.epochs);
}

}  // namespace
