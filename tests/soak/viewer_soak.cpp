// The viewer, built as its OnInit builds it, under thousands of seeded
// random user actions for a fixed time, then ended from its own "&Close":
// "&Settings" again and again, text typed into the Settings windows'
// fields, their close boxes, drags with every button combination on the
// canvas while they are open, the wheel, entering and leaving, resizes of
// the frame, through the real mouse and keyboard (XTest) and through
// synthetic events where those cannot reach. After every action the
// windows must be those the actions opened and closed, the scene state
// must be what the drag rules make of the events the canvas handled
// (checked after each of them, the drag scales never changing whatever is
// typed), and the program must answer; at the end its event loop must end
// by itself.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "app/viewer/viewer_frame.h"
#include "app/viewer/viewer_ids.h"
#include "gui_test.h"
#include "scene/scene_canvas.h"
#include "soak_run.h"
#include "x11_windows.h"

namespace {

using soak::Expect;
using soak::Hands;
using soak::TopLevels;
using std::chrono::milliseconds;

// A Settings window's value fields, X then Y.
std::vector<wxTextCtrl*> FieldsOf(wxDialog* settings) {
  std::vector<wxTextCtrl*> fields;
  for (wxWindow* child : settings->GetChildren()) {
    if (auto* field = dynamic_cast<wxTextCtrl*>(child)) fields.push_back(field);
  }
  return fields;
}

// The frame's menu under bare Xvfb (no window manager, so the client area
// starts at the frame's position): the title "&Window" in the menu bar and
// its items below it, relative to the frame's corner.
const wxPoint kWindowTitle(28, 12);
const wxPoint kFirstItem(40, 36);
constexpr int kMenuItemHeight = 24;
// Smallest frame on which a user reaches the menu.
const wxSize kRoomForTheMenu(150, 60);


class ViewerSoak : public soak::SoakRun {
public:
  explicit ViewerSoak(const soak::Settings& settings)
      : SoakRun(settings, "close", "\"&Close\"") {}

private:
  // Opens the frame as ViewerApp::OnInit does.
  wxFrame* Open() override {
    frame = OpenViewerWindow();
    return frame;
  }

  wxFrame* MainWindow() const override { return frame; }

  // "&Window" > "&Close".
  bool ChooseQuit(int way) override {
    if (way != 0) MakeRoomForTheMenu();
    return ChooseMenuItem(frame.get(), way, wxID_EXIT, 'w', 'c', WindowMenu(0), true);
  }

  // --- choosing ---------------------------------------------------------

  std::vector<soak::Action> ActionTable() override {
    const int open = soak::OpenWeight(TopLevels<wxDialog>().size());
    const int onSettings = expected.settingsShown > 0 ? 1 : 0;
    // The cheap synthetic actions weigh most, so that each run makes
    // thousands; the real mouse and keyboard take most of the time.
    return {
        {"Settings (event)", open, [this] { Settings(0); }},
        {"Settings (keys)", 2, [this] { Settings(1); }},
        {"Settings (mouse)", 2, [this] { Settings(2); }},
        {"Settings close box", 5 * onSettings, [this] { CloseSettings(); }},
        {"typing into a field", 4 * onSettings, [this] { TypeIntoField(); }},
        {"Tab and typing", 2 * onSettings, [this] { TabAndType(); }},
        {"drag", 10, [this] { Drag(frame.get(), frame->canvas); }},
        {"synthetic mouse events", 30, [this] { SyntheticMouse(frame->canvas); }},
        {"entering and leaving", 3, [this] { EnterAndLeave(frame.get(), frame->canvas); }},
        {"frame resized from outside", 3, [this] { Resize(frame.get(), frame->canvas, true); }},
        {"frame resized by the toolkit", 2,
         [this] { Resize(frame.get(), frame->canvas, false); }},
        {"\"&Window\" dismissed", 2, [this] { MenuDismissed(); }},
        {"keys on the canvas", 2, [this] { KeysOnCanvas(frame.get(), frame->canvas); }},
    };
  }

  wxDialog* RandomShownSettings() { return dice.Pick(soak::Shown<wxDialog>()); }

  // --- the menu ---------------------------------------------------------

  // "&Window" with its item `row`, where the frame now is.
  soak::MenuPlaces WindowMenu(int row) const {
    const wxPoint corner = gui_test::ScreenRectOf(*frame).value_or(wxRect()).GetTopLeft();
    const wxPoint overMenuBar(std::min(frame->GetSize().x - 10, 300), kWindowTitle.y);
    return {corner + overMenuBar, corner + kWindowTitle,
            corner + kFirstItem + wxPoint(0, row * kMenuItemHeight)};
  }

  // A frame shrunk too far for its menu is made bigger first, as a user
  // would.
  void MakeRoomForTheMenu() {
    const wxSize size = frame->GetSize();
    if (size.x >= kRoomForTheMenu.x && size.y >= kRoomForTheMenu.y) return;
    frame->SetSize(wxSize(400, 300));
    ExpectCanvasFills(frame.get(), frame->canvas);
  }

  void MenuDismissed() {
    MakeRoomForTheMenu();
    OpenAndDismissMenu(frame.get(), 'w', WindowMenu(0));
  }

