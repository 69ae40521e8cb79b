// The lab's window: title and place, its menus exactly, their keyboard
// accelerators (as GTK holds them, and pressed on the real keyboard), the
// status bar, and the controls: labels, tooltips, the order Tab visits
// them, and each label's mnemonic reaching its control.
#include <string>
#include <utility>
#include <vector>

#include <gtk/gtk.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include "gtk_toolkit.h"
#include "lab_core_support.h"
#include "lab_fixture.h"
#include "talvo/fann_network.h"
#include "talvo/network_files.h"
#include "talvo/training.h"
#include "temp_dir.h"
#include "talvo/training_options.h"

namespace {

using LabWindow = LabFixture;

TEST_F(LabWindow, IsTalvoLabAtTheTopLeftCorner) {
  EXPECT_EQ(frame->GetTitle(), "Talvo Lab");
  EXPECT_EQ(frame->GetParent(), nullptr);
  EXPECT_EQ(frame->GetWindowStyleFlag(), wxDEFAULT_FRAME_STYLE);
  EXPECT_EQ(gui_test::ScreenRectOf(*frame), wxRect(0, 0, 1120, 780));
}

struct ItemCase {
  int id;
  const char* label;        // as wx holds it, UTF-8: the accelerator after a tab
  const char* accelerator;  // GTK's name of it, "" for none
  wxItemKind kind;
};

struct MenuCase {
  const char* title;
  std::vector<ItemCase> items;  // separators and submenus as id wxID_SEPARATOR / 0
};

// Every menu, item by item: the labels the program promises, "…" being
// U+2026, and no accelerator but those named (none from GTK's stock).
TEST_F(LabWindow, MenusHoldExactlyTheirItemsAndAccelerators) {
  const MenuCase expected[] = {
      {"&File",
       {{ID_OpenNetwork, "&Open Network…\tCtrl+O", "<Primary>o", wxITEM_NORMAL},
        {ID_OpenData, "Open &Data…\tCtrl+D", "<Primary>d", wxITEM_NORMAL},
        {ID_SaveNetwork, "&Save Network\tCtrl+S", "<Primary>s", wxITEM_NORMAL},
        {ID_SaveNetworkAs, "Save Network &As…", "", wxITEM_NORMAL},
        {wxID_SEPARATOR, "", "", wxITEM_SEPARATOR},
        {ID_Quit, "&Quit\tCtrl+Q", "<Primary>q", wxITEM_NORMAL}}},
      {"&Data",
       {{ID_DataXor, "&XOR", "", wxITEM_NORMAL},
        {ID_DataCircles, "&Circles", "", wxITEM_NORMAL},
        {ID_DataTwoMoons, "Two &Moons", "", wxITEM_NORMAL},
        {ID_DataSpiral, "&Spiral", "", wxITEM_NORMAL},
        {wxID_SEPARATOR, "", "", wxITEM_SEPARATOR},
        {0, "&Noise", "", wxITEM_NORMAL},
        {0, "&Rows", "", wxITEM_NORMAL}}},
      {"&Train",
       {{ID_StartPause, "&Start\tF5", "F5", wxITEM_NORMAL},
        {ID_Step, "S&tep\tF10", "F10", wxITEM_NORMAL},
        {ID_Reset, "&Reset\tCtrl+R", "<Primary>r", wxITEM_NORMAL}}},
  };
  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetMenuCount(), std::size(expected));
  for (size_t m = 0; m < std::size(expected); ++m) {
    SCOPED_TRACE(expected[m].title);
    EXPECT_EQ(bar->GetMenuLabel(m), expected[m].title);
    const wxMenuItemList& items = bar->GetMenu(m)->GetMenuItems();
    ASSERT_EQ(items.size(), expected[m].items.size());
    size_t i = 0;
    for (const wxMenuItem* item : items) {
      const ItemCase& want = expected[m].items[i++];
      SCOPED_TRACE(want.label);
      EXPECT_EQ(item->GetKind(), want.kind);
      if (want.kind == wxITEM_SEPARATOR) continue;
      EXPECT_EQ(item->GetItemLabel(), wxString::FromUTF8(want.label));
      if (want.id == 0) {
        EXPECT_NE(item->GetSubMenu(), nullptr);
        continue;
      }
      EXPECT_EQ(item->GetId(), want.id);
      const gui_test::GtkAccelerators gtk = gui_test::GtkAcceleratorsOf(*item);
      if (*want.accelerator == '\0') {
        EXPECT_TRUE(gtk.active.empty()) << gtk.active.front();
      } else {
        EXPECT_EQ(gtk.active, std::vector<std::string>{want.accelerator});
        EXPECT_TRUE(gtk.shown);
      }
    }
  }
}

