// The simulator, built as its OnInit builds it, under thousands of seeded
// random user actions for a fixed time, then quit from its own "&Quit":
// menu commands, every button of the Perceptron panels, text in the
// fields, drags with every button combination, the wheel, entering and
// leaving, resizes, close boxes, in random order, through the real mouse
// and keyboard (XTest) and through synthetic events where those cannot
// reach. After every action the windows must be those the actions opened,
// closed and hid, the scene state must be what the drag rules make of the
// events the canvases handled (checked after each of them), and the
// program must answer; at the end its event loop must end by itself.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "app/simulator/diagram_frame.h"
#include "app/simulator/perceptron_dialog.h"
#include "app/simulator/simulator_frame.h"
#include "app/simulator/simulator_ids.h"
#include "gui_test.h"
#include "scene/scene_canvas.h"
#include "soak_run.h"
#include "x11_windows.h"

namespace {

using soak::Expect;
using soak::Hands;
using soak::TopLevels;
using std::chrono::milliseconds;

// The panel's eight buttons, with their labels.
struct PanelButton {
  int id;
  const char* label;
};
const std::vector<PanelButton> kPanelButtons = {
    {ID_NewInput, "New Input"}, {ID_DeleteInput, "Delete Input"},
    {ID_SetWeights, "Set Weights"}, {ID_SetDesired, "Set Desired"},
    {ID_Train, "Train"}, {ID_Run, "Run"},
    {ID_ShowDiag, "Show Diag"}, {ID_PerceptronQuit, "Quit"}};

// Where the main window's menus open under bare Xvfb (no window manager,
// so the window's client area starts at the screen's corner), with each
// menu's first item; the others follow it kMenuItemHeight apart.
const soak::MenuPlaces kFileMenu{{300, 12}, {18, 12}, {30, 36}};
const soak::MenuPlaces kNewMenu{{300, 12}, {61, 12}, {80, 36}};
constexpr int kMenuItemHeight = 24;

// More diagrams would only make every lookup slower; the soak keeps using
// and closing those there are.
constexpr int kMostDiagrams = 5;

class SimulatorSoak : public soak::SoakRun {
public:
  explicit SimulatorSoak(const soak::Settings& settings)
      : SoakRun(settings, "quit", "\"&Quit\"") {}

private:
  // Opens the main window as SimulatorApp::OnInit does.
  wxFrame* Open() override {
    frame = new SimulatorFrame("Talvo Simulator", wxPoint(0, 0), wxSize(450, 45),
                               wxDEFAULT_FRAME_STYLE);
    frame->Show(true);
    wxTheApp->SetTopWindow(frame);
    return frame;
  }

  wxFrame* MainWindow() const override { return frame; }

  // "&File" > "&Quit".
  bool ChooseQuit(int way) override {
    return ChooseMenuItem(frame.get(), way, ID_Quit, 'f', 'q', kFileMenu, true);
  }

  // --- choosing ---------------------------------------------------------

