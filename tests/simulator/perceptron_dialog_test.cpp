// The Perceptron Simulator panel: its controls, where it really is on the
// screen, what its buttons do and how it closes.
#include <cstring>
#include <string>

#include <cstdio>

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/common/compact_controls.h"
#include "gtk_toolkit.h"
#include "simulator_fixture.h"

namespace {

// Every test here starts with one panel opened through the main window's menu command and already
// mapped by the X server. Any further panels or diagrams a test opens are left for
// SimulatorFixture::TearDown, which destroys them along with the main window.
class Panel : public SimulatorFixture {
protected:
  void SetUp() override {
    SimulatorFixture::SetUp();
    panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    // Mapping happens on the X server after Show returns, so geometry, focus and real-input checks
    // would race without this wait.
    ASSERT_TRUE(gui_test::WaitUntil(
        [] { return gui_test::CountMappedWindows("Perceptron Simulator") == 1; }));
  }

  // Yields null when `id` names no control or a control that is not a text field; the tests pass
  // only ID_BiasValue and ID_SquashValue.
  wxTextCtrl* TextField(int id) { return dynamic_cast<wxTextCtrl*>(panel->FindWindow(id)); }

  PerceptronDialog* panel = nullptr;
};

TEST_F(Panel, IsAFixedModelessDialogWithACloseBox) {
  EXPECT_EQ(panel->GetTitle(), "Perceptron Simulator");
  EXPECT_EQ(panel->GetParent(), frame.get());
  EXPECT_LT(panel->GetId(), 0) << "created with -1";
  EXPECT_EQ(panel->GetName(), "dialog");
  EXPECT_EQ(panel->GetSize(), wxSize(125, 250));
  EXPECT_FALSE(panel->IsModal());
  // Each style bit is checked on its own, so a failure names the exact flag that is set or
  // missing.
  for (long flag : {wxCAPTION, wxSYSTEM_MENU, wxCLOSE_BOX}) EXPECT_TRUE(panel->HasFlag(flag));
  for (long flag : {wxRESIZE_BORDER, wxMINIMIZE_BOX, wxMAXIMIZE_BOX}) {
    EXPECT_FALSE(panel->HasFlag(flag));
  }
}

// wxGTK would centre a dialog on its parent; the panel's outer window must
// be where it was asked to be, as the X server has it.
TEST_F(Panel, IsReallyAt100x100OnTheScreen) {
  // ScreenRectOf asks the X server for the outer window, while GetPosition reports what wx
  // believes; both must agree on (100, 100).
  EXPECT_EQ(gui_test::ScreenRectOf(*panel), wxRect(100, 100, 125, 250));
  EXPECT_EQ(panel->GetPosition(), wxPoint(100, 100));
  // So is a second one, shown on top of the first.
  PerceptronDialog* second = OpenPanel();
  ASSERT_TRUE(gui_test::WaitUntil(
      [] { return gui_test::CountMappedWindows("Perceptron Simulator") == 2; }));
  // ScreenRectsOf returns one rectangle per window with this title, so both panels must be at
  // (100, 100) with the same 125 x 250 size.
  for (const wxRect& r : gui_test::ScreenRectsOf("Perceptron Simulator")) {
    EXPECT_EQ(r, wxRect(100, 100, 125, 250));
  }
  EXPECT_EQ(second->GetPosition(), wxPoint(100, 100));
}

// One expected child of the panel. `cls` is compared as a wxClassInfo pointer, so the exact class
// must match and a subclass would fail.
struct ControlCase {
  wxClassInfo* cls;
  int id;
  const char* text;  // label, or the initial value of a text field
  wxPoint pos;
  wxSize size;       // wxDefaultSize: fits the text
  const char* name;
};

// The array follows the order in which GetChildren lists the controls, not their screen order. Set
// Desired at y 70 comes after Train and Run at 90 and 110, and the Bias pair comes before the
// Squash pair although Squash sits higher.
TEST_F(Panel, HasTwelveControlsInCreationOrder) {
  const ControlCase expected[] = {
      {CLASSINFO(wxButton), ID_NewInput, "New Input", {10, 10}, {70, 17}, "button"},
      {CLASSINFO(wxButton), ID_DeleteInput, "Delete Input", {10, 30}, {70, 17}, "button"},
      {CLASSINFO(wxButton), ID_SetWeights, "Set Weights", {10, 50}, {70, 17}, "button"},
      {CLASSINFO(wxButton), ID_Train, "Train", {10, 90}, {70, 17}, "button"},
      {CLASSINFO(wxButton), ID_Run, "Run", {10, 110}, {70, 17}, "button"},
      {CLASSINFO(wxButton), ID_SetDesired, "Set Desired", {10, 70}, {70, 17}, "button"},
      {CLASSINFO(wxButton), ID_ShowDiag, "Show Diag", {10, 170}, {70, 17}, "button"},
      {CLASSINFO(wxButton), ID_PerceptronQuit, "Quit", {10, 200}, {70, 17}, "button"},
      {CLASSINFO(wxTextCtrl), ID_BiasValue, "", {90, 150}, {25, 22}, "text"},
      {CLASSINFO(wxTextCtrl), ID_SquashValue, "", {90, 130}, {25, 22}, "text"},
      {CLASSINFO(wxStaticText), wxID_ANY, "Bias Value", {10, 150}, wxDefaultSize, "staticText"},
      {CLASSINFO(wxStaticText), wxID_ANY, "Squash Value", {10, 130}, wxDefaultSize,
       "staticText"},
  };
  const wxWindowList& children = panel->GetChildren();
  // The count is asserted first so that `expected[i++]` below can never index past the array.
  ASSERT_EQ(children.size(), std::size(expected));
  size_t i = 0;
  for (const wxWindow* child : children) {
    const ControlCase& want = expected[i++];
    // Text fields expect empty text, so their trace falls back to a generic name.
    SCOPED_TRACE(want.text[0] != '\0' ? want.text : "text field");
    EXPECT_EQ(child->GetClassInfo(), want.cls) << child->GetClassInfo()->GetClassName();
    // A control created with wxID_ANY receives an id chosen by wx, so only its sign can be
    // checked.
    if (want.id == wxID_ANY) {
      EXPECT_LT(child->GetId(), 0) << "created with -1";
    } else {
      EXPECT_EQ(child->GetId(), want.id);
    }
    // Text fields are checked by their value and must be single-line and editable; buttons and
    // static texts are checked by their label.
    if (auto* text = dynamic_cast<const wxTextCtrl*>(child)) {
      EXPECT_EQ(text->GetValue(), want.text);
      EXPECT_TRUE(text->IsSingleLine());
      EXPECT_TRUE(text->IsEditable());
    } else {
      EXPECT_EQ(child->GetLabel(), want.text);
    }
    EXPECT_EQ(child->GetPosition(), want.pos);
    // wxDefaultSize in the table means the control takes its best size, which depends on the font,
    // so it is compared with GetBestSize rather than a fixed number.
    EXPECT_EQ(child->GetSize(), want.size == wxDefaultSize ? child->GetBestSize() : want.size);
    EXPECT_EQ(child->GetName(), want.name);
  }
}

// The width and height `text` takes in `control`'s own font.
wxSize TextExtentIn(const wxWindow& control, const wxString& text) {
  // The control's own font is passed explicitly, so the measurement uses the font the control
  // draws with.
  const wxFont font = control.GetFont();
  int width = 0;
  int height = 0;
  control.GetTextExtent(text, &width, &height, nullptr, nullptr, &font);
  return wxSize(width, height);
}

// Every text whole and readable at the specified places and sizes: each
// button's label within its 70 x 17 less GTK's padding and border (as GTK's
// style has them), GTK's least size within what the button was given (else
// GTK draws a part), one font for all the buttons, no smaller than the
// smallest readable; each label's text before its field. The fonts chosen
// are printed.
TEST_F(Panel, EveryTextIsWholeWithinItsControl) {
  // Lets pending events run before any font or GTK size is read.
  gui_test::Pump();
  const int buttons[] = {ID_NewInput, ID_DeleteInput, ID_SetWeights, ID_Train,
                         ID_Run,      ID_SetDesired,  ID_ShowDiag,   ID_PerceptronQuit};
  // The first button's font is the reference. Every other button must equal it, and it must be at
  // least compact::kSmallestPoints.
  const wxFont font = panel->FindWindow(ID_NewInput)->GetFont();
  EXPECT_GE(font.GetFractionalPointSize(), compact::kSmallestPoints);
  std::printf("buttons: %.1f points\n", font.GetFractionalPointSize());
  for (int id : buttons) {
    auto* button = dynamic_cast<wxButton*>(panel->FindWindow(id));
    ASSERT_NE(button, nullptr);
    SCOPED_TRACE(button->GetLabel().ToStdString());
    EXPECT_EQ(button->GetFont(), font) << "one font for the buttons";
    const gui_test::GtkSizing gtk = gui_test::GtkSizingOf(*button);
    // The room for the label is the client area less GTK's frame. For instance, a 70 x 17 client
    // area with a 10 x 6 frame leaves 60 x 11.
    const wxSize room = button->GetClientSize() - gtk.frame;
    const wxSize text = TextExtentIn(*button, button->GetLabel());
    EXPECT_LE(text.x, room.x) << "room " << room.x;
    EXPECT_LE(text.y, room.y) << "room " << room.y;
    // `allocated` is what GTK gave the widget and `least` is what it asks for. Together these
    // checks say the requested 70 x 17 was honoured and is enough.
    EXPECT_EQ(gtk.allocated, wxSize(70, 17));
    EXPECT_LE(gtk.least.x, gtk.allocated.x);
    EXPECT_LE(gtk.least.y, gtk.allocated.y);
  }
  // The two labels were created with wxID_ANY, so they are found by their text and paired with
  // their field's id.
  for (auto [labelText, fieldId] : {std::pair{"Squash Value", ID_SquashValue},
                                    std::pair{"Bias Value", ID_BiasValue}}) {
    SCOPED_TRACE(labelText);
    wxWindow* label = nullptr;
    for (wxWindow* child : panel->GetChildren()) {
      // Keeps the last match; each label text occurs only once among the panel's children.
      if (dynamic_cast<wxStaticText*>(child) && child->GetLabel() == labelText) label = child;
    }
    ASSERT_NE(label, nullptr);
    std::printf("%s: %.1f points\n", labelText, label->GetFont().GetFractionalPointSize());
    EXPECT_GE(label->GetFont().GetFractionalPointSize(), compact::kSmallestPoints);
    const wxSize text = TextExtentIn(*label, labelText);
    // With the label at x 10 and its field at x 90, the measured text must be narrower than 80 px.
    EXPECT_LT(label->GetPosition().x + text.x, TextField(fieldId)->GetPosition().x)
        << "the text runs under its field";
    const gui_test::GtkSizing gtk = gui_test::GtkSizingOf(*label);
    EXPECT_LE(gtk.least.x, gtk.allocated.x);
    // The same limit applies to the width GTK actually allocated, which may be wider than the text
    // itself.
    EXPECT_LT(label->GetPosition().x + gtk.allocated.x, TextField(fieldId)->GetPosition().x);
  }
}

// The two fields hold no text; GTK can draw them whole in their 25 x 22.
TEST_F(Panel, FieldsAreNoSmallerThanGtkCanDraw) {
  gui_test::Pump();
  for (int id : {ID_BiasValue, ID_SquashValue}) {
    const gui_test::GtkSizing gtk = gui_test::GtkSizingOf(*TextField(id));
    std::printf("field %d: least %d x %d, given %d x %d\n", id, gtk.least.x, gtk.least.y,
                gtk.allocated.x, gtk.allocated.y);
    // Both fields must receive exactly the 25 x 22 they were created with, and GTK's minimum must
    // fit inside it.
    EXPECT_EQ(gtk.allocated, wxSize(25, 22));
    EXPECT_LE(gtk.least.x, gtk.allocated.x);
    EXPECT_LE(gtk.least.y, gtk.allocated.y);
  }
}

// Tab moves the keyboard focus through the buttons and fields in creation
// order, then back to the first.
TEST_F(Panel, TabFollowsCreationOrder) {
  // This is the creation order from the children test. It ends on ID_NewInput again to check that
  // Tab wraps around from the last field.
  const int order[] = {ID_NewInput, ID_DeleteInput, ID_SetWeights, ID_Train,    ID_Run,
                       ID_SetDesired, ID_ShowDiag,  ID_PerceptronQuit, ID_BiasValue,
                       ID_SquashValue, ID_NewInput};
  // Real key presses go to whichever window has the keyboard focus, so the panel is raised above
  // any other window first.
  panel->Raise();
  panel->FindWindow(order[0])->SetFocus();
  // Focus changes reach the X server asynchronously, so the test waits for focus to arrive before
  // sending the first Tab.
  ASSERT_TRUE(gui_test::WaitUntil([&] { return wxWindow::FindFocus() == panel->FindWindow(order[0]); }));
  wxUIActionSimulator keyboard;
  for (size_t i = 1; i < std::size(order); ++i) {
    // wxUIActionSimulator sends a real key press. Each step waits up to 2 s, and -999 in the
    // message means no window had focus.
    keyboard.Char(WXK_TAB);
    EXPECT_TRUE(gui_test::WaitUntil(
        [&] { return wxWindow::FindFocus() == panel->FindWindow(order[i]); },
        std::chrono::milliseconds(2000)))
        << "step " << i << ": focus on id "
        << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetId() : -999);
  }
}