TEST_F(LabWindow, DataMenuChoosesNoiseAndRowsByRadioItems) {
  wxMenuBar* bar = frame->GetMenuBar();
  const std::pair<int, const char*> noise[] = {
      {ID_NoiseNone, "&None"}, {ID_NoiseLow, "&Low (0.05)"}, {ID_NoiseMedium, "&Medium (0.1)"},
      {ID_NoiseHigh, "&High (0.2)"}};
  const std::pair<int, const char*> rows[] = {{ID_Rows4, "&4"},       {ID_Rows16, "&16"},
                                              {ID_Rows64, "&64"},     {ID_Rows256, "&256"},
                                              {ID_Rows1024, "1&024"}, {ID_Rows4096, "40&96"}};
  for (const auto& [id, label] : noise) {
    wxMenuItem* item = bar->FindItem(id);
    ASSERT_NE(item, nullptr) << label;
    EXPECT_EQ(item->GetItemLabel(), label);
    EXPECT_EQ(item->GetKind(), wxITEM_RADIO);
  }
  for (const auto& [id, label] : rows) {
    wxMenuItem* item = bar->FindItem(id);
    ASSERT_NE(item, nullptr) << label;
    EXPECT_EQ(item->GetItemLabel(), label);
    EXPECT_EQ(item->GetKind(), wxITEM_RADIO);
  }
  // The start is XOR's four rows without noise, and the items say so.
  EXPECT_TRUE(bar->IsChecked(ID_NoiseNone));
  EXPECT_TRUE(bar->IsChecked(ID_Rows4));
}