  std::vector<soak::Action> ActionTable() override {
    const int open = soak::OpenWeight(TopLevels<PerceptronDialog>().size());
    const int onPanel = expected.panelsShown > 0 ? 1 : 0;
    const int onDiagram = expected.diagrams > 0 ? 1 : 0;
    // The cheap synthetic actions weigh most, so that each run makes
    // thousands; the real mouse and keyboard take most of the time.
    return {
        {"Perceptron (event)", open, [this] { Perceptron(0); }},
        {"Perceptron (keys)", 2, [this] { Perceptron(1); }},
        {"Perceptron (mouse)", 2, [this] { Perceptron(2); }},
        {"Multi Layer Perceptron (event)", 10, [this] { MultiLayerPerceptron(0); }},
        {"Multi Layer Perceptron (keys)", 2, [this] { MultiLayerPerceptron(1); }},
        {"Multi Layer Perceptron (mouse)", 2, [this] { MultiLayerPerceptron(2); }},
        {"panel button (event)", 30 * onPanel, [this] { PanelButtonSynthetic(); }},
        {"panel button (mouse)", 5 * onPanel, [this] { PanelButtonByMouse(); }},
        {"Tab and space", 2 * onPanel, [this] { PanelButtonByKeyboard(); }},
        {"typing into a field", 3 * onPanel, [this] { TypeIntoField(); }},
        {"panel close box", 4 * onPanel, [this] { ClosePanel(); }},
        {"diagram close box", 3 * onDiagram, [this] { CloseDiagram(); }},
        {"wxID_EXIT to a diagram", 2 * onDiagram, [this] { DiagramExitCommand(); }},
        {"drag", 10 * onDiagram, [this] { DragOnDiagram(false); }},
        {"drag, closing the diagram mid-way", 1 * onDiagram, [this] { DragOnDiagram(true); }},
        {"synthetic mouse events", 30 * onDiagram,
         [this] { SyntheticMouse(soak::CanvasOf(RandomDiagram())); }},
        {"diagram resized from outside", 3 * onDiagram, [this] { ResizeDiagram(true); }},
        {"diagram resized by the toolkit", 2 * onDiagram, [this] { ResizeDiagram(false); }},
        {"entering and leaving", 3 * onDiagram,
         [this] {
           DiagramFrame* diagram = RandomDiagram();
           EnterAndLeave(diagram, soak::CanvasOf(diagram));
         }},
        {"main window resized", 2, [this] { ResizeMainWindow(); }},
        {"menu dismissed", 2, [this] { MenuDismissed(); }},
        {"keys on a canvas", 2 * onDiagram,
         [this] {
           DiagramFrame* diagram = RandomDiagram();
           KeysOnCanvas(diagram, soak::CanvasOf(diagram));
         }},
    };
  }

  PerceptronDialog* RandomShownPanel() { return dice.Pick(soak::Shown<PerceptronDialog>()); }
  DiagramFrame* RandomDiagram() { return dice.Pick(TopLevels<DiagramFrame>()); }

  // --- the main window's menus ------------------------------------------

  // "&New" > "&Perceptron": a new panel at (100, 100), shown.
  void Perceptron(int way) {
    const auto before = TopLevels<PerceptronDialog>();
    if (!ChooseNewItem(way, ID_Perceptron, 'p', 0)) return;
    if (!Expect([&] { return TopLevels<PerceptronDialog>().size() == before.size() + 1; },
                "a new Perceptron panel")) {
      return;
    }
    PerceptronDialog* panel = TopLevels<PerceptronDialog>().back();
    ++expected.panels;
    ++expected.panelsShown;
    Expect([&] { return gui_test::IsMapped(*panel); }, "the new panel shows");
    gui_test::TakeInServerEvents();
    EXPECT_EQ(gui_test::ScreenRectOf(*panel), wxRect(100, 100, 125, 250)) << current;
  }

  // "&New" > "&Multi Layer Perceptron": nothing happens.
  void MultiLayerPerceptron(int way) {
    if (!ChooseNewItem(way, ID_MultiLayerPerceptron, 'm', 1)) return;
    if (way == 0) return;
    // A menu item acts on release; give it time to do anything at all.
    gui_test::Pump(milliseconds(60));
    ExpectMenuClosed(frame.get(), kNewMenu.item);
  }

  // Item `row` of "&New", whose mnemonic is `mnemonic`, by `way`.
  bool ChooseNewItem(int way, int id, int mnemonic, int row) {
    const wxPoint item = kNewMenu.item + wxPoint(0, row * kMenuItemHeight);
    return ChooseMenuItem(frame.get(), way, id, 'n', mnemonic,
                          {kNewMenu.overMenuBar, kNewMenu.title, item});
  }

  // --- the panels -------------------------------------------------------

  // The effect a press of `id` on `panel` must have: "Show Diag" opens a
  // diagram at (50, 50), 450 x 340, a child of the panel; "Quit" hides the
  // panel; the others change nothing, which the window check sees.
  void ExpectPress(PerceptronDialog* panel, int id, const std::vector<DiagramFrame*>& before) {
    if (id == ID_ShowDiag) {
      if (!Expect([&] { return TopLevels<DiagramFrame>().size() == before.size() + 1; },
                  "a new Network Diagram window")) {
        return;
      }
      DiagramFrame* diagram = TopLevels<DiagramFrame>().back();
      ++expected.diagrams;
      EXPECT_EQ(diagram->GetParent(), panel) << current;
      Expect([&] { return gui_test::IsMapped(*diagram); }, "the diagram shows");
      gui_test::TakeInServerEvents();
      EXPECT_EQ(gui_test::ScreenRectOf(*diagram), wxRect(50, 50, 450, 340)) << current;
    } else if (id == ID_PerceptronQuit) {
      --expected.panelsShown;
      ExpectHidden(panel);
    }
  }