  // "&Settings": a new window at (100, 100), 200 x 300, with "0.01" in
  // both fields, whatever was typed into earlier ones.
  void Settings(int way) {
    const auto before = TopLevels<wxDialog>();
    if (way != 0) MakeRoomForTheMenu();
    if (!ChooseMenuItem(frame.get(), way, ID_Settings, 'w', 's', WindowMenu(1))) return;
    if (!Expect([&] { return TopLevels<wxDialog>().size() == before.size() + 1; },
                "a new Settings window")) {
      return;
    }
    wxDialog* settings = TopLevels<wxDialog>().back();
    ++expected.settings;
    ++expected.settingsShown;
    Expect([&] { return gui_test::IsMapped(*settings); }, "the Settings window shows");
    gui_test::TakeInServerEvents();
    EXPECT_EQ(gui_test::ScreenRectOf(*settings), wxRect(100, 100, 200, 300)) << current;
    EXPECT_EQ(settings->GetParent(), frame.get()) << current;
    const auto fields = FieldsOf(settings);
    ASSERT_EQ(fields.size(), 2u) << current;
    EXPECT_EQ(fields[0]->GetValue(), "0.01") << current;
    EXPECT_EQ(fields[1]->GetValue(), "0.01") << current;
  }

  // --- the Settings windows ---------------------------------------------

  // The close box only hides the window, with return code wxID_CANCEL.
  void CloseSettings() {
    wxDialog* settings = RandomShownSettings();
    ASSERT_TRUE(gui_test::SendCloseRequest(*settings)) << current;
    --expected.settingsShown;
    Expect([&] { return !settings->IsShown() && gui_test::IsWithdrawn(*settings); },
           "the Settings window hides");
    EXPECT_EQ(settings->GetReturnCode(), wxID_CANCEL) << current;
  }

  // Where a click reaches `field` and no later sibling over it: the fields
  // overlap (their rows are 20 px apart, less than a field's height).
  static wxPoint ClickablePoint(wxTextCtrl* field, wxTextCtrl* above) {
    wxRect rect = field->GetScreenRect();
    if (above != nullptr && above->GetScreenRect().Intersects(rect)) {
      rect.height = std::max(1, above->GetScreenRect().y - rect.y);
    }
    return {rect.x + rect.width / 2, rect.y + rect.height / 2};
  }

  // Text typed into one of a Settings window's two fields
  // (SoakRun::TypeIntoField).
  void TypeIntoField() {
    wxDialog* settings = RandomShownSettings();
    const auto fields = FieldsOf(settings);
    const size_t which = dice.Chance(0.5) ? 0 : 1;
    Detail(which == 0 ? "X" : "Y");
    wxTextCtrl* field = fields[which];
    const wxPoint target = ClickablePoint(field, which == 0 ? fields[1] : nullptr);
    SoakRun::TypeIntoField(settings, field, target);
  }

  // Tab moves between the two fields (the labels take no focus); what is
  // typed replaces the field's text, which Tab selects.
  void TabAndType() {
    wxDialog* settings = RandomShownSettings();
    const wxRect rect = gui_test::ScreenRectOf(*settings).value_or(wxRect());
    const wxPoint over(rect.x + rect.width / 2, rect.y + rect.height - 20);
    if (!soak::BringToFront(settings, over)) return;
    hands->MoveTo(over);
    const int tabs = dice.Between(1, 5);
    for (int i = 0; i < tabs; ++i) hands->Key(WXK_TAB);
    gui_test::TakeInServerEvents();
    wxTextCtrl* field = nullptr;
    if (!Expect(
            [&] {
              field = dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus());
              return field != nullptr && field->GetParent() == settings;
            },
            "Tab focuses a field of the window")) {
      return;
    }
    gui_test::Pump(milliseconds(30));
    const std::string text = soak::RandomText(dice, 6);
    hands->Type(text);
    Expect([&] { return field->GetValue().Contains(wxString::FromUTF8(text)); },
           "the focused field takes the text");
  }

  // --- checks -----------------------------------------------------------

  bool WindowsMatch() override {
    const int settings = static_cast<int>(TopLevels<wxDialog>().size());
    const int shown = static_cast<int>(soak::Shown<wxDialog>().size());
    const int frames = static_cast<int>(TopLevels<ViewerFrame>().size());
    const bool ok = frame && frame->IsShown() && frames == 1 && settings == expected.settings &&
                    shown == expected.settingsShown && soak::CanvasOf(frame.get()) == frame->canvas;
    EXPECT_TRUE(ok) << "after " << current << ": " << frames << " frames, " << settings
                    << " Settings windows (" << shown << " shown); expected "
                    << expected.settings << " (" << expected.settingsShown << ")";
    return ok;
  }

  bool ServerAgrees() override {
    const int frames = gui_test::CountMappedWindows("Orbelt OpenGL Demo");
    const int settings = gui_test::CountMappedWindows("Settings");
    const bool ok = frames == 1 && settings == expected.settingsShown;
    EXPECT_TRUE(ok) << "after " << current << " the X server shows " << frames << " frames and "
                    << settings << " Settings windows";
    ExpectCanvasFills(frame.get(), frame->canvas);
    return ok;
  }

  struct Expected {
    int settings = 0;       // Settings windows created (never destroyed)
    int settingsShown = 0;  // ... of which not closed
  };

  wxWeakRef<ViewerFrame> frame;
  Expected expected;
};

TEST(ViewerSoak, RandomUserActionsThenClose) {
  soak::RunSoak("viewer", [](const soak::Settings& settings) {
    return std::make_unique<ViewerSoak>(settings);
  });
}

}  // namespace