// The real keyboard: F10 steps one epoch, F5 starts, Ctrl+R makes fresh
// weights, asking first since the epochs trained are not saved (the
// answer here is Yes).
TEST_F(LabWindow, AcceleratorsDriveTheTrainingFromTheKeyboard) {
  wxUIActionSimulator user;
  user.MouseMove(frame->GetScreenRect().GetTopLeft() + wxPoint(600, 500));
  gui_test::Pump(std::chrono::milliseconds(100));
  talvo::lab::LabDocument& d = frame->Document();

  for (int i = 0; i < 3; ++i) {
    user.Char(WXK_F10);
    gui_test::Pump(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(gui_test::WaitUntil([&] { return d.History().LastEpoch() == 3 && !d.Running(); }));
  EXPECT_TRUE(gui_test::WaitUntil([&] { return frame->ShownEpoch() == 3; }));

  user.Char(WXK_F5);
  ASSERT_TRUE(gui_test::WaitUntil([&] { return d.History().LastEpoch() > 3; }));
  EXPECT_TRUE(gui_test::WaitUntil([&] {
    return frame->GetMenuBar()->GetLabel(ID_StartPause) == "&Pause\tF5" ||
           d.Status().stop.has_value();
  }));

  const talvo::lab::EpochHistory* before = &d.History();
  user.Char('r', wxMOD_CONTROL);
  ASSERT_TRUE(gui_test::WaitUntil([&] { return &d.History() != before; }));
  EXPECT_EQ(d.History().LastEpoch(), 0);
  ASSERT_EQ(answers.seen.size(), 1u) << "unsaved training: asked first";
  EXPECT_EQ(answers.seen[0].caption, "Talvo Lab");
  EXPECT_NE(answers.seen[0].style & wxYES_NO, 0);
  EXPECT_EQ(frame->GetMenuBar()->GetLabel(ID_StartPause), "&Start\tF5");
}

struct FileDialogCase {
  int command;
  const char* title;
  const char* pattern;  // in the wildcard
  long style;
};

// The file commands open the toolkit's file dialogs (cancelled here,
// which changes nothing); "&Save Network" before any file is "Save As".
TEST_F(LabWindow, FileCommandsOpenTheStandardFileDialogs) {
  const FileDialogCase cases[] = {
      {ID_OpenNetwork, "Open Network", "*.net", wxFD_OPEN | wxFD_FILE_MUST_EXIST},
      {ID_OpenData, "Open Data", "|*.data;*.csv;*.train;*.test|", wxFD_OPEN | wxFD_FILE_MUST_EXIST},
      {ID_SaveNetworkAs, "Save Network As", "*.net", wxFD_SAVE | wxFD_OVERWRITE_PROMPT},
      {ID_SaveNetwork, "Save Network As", "*.net", wxFD_SAVE | wxFD_OVERWRITE_PROMPT},
  };
  const talvo::lab::EpochHistory* history = &frame->Document().History();
  for (const FileDialogCase& c : cases) {
    SCOPED_TRACE(c.title);
    answers.seen.clear();
    Choose(c.command);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_TRUE(answers.seen[0].file);
    EXPECT_EQ(answers.seen[0].caption, c.title);
    EXPECT_TRUE(answers.seen[0].text.Contains(c.pattern)) << answers.seen[0].text;
    EXPECT_EQ(answers.seen[0].style & c.style, c.style);
  }
  EXPECT_EQ(&frame->Document().History(), history);
  EXPECT_TRUE(frame->Document().NetworkPath().empty());
}

// "Open Network…" reads FANN's files as talvo convert does; "Save Network"
// then asks for a name rather than write our format over FANN's file.
TEST_F(LabWindow, OpensAFannNetworkAndSavesItOnlyUnderANewName) {
  TempDir dir;
  talvo::Network net(2, 1, 1, 4);
  net.ImportWeights(FixedWeights(net));
  const std::string fannText = talvo::FannFileText(net);
  dir.Write("fann.net", fannText);
  ASSERT_TRUE(frame->OpenNetworkFile(dir.Path("fann.net")));
  EXPECT_TRUE(answers.seen.empty()) << "a FANN network opens without a word";
  EXPECT_TRUE(SameBits(frame->ShownNetwork().Weights(), net.Weights()));
  Choose(ID_Step);
  ASSERT_TRUE(gui_test::WaitUntil([&] { return frame->ShownEpoch() == 1; }));
  Choose(ID_SaveNetwork);
  ASSERT_EQ(answers.seen.size(), 1u);
  EXPECT_TRUE(answers.seen[0].file);
  EXPECT_EQ(answers.seen[0].caption, "Save Network As");
  EXPECT_EQ(dir.Read("fann.net"), fannText) << "FANN's file untouched";
}

TEST_F(LabWindow, StatusBarShowsEpochErrorsRowsASecondAndState) {
  wxStatusBar* bar = frame->GetStatusBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetFieldsCount(), 5);
  EXPECT_EQ(Status(0), "epoch 0");
  EXPECT_EQ(Status(1), wxString::FromUTF8("training error —"));
  EXPECT_EQ(Status(2), wxString::FromUTF8("validation error —"));
  EXPECT_EQ(Status(4), "paused");
  // The first epoch's error as Train gives it, in six digits.
  talvo::Network net = frame->Document().NetworkAt(0);
  talvo::TrainingOptions one = frame->Document().Options();
  one.maxEpochs = 1;
  const double error = talvo::Train(net, frame->Document().Data(), one).trainingError;
  Choose(ID_Step);
  ASSERT_TRUE(gui_test::WaitUntil([&] { return Status(0) == "epoch 1"; }));
  EXPECT_EQ(Status(1), wxString::Format("training error %.6g", error));
  EXPECT_TRUE(Status(3).EndsWith(" rows/s"));
  double rate = 0;
  EXPECT_TRUE(Status(3).BeforeFirst(' ').ToDouble(&rate) && rate > 0) << Status(3);
}

// --- The controls ---------------------------------------------------------

struct ControlCase {
  int id;
  const char* label;  // the label before it, "" for a checkbox (its own)
  char mnemonic;
};

const ControlCase kControls[] = {
    {ID_HiddenLayers, "&Hidden layers:", 'h'}, {ID_Width, "&Width:", 'w'},
    {ID_HiddenWidths, "La&yer widths:", 'y'},  {ID_HiddenActivation, "Hidde&n activation:", 'n'},
    {ID_OutputActivation, "O&utput activation:", 'u'}, {ID_WeightSeed, "We&ight seed:", 'i'},
    {ID_Algorithm, "&Algorithm:", 'a'},        {ID_Rate, "&Rate:", 'r'},
    {ID_Momentum, "&Momentum:", 'm'},          {ID_EpochLimit, "Epoch &limit:", 'l'},
    {ID_TargetError, "Tar&get error:", 'g'},   {ID_Validation, "&Validation share:", 'v'},
    {ID_Patience, "&Patience:", 'p'},          {ID_Shuffle, "", 's'},
    {ID_Seed, "S&eed:", 'e'},                  {ID_ActivationRow, "R&ow:", 'o'},
    {ID_EpochSlider, "Epo&ch:", 'c'},
};

// Each control with its label just before it among its siblings, in Tab
// order, with a tooltip naming the talvo option it stands for.
TEST_F(LabWindow, EveryControlHasItsLabelTooltipAndPlaceInTabOrder) {
  std::vector<wxWindow*> order;
  for (const ControlCase& c : kControls) {
    SCOPED_TRACE(c.label);
    wxWindow* control = frame->FindWindow(c.id);
    ASSERT_NE(control, nullptr);
    order.push_back(control);
    EXPECT_FALSE(control->GetToolTipText().empty());
    if (*c.label == '\0') {
      EXPECT_EQ(dynamic_cast<wxCheckBox*>(control)->GetLabel(), "&Shuffle before every epoch");
      continue;
    }
    const wxWindowList& siblings = control->GetParent()->GetChildren();
    const auto at = siblings.Find(control);
    ASSERT_NE(at, nullptr);
    ASSERT_NE(at->GetPrevious(), nullptr);
    auto* label = dynamic_cast<wxStaticText*>(at->GetPrevious()->GetData());
    ASSERT_NE(label, nullptr) << "no label just before the control";
    EXPECT_EQ(label->GetLabel(), c.label);
  }
  // Each training option's tooltip names it and gives its default as the
  // model's option table has them, the default that talvo train's help
  // shows, not text of the lab's own.
  const std::pair<int, const char*> options[] = {
      {ID_Rate, "rate"},
      {ID_Momentum, "momentum"},
      {ID_EpochLimit, "epochs"},
      {ID_TargetError, "target-error"},
      {ID_Validation, "validation"},
      {ID_Patience, "patience"},
      {ID_Seed, "seed"},
      {ID_Algorithm, "algorithm"},
  };
  for (const auto& [id, name] : options) {
    const wxString tip = frame->FindWindow(id)->GetToolTipText();
    const talvo::OptionInfo& option = *talvo::TrainingOptionNamed(name);
    EXPECT_TRUE(tip.Contains(wxString("talvo train --") + name + ", default " +
                             talvo::DefaultText(option)))
        << tip;
  }
  EXPECT_TRUE(frame->FindWindow(ID_Shuffle)->GetToolTipText().Contains("talvo train --shuffle"));
  // Tab visits the controls in creation order among siblings, the
  // options panel's before the window's own.
  for (size_t i = 1; i < order.size(); ++i) {
    wxWindow* a = order[i - 1];
    wxWindow* b = order[i];
    if (a->GetParent() != b->GetParent()) continue;
    const wxWindowList& siblings = a->GetParent()->GetChildren();
    EXPECT_LT(siblings.IndexOf(a), siblings.IndexOf(b)) << "control " << i;
  }
}

// Alt and a label's mnemonic on the real keyboard give its control the
// focus (for a choice, its button inside); GTK holds each label tied to
// its control. The slider takes the focus once there are epochs to show.
TEST_F(LabWindow, EachMnemonicGivesItsControlTheFocus) {
  Choose(ID_Step);
  ASSERT_TRUE(gui_test::WaitUntil([&] { return frame->FindWindow(ID_EpochSlider)->IsEnabled(); }));
  wxUIActionSimulator user;
  user.MouseMove(frame->GetScreenRect().GetTopLeft() + wxPoint(600, 500));
  gui_test::Pump(std::chrono::milliseconds(100));
  const auto focusWithin = [&](wxWindow* control) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(frame->GetHandle()));
    return focus != nullptr &&
           (focus == control->GetHandle() || gtk_widget_is_ancestor(focus, control->GetHandle()));
  };
  for (const ControlCase& c : kControls) {
    SCOPED_TRACE(c.label);
    wxWindow* control = frame->FindWindow(c.id);
    if (*c.label != '\0') {
      const wxWindowList& siblings = control->GetParent()->GetChildren();
      auto* label = dynamic_cast<wxStaticText*>(siblings.Find(control)->GetPrevious()->GetData());
      GtkWidget* tied = gtk_label_get_mnemonic_widget(GTK_LABEL(label->GetHandle()));
      ASSERT_NE(tied, nullptr) << "the label is tied to nothing";
      EXPECT_TRUE(tied == control->GetHandle() ||
                  gtk_widget_is_ancestor(tied, control->GetHandle()));
    }
    user.Char(c.mnemonic, wxMOD_ALT);
    EXPECT_TRUE(gui_test::WaitUntil([&] { return focusWithin(control); },
                                    std::chrono::milliseconds(2000)));
  }
}

