// Every moment that could go wrong while the training thread runs: quitting
// (by the menu and by the close box), opening a file, choosing built-in
// data, a new shape, Reset (each asked first, and either answer), new
// options (applying from the next epoch, bit for bit), saving. Run under
// ThreadSanitizer too (ctest -L lab in the tsan preset).
#include <algorithm>
#include <functional>
#include <string>

#include <wx/choice.h>

#include "lab_core_support.h"
#include "lab_fixture.h"
#include "talvo/files.h"
#include "talvo/network_files.h"
#include "talvo/training_session.h"
#include "temp_dir.h"

namespace {

// The window training the spiral's 1024 rows for as long as a test takes
// (the lab's greatest epoch limit would take minutes), no target.
class WhileTraining : public LabFixture {
public:
  void SetUp() override {
    LabFixture::SetUp();
    StartTheSpiral();
  }

  void StartTheSpiral() {
    frame->GetMenuBar()->Check(ID_NoiseNone, true);
    frame->GetMenuBar()->Check(ID_Rows1024, true);
    Choose(ID_DataSpiral);
    SpinTo(ID_HiddenLayers, 1);
    SpinTo(ID_Width, 3);
    SpinTo(ID_EpochLimit, 100000);
    Choose(ID_StartPause);
    ASSERT_TRUE(gui_test::WaitUntil([&] { return frame->Document().History().LastEpoch() > 20; },
                                    std::chrono::seconds(30)));
  }

