// The panel's network controls: layer widths typed in (read, refused with
// a message, limits refused in a message box, nothing changed), the
// activations offered as the model's table offers them and applied, the
// weight seed, and a network of the new form trained, saved and opened
// again in the window.
#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/stattext.h>

#include "lab_core_support.h"
#include "lab_fixture.h"
#include "talvo/activation.h"
#include "talvo/network_files.h"
#include "talvo/training.h"
#include "temp_dir.h"

namespace {

using talvo::Activation;
using talvo::Layer;
using NetworkControls = LabFixture;

// The panel's line of the layers in words.
wxString LayersLine(const LabFrame& frame) {
  for (const wxWindow* w : frame.FindWindow(ID_HiddenWidths)->GetParent()->GetChildren()) {
    const auto* text = dynamic_cast<const wxStaticText*>(w);
    if (text != nullptr && text->GetLabel().StartsWith("layers ")) return text->GetLabel();
  }
  return wxEmptyString;
}

std::vector<wxString> Items(const wxChoice& choice) {
  std::vector<wxString> items;
  for (unsigned i = 0; i < choice.GetCount(); ++i) items.push_back(choice.GetString(i));
  return items;
}

TEST_F(NetworkControls, WidthsTypedInMakeALayerEach) {
  EnterInto(ID_HiddenWidths, "16, 8");
  const talvo::lab::LabDocument& d = frame->Document();
  const std::vector<Layer> expected = {{16}, {8}, {1}};
  EXPECT_EQ(d.Layers(), expected);
  EXPECT_EQ(Find<wxSpinCtrl>(ID_HiddenLayers)->GetValue(), 2);
  EXPECT_EQ(Find<wxSpinCtrl>(ID_Width)->GetValue(), 16) << "the first layer's width";
  EXPECT_EQ(LayersLine(*frame), "layers 16 logistic, 8 logistic, 1 logistic");
  EXPECT_EQ(frame->ShownNetwork().Layers(), expected);
  // The spin controls still make layers of one width.
  SpinTo(ID_Width, 5);
  EXPECT_EQ(d.Layers(), (std::vector<Layer>{{5}, {5}, {1}}));
  EXPECT_EQ(Find<wxTextCtrl>(ID_HiddenWidths)->GetValue(), "5, 5");
  // No widths: no hidden layer.
  EnterInto(ID_HiddenWidths, " ");
  EXPECT_EQ(d.Layers(), std::vector<Layer>{{1}});
  EXPECT_EQ(Find<wxSpinCtrl>(ID_HiddenLayers)->GetValue(), 0);
  EXPECT_TRUE(answers.seen.empty()) << "nothing trained, nothing asked";
}

TEST_F(NetworkControls, WidthsThatDoNotReadAreMarkedAndNamed) {
  const talvo::lab::LabDocument& d = frame->Document();
  const talvo::lab::EpochHistory* history = &d.History();
  auto* field = Find<wxTextCtrl>(ID_HiddenWidths);
  const wxColour normal = field->GetBackgroundColour();
  EnterInto(ID_HiddenWidths, "16, x");
  EXPECT_EQ(&d.History(), history) << "nothing sent";
  EXPECT_EQ(d.Layers(), (std::vector<Layer>{{3}, {1}}));
  EXPECT_NE(field->GetBackgroundColour(), normal) << "marked";
  EXPECT_EQ(Status(4), "layer widths: \"x\" is not a width: give each hidden layer's neurons, "
                       "as 16, 8");
  EXPECT_TRUE(answers.seen.empty());
  // Read again, the mark goes.
  EnterInto(ID_HiddenWidths, "4");
  EXPECT_EQ(d.Layers(), (std::vector<Layer>{{4}, {1}}));
  EXPECT_EQ(field->GetBackgroundColour(), normal);
}

TEST_F(NetworkControls, WidthsBeyondTheLimitsAreRefusedInAMessage) {
  const talvo::lab::LabDocument& d = frame->Document();
  const std::vector<float> weights = d.NetworkAt(0).Weights();
  const char* cases[][2] = {{"8, 40", "the lab takes hidden layers of 1 to 32 neurons"},
                            {"2 2 2 2 2", "the lab takes at most 4 hidden layers"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    answers.seen.clear();
    EnterInto(ID_HiddenWidths, c[0]);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text, c[1]);
    EXPECT_NE(answers.seen[0].style & wxICON_ERROR, 0);
    EXPECT_TRUE(SameBits(d.NetworkAt(0).Weights(), weights));
    EXPECT_EQ(Find<wxTextCtrl>(ID_HiddenWidths)->GetValue(), "3") << "the field went back";
  }
}

TEST_F(NetworkControls, TheActivationsAreTheTablesOfferedOnesWithTheirHelp) {
  for (const bool output : {false, true}) {
    SCOPED_TRACE(output ? "output" : "hidden");
    const auto* choice = Find<wxChoice>(output ? ID_OutputActivation : ID_HiddenActivation);
    std::vector<wxString> offered;
    const wxString tip = choice->GetToolTipText();
    for (const talvo::ActivationInfo& a : talvo::Activations()) {
      if (!(output ? a.offeredOutput : a.offeredHidden)) continue;
      offered.push_back(a.name);
      EXPECT_TRUE(tip.Contains(wxString(a.name) + ": " + a.help)) << tip;
    }
    EXPECT_EQ(Items(*choice), offered);
    EXPECT_TRUE(tip.Contains(output ? "talvo new --output-activation"
                                    : "talvo new --hidden-activation"));
  }
}

TEST_F(NetworkControls, ChosenActivationsApplyToTheirLayers) {
  const talvo::lab::LabDocument& d = frame->Document();
  EnterInto(ID_HiddenWidths, "4, 2");
  PickIn(ID_HiddenActivation, "relu");
  PickIn(ID_OutputActivation, "linear");
  const std::vector<Layer> expected = {
      {4, Activation::kRelu, 1.0f}, {2, Activation::kRelu, 1.0f}, {1, Activation::kLinear, 1.0f}};
  EXPECT_EQ(d.Layers(), expected);
  EXPECT_EQ(LayersLine(*frame), "layers 4 relu, 2 relu, 1 linear");
  // Without a seed a network of another form than FeedForwardNet's is
  // seed 0's.
  EXPECT_TRUE(SameBits(d.NetworkAt(0).Weights(), talvo::Network(2, expected, 0).Weights()));
  // New widths keep the activations chosen.
  EnterInto(ID_HiddenWidths, "3");
  EXPECT_EQ(d.Layers(), (std::vector<Layer>{{3, Activation::kRelu, 1.0f},
                                            {1, Activation::kLinear, 1.0f}}));
}

TEST_F(NetworkControls, TheWeightSeedDrawsTheWeights) {
  const talvo::lab::LabDocument& d = frame->Document();
  PickIn(ID_HiddenActivation, "tanh");
  EnterInto(ID_WeightSeed, "7");
  const std::vector<Layer> layers = {{3, Activation::kTanh, 1.0f}, {1}};
  EXPECT_TRUE(SameBits(d.NetworkAt(0).Weights(), talvo::Network(2, layers, 7).Weights()));
  Choose(ID_Reset);
  EXPECT_TRUE(SameBits(d.NetworkAt(0).Weights(), talvo::Network(2, layers, 7).Weights()))
      << "the same seed, the same weights";
  const talvo::lab::EpochHistory* history = &d.History();
  EnterInto(ID_WeightSeed, "-7");
  EXPECT_EQ(&d.History(), history);
  EXPECT_TRUE(Status(4).StartsWith("weight seed: \"-7\" is not a seed")) << Status(4);
}

// Two moons learnt by a 2-16-8-1 tanh network in the window, as Train
// trains it; saved and opened again, the panel shows it as it was.
TEST_F(NetworkControls, ANetworkOfTheNewFormTrainsSavesAndOpensAgain) {
  wxMenuBar* bar = frame->GetMenuBar();
  bar->Check(ID_Rows256, true);
  Choose(ID_DataTwoMoons);
  EnterInto(ID_HiddenWidths, "16, 8");
  PickIn(ID_HiddenActivation, "tanh");
  EnterInto(ID_WeightSeed, "1");
  SpinTo(ID_EpochLimit, 150);
  Choose(ID_StartPause);
  ASSERT_TRUE(WaitUntilTrained());
  const talvo::lab::LabDocument& d = frame->Document();
  ASSERT_EQ(d.History().LastEpoch(), 150);

  talvo::Network expected = d.NetworkAt(0);
  talvo::TrainingOptions o = d.Options();
  const talvo::TrainingResult result = talvo::Train(expected, d.Data(), o);
  EXPECT_TRUE(SameBits(frame->ShownNetwork().Weights(), expected.Weights()));
  EXPECT_EQ(d.History().ReportAt(150).trainingError, result.trainingError);
  // Two moons with noise 0 are separable: learnt well past chance (0.25).
  EXPECT_LT(result.trainingError, 0.05);

  TempDir dir;
  ASSERT_TRUE(frame->SaveNetworkFile(dir.Path("moons.net")));
  SpinTo(ID_Width, 4);  // something else, unasked: the training is saved
  ASSERT_TRUE(answers.seen.empty());
  ASSERT_TRUE(frame->OpenNetworkFile(dir.Path("moons.net")));
  EXPECT_TRUE(SameBits(frame->ShownNetwork().Weights(), expected.Weights()));
  EXPECT_EQ(Find<wxTextCtrl>(ID_HiddenWidths)->GetValue(), "16, 8");
  EXPECT_EQ(Find<wxChoice>(ID_HiddenActivation)->GetStringSelection(), "tanh");
  EXPECT_EQ(Find<wxChoice>(ID_OutputActivation)->GetStringSelection(), "logistic");
  EXPECT_EQ(LayersLine(*frame), "layers 16 tanh, 8 tanh, 1 logistic");
}

// A FANN network's stepwise layers are no choice's offer: the choice shows
// none, the line of layers says what they are, and a choice made applies.
TEST_F(NetworkControls, LayersNoChoiceOffersShowAsTheyAre) {
  TempDir dir;
  const talvo::Network net(2, {{3, Activation::kStepwiseSymmetric, 0.5f},
                               {1, Activation::kStepwise, 0.5f}},
                           4);
  dir.Write("fann.net", talvo::FannFileText(net));
  ASSERT_TRUE(frame->OpenNetworkFile(dir.Path("fann.net")));
  EXPECT_EQ(frame->Document().Layers(), net.Layers());
  EXPECT_EQ(Find<wxChoice>(ID_HiddenActivation)->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(Find<wxChoice>(ID_OutputActivation)->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(LayersLine(*frame), "layers 3 stepwise-symmetric x0.5, 1 stepwise x0.5");
  PickIn(ID_HiddenActivation, "tanh");
  EXPECT_EQ(frame->Document().Layers().front(), (Layer{3, Activation::kTanh, 1.0f}));
}

}  // namespace