TEST_F(LabWindow, ControlsShowTheTrainProgramsDefaults) {
  const auto text = [&](int id) { return Find<wxTextCtrl>(id)->GetValue(); };
  EXPECT_EQ(Find<wxSpinCtrl>(ID_HiddenLayers)->GetValue(), 1);
  EXPECT_EQ(Find<wxSpinCtrl>(ID_Width)->GetValue(), 3);
  EXPECT_EQ(text(ID_HiddenWidths), "3");
  EXPECT_EQ(Find<wxChoice>(ID_HiddenActivation)->GetStringSelection(), "logistic");
  EXPECT_EQ(Find<wxChoice>(ID_OutputActivation)->GetStringSelection(), "logistic");
  EXPECT_EQ(text(ID_WeightSeed), "") << "the process's draws, as talvo new's four sizes";
  EXPECT_EQ(Find<wxChoice>(ID_Algorithm)->GetStringSelection(), "rprop");
  EXPECT_EQ(text(ID_Rate), "0.7");
  EXPECT_EQ(text(ID_Momentum), "0");
  EXPECT_EQ(Find<wxSpinCtrl>(ID_EpochLimit)->GetValue(), 1000);
  EXPECT_EQ(text(ID_TargetError), "0");
  EXPECT_EQ(text(ID_Validation), "0");
  EXPECT_EQ(Find<wxSpinCtrl>(ID_Patience)->GetValue(), 10);
  EXPECT_FALSE(Find<wxCheckBox>(ID_Shuffle)->GetValue());
  EXPECT_EQ(text(ID_Seed), "0");
}

}  // namespace