// Everything a button press could have changed.
struct Snapshot {
  size_t windows;
  bool panelShown;
  int returnCode;
  wxString bias, squash, status;
  // Compared byte for byte with memcmp, so a change in any field of SceneState counts without
  // naming the fields.
  SceneState scene;

  // Only equality is defined and no printer exists, so the test checks it with EXPECT_TRUE rather
  // than EXPECT_EQ.
  bool operator==(const Snapshot& o) const {
    return windows == o.windows && panelShown == o.panelShown && returnCode == o.returnCode &&
           bias == o.bias && squash == o.squash && status == o.status &&
           std::memcmp(&scene, &o.scene, sizeof scene) == 0;
  }
};

struct ButtonCase {
  const char* name;
  int id;
};

// Gives gtest the case name in failure output instead of raw bytes.
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class InactiveButton : public Panel, public ::testing::WithParamInterface<ButtonCase> {
protected:
  // Records the top-level window count, the panel's visibility and return code, both fields,
  // status field 0 of the main window, and a copy of sceneState.
  Snapshot Take() {
    return {wxTopLevelWindows.size(),     panel->IsShown(),
            panel->GetReturnCode(),       TextField(ID_BiasValue)->GetValue(),
            TextField(ID_SquashValue)->GetValue(), frame->GetStatusBar()->GetStatusText(0),
            sceneState};
  }
};