  void ExpectHidden(PerceptronDialog* panel) {
    Expect([&] { return !panel->IsShown() && gui_test::IsWithdrawn(*panel); }, "the panel hides");
    EXPECT_EQ(panel->GetReturnCode(), wxID_CANCEL) << current;
  }

  // Another diagram is opened only while there are few, and often when
  // there is none to drag in.
  PanelButton RandomButton() {
    if (expected.diagrams == 0 && dice.Chance(0.5)) return kPanelButtons[6];
    std::vector<PanelButton> choices;
    for (const auto& b : kPanelButtons) {
      if (b.id != ID_ShowDiag || expected.diagrams < kMostDiagrams) choices.push_back(b);
    }
    return dice.Pick(choices);
  }

  void PanelButtonSynthetic() {
    PerceptronDialog* panel = RandomShownPanel();
    const PanelButton b = RandomButton();
    Detail(std::string("\"") + b.label + "\"");
    auto* button = dynamic_cast<wxButton*>(panel->FindWindow(b.id));
    ASSERT_NE(button, nullptr) << current;
    const auto before = TopLevels<DiagramFrame>();
    wxCommandEvent event(wxEVT_BUTTON, b.id);
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
    ++tally.syntheticEvents;
    ExpectPress(panel, b.id, before);
  }

  void PanelButtonByMouse() {
    PerceptronDialog* panel = RandomShownPanel();
    const PanelButton b = RandomButton();
    Detail(std::string("\"") + b.label + "\"");
    const wxRect rect = panel->FindWindow(b.id)->GetScreenRect();
    const wxPoint target(rect.x + dice.Between(3, rect.width - 4),
                         rect.y + dice.Between(3, rect.height - 4));
    if (!soak::BringToFront(panel, target)) return;
    const auto before = TopLevels<DiagramFrame>();
    Click(target);
    ExpectPress(panel, b.id, before);
  }

  // Tab moves the focus through the panel in creation order; space
  // presses the button that has it, or types into the field that has it.
  void PanelButtonByKeyboard() {
    PerceptronDialog* panel = RandomShownPanel();
    const wxRect rect = gui_test::ScreenRectOf(*panel).value_or(wxRect());
    const wxPoint over(rect.x + rect.width / 2, rect.y + 5);
    if (!soak::BringToFront(panel, over)) return;
    hands->MoveTo(over);
    const int tabs = dice.Between(1, 10);
    for (int i = 0; i < tabs; ++i) hands->Key(WXK_TAB);
    gui_test::TakeInServerEvents();
    if (!Expect(
            [&] {
              wxWindow* focus = wxWindow::FindFocus();
              return focus != nullptr && wxGetTopLevelParent(focus) == panel;
            },
            "the focus moves within the panel")) {
      return;
    }
    gui_test::Pump(milliseconds(30));
    wxWindow* focus = wxWindow::FindFocus();
    const auto before = TopLevels<DiagramFrame>();
    if (auto* field = dynamic_cast<wxTextCtrl*>(focus)) {
      const std::string text = soak::RandomText(dice, 6);
      hands->Type(text);
      Expect([&] { return field->GetValue().Contains(wxString::FromUTF8(text)); },
             "the focused field takes the text");
      return;
    }
    if (focus->GetId() == ID_ShowDiag && expected.diagrams >= kMostDiagrams) return;
    hands->Key(WXK_SPACE);
    ExpectPress(panel, focus->GetId(), before);
  }

  // Text typed into one of a panel's two fields (SoakRun::TypeIntoField).
  void TypeIntoField() {
    PerceptronDialog* panel = RandomShownPanel();
    const int id = dice.Chance(0.5) ? ID_BiasValue : ID_SquashValue;
    Detail(id == ID_BiasValue ? "Bias Value" : "Squash Value");
    auto* field = dynamic_cast<wxTextCtrl*>(panel->FindWindow(id));
    ASSERT_NE(field, nullptr) << current;
    const wxRect rect = field->GetScreenRect();
    const wxPoint target(rect.x + rect.width / 2, rect.y + rect.height / 2);
    SoakRun::TypeIntoField(panel, field, target);
  }