  // Whether the history `history` still gains epochs.
  bool StillTraining(const talvo::lab::EpochHistory& history) {
    const int64_t before = history.LastEpoch();
    return gui_test::WaitUntil([&] { return history.LastEpoch() > before; },
                               std::chrono::seconds(30));
  }
};

TEST_F(WhileTraining, QuitEndsTheWindowAndTheTraining) {
  Choose(ID_Quit);
  ASSERT_TRUE(gui_test::WaitUntil([&] {
    gui_test::ProcessIdle();
    return frame == nullptr;
  }));
  EXPECT_TRUE(wxTopLevelWindows.empty());
  EXPECT_TRUE(answers.seen.empty()) << "quitting asks nothing";
}

TEST_F(WhileTraining, TheCloseBoxEndsTheWindowAndTheTraining) {
  ASSERT_TRUE(gui_test::SendCloseRequest(*frame));
  ASSERT_TRUE(gui_test::WaitUntil([&] { return frame == nullptr; }));
  EXPECT_TRUE(wxTopLevelWindows.empty());
}

// A change that throws the training away, and how to make it.
struct DiscardCase {
  const char* name;
  // Whether the network keeps its counts, and so the weights last read or
  // saved (here the history's epoch 0), the training discarded.
  bool keepsTheNetwork;
  std::function<void(WhileTraining&, const TempDir&)> make;
};

const DiscardCase kDiscards[] = {
    {"open data", true,
     [](WhileTraining& t, const TempDir& dir) {
       dir.Write("xor.data", "4 2 1\n0 0\n0\n0 1\n1\n1 0\n1\n1 1\n0\n");
       t.frame->OpenDataFile(dir.Path("xor.data"));
     }},
    {"open a network", false,
     [](WhileTraining& t, const TempDir& dir) {
       dir.Write("n.net", talvo::NetworkText(FeedForwardNet(2, 1, 2, 2)));
       t.frame->OpenNetworkFile(dir.Path("n.net"));
     }},
    {"choose built-in data", true, [](WhileTraining& t, const TempDir&) { t.Choose(ID_DataTwoMoons); }},
    {"a new row count", true, [](WhileTraining& t, const TempDir&) {
       t.frame->GetMenuBar()->Check(ID_Rows256, true);
       t.Choose(ID_Rows256);
     }},
    {"a new width", false, [](WhileTraining& t, const TempDir&) { t.SpinTo(ID_Width, 5); }},
    {"a new number of hidden layers", false,
     [](WhileTraining& t, const TempDir&) { t.SpinTo(ID_HiddenLayers, 2); }},
    {"new layer widths", false,
     [](WhileTraining& t, const TempDir&) { t.EnterInto(ID_HiddenWidths, "6, 3"); }},
    {"a hidden activation", false,
     [](WhileTraining& t, const TempDir&) { t.PickIn(ID_HiddenActivation, "tanh"); }},
    {"an output activation", false,
     [](WhileTraining& t, const TempDir&) { t.PickIn(ID_OutputActivation, "linear"); }},
    {"a weight seed", false,
     [](WhileTraining& t, const TempDir&) { t.EnterInto(ID_WeightSeed, "5"); }},
    {"Reset", false, [](WhileTraining& t, const TempDir&) { t.Choose(ID_Reset); }},
    {"a new noise level", true,
     [](WhileTraining& t, const TempDir&) {
       t.frame->GetMenuBar()->Check(ID_NoiseHigh, true);
       t.Choose(ID_NoiseHigh);
     }},
};

TEST_F(WhileTraining, EveryChangeThatDiscardsTrainingAsksFirst) {
  TempDir dir;
  talvo::lab::LabDocument& d = frame->Document();
  for (const DiscardCase& c : kDiscards) {
    SCOPED_TRACE(c.name);
    // No: nothing changes, and the training goes on.
    answers.answer = wxID_NO;
    answers.seen.clear();
    const talvo::lab::EpochHistory* old = &d.History();
    const std::vector<talvo::Layer> layers = d.Layers();
    const talvo::lab::NetworkDesign design = d.Design();
    c.make(*this, dir);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_FALSE(answers.seen[0].file);
    EXPECT_TRUE(answers.seen[0].text.StartsWith("The training up to epoch "));
    EXPECT_NE(answers.seen[0].style & wxYES_NO, 0);
    EXPECT_NE(answers.seen[0].style & wxNO_DEFAULT, 0) << "No is the safe default";
    EXPECT_EQ(&d.History(), old);
    EXPECT_TRUE(d.Layers() == layers);
    // Every control of the network went back.
    EXPECT_EQ(Find<wxSpinCtrl>(ID_Width)->GetValue(), design.hiddenWidths.front());
    EXPECT_EQ(Find<wxSpinCtrl>(ID_HiddenLayers)->GetValue(),
              static_cast<int>(design.hiddenWidths.size()));
    EXPECT_EQ(Find<wxTextCtrl>(ID_HiddenWidths)->GetValue(),
              talvo::lab::HiddenWidthsText(design.hiddenWidths));
    EXPECT_EQ(Find<wxChoice>(ID_HiddenActivation)->GetStringSelection(),
              talvo::ActivationName(design.hidden));
    EXPECT_EQ(Find<wxChoice>(ID_OutputActivation)->GetStringSelection(),
              talvo::ActivationName(design.output));
    EXPECT_EQ(Find<wxTextCtrl>(ID_WeightSeed)->GetValue(), talvo::lab::SeedText(design.seed));
    EXPECT_TRUE(frame->GetMenuBar()->IsChecked(ID_NoiseNone));
    EXPECT_TRUE(frame->GetMenuBar()->IsChecked(ID_Rows1024));
    EXPECT_TRUE(StillTraining(d.History()));

    // Yes: a new history, paused at epoch 0, shown at once: in every view
    // its network, never the training thrown away.
    answers.answer = wxID_YES;
    answers.seen.clear();
    const std::vector<float> untrained = d.NetworkAt(0).Weights();
    c.make(*this, dir);
    const std::vector<float> shown = frame->ShownNetwork().Weights();
    EXPECT_TRUE(SameBits(shown, d.NetworkAt(0).Weights()));
    if (c.keepsTheNetwork) {
      EXPECT_TRUE(SameBits(shown, untrained)) << "the discarded training is shown";
    }
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_NE(&d.History(), old);
    EXPECT_EQ(d.History().LastEpoch(), 0);
    EXPECT_FALSE(d.Running());
    EXPECT_EQ(frame->ShownEpoch(), 0);
    gui_test::Pump(std::chrono::milliseconds(60));
    EXPECT_EQ(d.History().LastEpoch(), 0);
    EXPECT_EQ(frame->GetMenuBar()->GetLabel(ID_StartPause), "&Start\tF5");

    // Back to training the spiral, for the next case.
    StartTheSpiral();
  }
}

// New options while the epochs run: every epoch before the change ran with
// the old ones, every epoch from it with the new, as a session told
// between those two epochs gives them.
TEST_F(WhileTraining, NewOptionsApplyFromTheNextEpoch) {
  talvo::lab::LabDocument& d = frame->Document();
  auto* algorithm = Find<wxChoice>(ID_Algorithm);
  algorithm->SetSelection(0);  // incremental
  wxCommandEvent chosen(wxEVT_CHOICE, ID_Algorithm);
  chosen.SetEventObject(algorithm);
  algorithm->ProcessWindowEvent(chosen);
  TypeInto(ID_Rate, "0.3");
  TypeInto(ID_Momentum, "0.5");
  // Until a good stretch of epochs has run with the last change.
  ASSERT_TRUE(gui_test::WaitUntil([&] {
    const std::vector<int64_t> changes = d.History().OptionChanges();
    const int64_t last = d.History().LastEpoch();
    return d.History().OptionsAt(last).momentum == 0.5f && last > changes.back() + 50;
  }, std::chrono::seconds(30)));
  Choose(ID_StartPause);
  ASSERT_TRUE(WaitUntilPaused());

  const std::vector<int64_t> changes = d.History().OptionChanges();
  ASSERT_GE(changes.size(), 2u);
  const talvo::TrainingOptions last = d.History().OptionsAt(d.History().LastEpoch());
  EXPECT_EQ(last.algorithm, talvo::TrainingAlgorithm::kIncremental);
  EXPECT_EQ(last.rate, 0.3f);
  EXPECT_EQ(last.momentum, 0.5f);

  talvo::Network net = d.NetworkAt(0);
  talvo::TrainingSession session(net, d.Data(), d.History().OptionsAt(1));
  for (int64_t e = 1; e <= d.History().LastEpoch(); ++e) {
    if (std::find(changes.begin(), changes.end(), e) != changes.end()) {
      session.SetOptions(d.History().OptionsAt(e));
    }
    ASSERT_TRUE(session.RunEpoch().ran);
    ASSERT_TRUE(SameBits(d.History().WeightsAt(e), net.Weights())) << "epoch " << e;
  }
}

TEST_F(WhileTraining, AFieldThatDoesNotReadIsMarkedAndSendsNothing) {
  talvo::lab::LabDocument& d = frame->Document();
  const size_t before = d.History().OptionChanges().size();
  TypeInto(ID_Rate, "fast");
  gui_test::Pump(std::chrono::milliseconds(100));
  EXPECT_EQ(Find<wxTextCtrl>(ID_Rate)->GetBackgroundColour(), wxColour(255, 214, 214));
  EXPECT_EQ(d.Options().rate, 0.7f);
  EXPECT_EQ(d.History().OptionChanges().size(), before);
  TypeInto(ID_Validation, "1");
  EXPECT_EQ(d.Options().validationFraction, 0.0);
  TypeInto(ID_Rate, "0.7");
  TypeInto(ID_Validation, "0.25");
  EXPECT_EQ(d.Options().validationFraction, 0.25);
  EXPECT_TRUE(StillTraining(d.History()));
}

// Values that read as numbers but that the model's option table refuses,
// as talvo train and Python refuse them: marked, nothing sent.
TEST_F(WhileTraining, AValueOutOfRangeIsMarkedAndSendsNothing) {
  talvo::lab::LabDocument& d = frame->Document();
  const std::pair<int, const char*> refused[] = {
      {ID_Rate, "-0.5"}, {ID_TargetError, "nan"}, {ID_Validation, "-0.1"}, {ID_Seed, "-1"}};
  for (const auto& [id, text] : refused) {
    const size_t before = d.History().OptionChanges().size();
    TypeInto(id, text);
    gui_test::Pump(std::chrono::milliseconds(50));
    EXPECT_EQ(Find<wxTextCtrl>(id)->GetBackgroundColour(), wxColour(255, 214, 214)) << text;
    EXPECT_EQ(d.History().OptionChanges().size(), before) << text;
    // Taken, and recorded once the worker applies it, at the start of an
    // epoch: two epochs on, it is in the history (or was no change).
    TypeInto(id, "0");
    const int64_t sent = d.History().LastEpoch();
    EXPECT_TRUE(gui_test::WaitUntil([&] { return d.History().LastEpoch() >= sent + 2; })) << text;
  }
  EXPECT_EQ(d.Options().rate, 0.0f);
  EXPECT_TRUE(StillTraining(d.History()));
}

TEST_F(WhileTraining, SavingWritesTheEpochShown) {
  TempDir dir;
  ASSERT_TRUE(frame->SaveNetworkFile(dir.Path("now.net")));
  const int64_t saved = frame->ShownEpoch();
  EXPECT_EQ(dir.Read("now.net"), talvo::NetworkFileText(frame->Document().NetworkAt(saved)));
  EXPECT_TRUE(StillTraining(frame->Document().History()));
}

}  // namespace