TEST_P(InactiveButton, ChangesNothing) {
  // Every value is first moved off its default: a field holds text, a diagram is open and panX is
  // 3. A button that cleared or reset anything would then show a difference.
  TextField(ID_BiasValue)->ChangeValue("0.5");
  ShowDiagram(panel);
  sceneState.panX = 3.0f;
  const Snapshot before = Take();
  PressButton(panel, GetParam().id);
  // PressButton dispatches synchronously; pumping afterwards also catches any reaction that was
  // queued for later.
  gui_test::Pump();
  EXPECT_TRUE(Take() == before);
}

INSTANTIATE_TEST_SUITE_P(Panel, InactiveButton,
                         ::testing::Values(ButtonCase{"NewInput", ID_NewInput},
                                           ButtonCase{"DeleteInput", ID_DeleteInput},
                                           ButtonCase{"SetWeights", ID_SetWeights},
                                           ButtonCase{"SetDesired", ID_SetDesired},
                                           ButtonCase{"Train", ID_Train},
                                           ButtonCase{"Run", ID_Run}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each at the same place, the newer on top.
TEST_F(Panel, ShowDiagOpensANewDiagramEachTimeAt50x50) {
  DiagramFrame* first = ShowDiagram(panel);
  DiagramFrame* second = ShowDiagram(panel);
  ASSERT_TRUE(gui_test::WaitUntil(
      [] { return gui_test::CountMappedWindows("Network Diagram") == 2; }));
  // The test expects StackOf to list the topmost window first, so index 0 must be the second
  // diagram.
  const auto stack = gui_test::StackOf("Network Diagram");
  ASSERT_EQ(stack.size(), 2u);
  // Diagrams are matched through the X window that contains their canvas.
  EXPECT_EQ(stack[0], gui_test::OuterWindowOf(*CanvasOf(second))) << "the second is on top";
  EXPECT_EQ(stack[1], gui_test::OuterWindowOf(*CanvasOf(first)));
  for (DiagramFrame* d : {first, second}) {
    EXPECT_EQ(d->GetParent(), panel) << "a child of the panel that opened it";
    EXPECT_EQ(d->GetTitle(), "Network Diagram");
    EXPECT_EQ(d->GetWindowStyleFlag(), wxDEFAULT_FRAME_STYLE);
    EXPECT_EQ(d->GetSize(), wxSize(450, 340));
    EXPECT_TRUE(d->IsShown());
  }
  EXPECT_NE(first, second);
  // Both diagrams cover the same screen rectangle, so only the stacking order tells them apart.
  for (const wxRect& r : gui_test::ScreenRectsOf("Network Diagram")) {
    EXPECT_EQ(r, wxRect(50, 50, 450, 340));
  }
}

// Clicks the middle of the control with `id` with the real mouse.
void ClickOn(wxWindow* window, int id) {
  // The real pointer is used, so whichever window is topmost at that spot receives the click.
  // Callers raise the target first when other windows overlap it.
  const wxRect r = window->FindWindow(id)->GetScreenRect();
  wxUIActionSimulator mouse;
  mouse.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
  mouse.MouseClick();
}

TEST_F(Panel, ShowDiagWorksWithARealClick) {
  // The button is at client (10, 170) on the panel at (100, 100).
  EXPECT_EQ(panel->FindWindow(ID_ShowDiag)->GetScreenRect(), wxRect(110, 270, 70, 17));
  ClickOn(panel, ID_ShowDiag);
  // A real click arrives through the event loop, so the test waits for the new diagram rather than
  // checking at once.
  EXPECT_TRUE(gui_test::WaitUntil([] { return TopLevels<DiagramFrame>().size() == 1; }));
}

// The ways a panel can be closed; each leaves it hidden, not destroyed,
// with return code wxID_CANCEL, and its diagram windows open.
enum class CloseBy { kQuitButton, kQuitButtonClicked, kCloseBox, kUnforcedClose };

struct CloseCase {
  const char* name;
  CloseBy how;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class Closing : public Panel, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(Closing, HidesThePanelWithCancelAndLeavesItsDiagramsOpen) {
  // A diagram is opened first so the test can show that closing the panel leaves it open.
  DiagramFrame* diagram = ShowDiagram(panel);
  // The weak reference becomes null only if the panel is destroyed, which separates hiding from
  // destruction.
  wxWeakRef<PerceptronDialog> kept(panel);
  // A return code of 0 before closing makes the later wxID_CANCEL a result of the close itself.
  ASSERT_EQ(panel->GetReturnCode(), 0);
  switch (GetParam().how) {
    case CloseBy::kQuitButton:
      PressButton(panel, ID_PerceptronQuit);
      break;
    case CloseBy::kQuitButtonClicked: {
      // Raise the panel above the diagram window (both overlap) first.
      panel->Raise();
      gui_test::Pump();
      ClickOn(panel, ID_PerceptronQuit);
      break;
    }
    case CloseBy::kCloseBox:
      ASSERT_TRUE(gui_test::SendCloseRequest("Perceptron Simulator"));
      break;
    // Close(false) sends a close event that the handler is allowed to veto.
    case CloseBy::kUnforcedClose:
      panel->Close(false);
      break;
  }
  ASSERT_TRUE(gui_test::WaitUntil([&] { return !panel->IsShown(); }));
  // wx destroys windows at idle time, so idle processing must run before the weak reference can
  // tell whether the panel was destroyed.
  gui_test::ProcessIdle();
  ASSERT_NE(kept, nullptr) << "hidden, not destroyed";
  EXPECT_EQ(panel->GetReturnCode(), wxID_CANCEL);
  // Pins the value of wxID_CANCEL itself, so the code compared above is 5101.
  EXPECT_EQ(wxID_CANCEL, 5101);
  // The panel must also be unmapped on the X server, not merely marked hidden in wx.
  EXPECT_TRUE(gui_test::WaitUntil(
      [] { return gui_test::CountMappedWindows("Perceptron Simulator") == 0; }));
  EXPECT_TRUE(diagram->IsShown());
  EXPECT_EQ(gui_test::CountMappedWindows("Network Diagram"), 1);
  EXPECT_TRUE(frame->IsShown());
}

INSTANTIATE_TEST_SUITE_P(
    Panel, Closing,
    ::testing::Values(CloseCase{"QuitCommand", CloseBy::kQuitButton},
                      CloseCase{"QuitClicked", CloseBy::kQuitButtonClicked},
                      CloseCase{"CloseBox", CloseBy::kCloseBox},
                      CloseCase{"UnforcedClose", CloseBy::kUnforcedClose}),
    [](const auto& info) { return std::string(info.param.name); });

// Typed text lands in the field and changes nothing else; Escape, with no
// cancel or OK button in the panel, does nothing at all.
TEST_F(Panel, TypingFillsAFieldAndEscapeDoesNothing) {
  panel->Raise();
  wxTextCtrl* bias = TextField(ID_BiasValue);
  bias->SetFocus();
  ASSERT_TRUE(gui_test::WaitUntil([&] { return wxWindow::FindFocus() == bias; }));
  wxUIActionSimulator keyboard;
  // The trailing "x" shows that the field accepts non-numeric text unchanged.
  keyboard.Text("1.5x");
  ASSERT_TRUE(gui_test::WaitUntil([&] { return bias->GetValue() == "1.5x"; }))
      << "keys reach the panel: " << bias->GetValue();
  keyboard.Char(WXK_ESCAPE);
  // Escape produces no event the test can wait for, so it pumps for a fixed 200 ms.
  gui_test::Pump(std::chrono::milliseconds(200));
  EXPECT_TRUE(panel->IsShown());
  // A return code still 0 shows that Escape did not cancel the dialog.
  EXPECT_EQ(panel->GetReturnCode(), 0);
  EXPECT_EQ(bias->GetValue(), "1.5x");
  EXPECT_EQ(TextField(ID_SquashValue)->GetValue(), "");
}

TEST_F(Panel, AfterQuitANewPerceptronIsAFreshPanel) {
  // ChangeValue fills the fields without sending text events.
  TextField(ID_BiasValue)->ChangeValue("typed");
  TextField(ID_SquashValue)->ChangeValue("text");
  PressButton(panel, ID_PerceptronQuit);
  PerceptronDialog* fresh = OpenPanel();
  // A different pointer shows that the hidden panel was not reused.
  ASSERT_NE(fresh, panel);
  EXPECT_TRUE(fresh->IsShown());
  EXPECT_FALSE(panel->IsShown());
  EXPECT_EQ(fresh->GetReturnCode(), 0);
  for (int id : {ID_BiasValue, ID_SquashValue}) {
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(fresh->FindWindow(id))->GetValue(), "");
  }
  // The hidden panel is still alive, and its fields keep what was typed into them.
  EXPECT_EQ(TextField(ID_BiasValue)->GetValue(), "typed") << "the hidden panel keeps its text";
}

}  // namespace