  void ClosePanel() {
    PerceptronDialog* panel = RandomShownPanel();
    ASSERT_TRUE(gui_test::SendCloseRequest(*panel)) << current;
    --expected.panelsShown;
    ExpectHidden(panel);
  }

  // --- the diagrams -----------------------------------------------------

  void ExpectGone(const wxWeakRef<DiagramFrame>& diagram) {
    if (Expect([&] { return !diagram; }, "the diagram is destroyed")) --expected.diagrams;
  }

  void CloseDiagram() {
    wxWeakRef<DiagramFrame> diagram(RandomDiagram());
    ASSERT_TRUE(gui_test::SendCloseRequest(*diagram)) << current;
    ExpectGone(diagram);
  }

  void DiagramExitCommand() {
    wxWeakRef<DiagramFrame> diagram(RandomDiagram());
    ChooseMenu(diagram.get(), wxID_EXIT);
    ExpectGone(diagram);
  }

  void DragOnDiagram(bool closeMidway) {
    wxWeakRef<DiagramFrame> diagram(RandomDiagram());
    std::function<void()> midway;
    if (closeMidway) {
      midway = [&] {
        ASSERT_TRUE(gui_test::SendCloseRequest(*diagram)) << current;
        ExpectGone(diagram);
      };
    }
    Drag(diagram.get(), soak::CanvasOf(diagram.get()), midway);
  }

  void ResizeDiagram(bool fromOutside) {
    DiagramFrame* diagram = RandomDiagram();
    Resize(diagram, soak::CanvasOf(diagram), fromOutside);
  }

  // --- the main window --------------------------------------------------

  void MenuDismissed() {
    const bool file = dice.Chance(0.5);
    Detail(file ? "\"&File\"" : "\"&New\"");
    OpenAndDismissMenu(frame.get(), file ? 'f' : 'n', file ? kFileMenu : kNewMenu);
  }

  // Taller shows the status bar; back to 45 hides it again.
  void ResizeMainWindow() {
    frame->SetSize(wxSize(450, dice.Chance(0.5) ? 45 : dice.Between(46, 200)));
    Expect(
        [&] {
          const auto rect = gui_test::ScreenRectOf(*frame);
          return rect && rect->GetSize() == frame->GetSize();
        },
        "the main window takes its new size");
  }

  // --- checks -----------------------------------------------------------

  bool WindowsMatch() override {
    const int panels = static_cast<int>(TopLevels<PerceptronDialog>().size());
    const int shown = static_cast<int>(soak::Shown<PerceptronDialog>().size());
    const int diagrams = static_cast<int>(TopLevels<DiagramFrame>().size());
    const bool ok = frame && frame->IsShown() && panels == expected.panels &&
                    shown == expected.panelsShown && diagrams == expected.diagrams;
    EXPECT_TRUE(ok) << "after " << current << ": " << panels << " panels (" << shown
                    << " shown), " << diagrams << " diagrams; expected " << expected.panels
                    << " (" << expected.panelsShown << "), " << expected.diagrams;
    return ok;
  }

  bool ServerAgrees() override {
    const int main = gui_test::CountMappedWindows("Talvo Simulator");
    const int panels = gui_test::CountMappedWindows("Perceptron Simulator");
    const int diagrams = gui_test::CountMappedWindows("Network Diagram");
    const bool ok = main == 1 && panels == expected.panelsShown && diagrams == expected.diagrams;
    EXPECT_TRUE(ok) << "after " << current << " the X server shows " << main << " main, "
                    << panels << " panel and " << diagrams << " diagram windows";
    for (DiagramFrame* diagram : TopLevels<DiagramFrame>()) {
      ExpectCanvasFills(diagram, soak::CanvasOf(diagram));
    }
    return ok;
  }

  struct Expected {
    int panels = 0;       // Perceptron panels created (never destroyed)
    int panelsShown = 0;  // ... of which not closed
    int diagrams = 0;     // Network Diagram windows open
  };

  wxWeakRef<SimulatorFrame> frame;
  Expected expected;
};

TEST(SimulatorSoak, RandomUserActionsThenQuit) {
  soak::RunSoak("simulator", [](const soak::Settings& settings) {
    return std::make_unique<SimulatorSoak>(settings);
  });
}

}  // namespace
