// What Settings windows do and do not change, as a table of user roads: each
// road opens, types into or closes Settings windows; afterwards the windows
// must be where and as the road left them, the viewer must still run, and a
// drag must move the scene by exactly what it moved it before.
#include <chrono>

#include <wx/uiaction.h>

#include "viewer_fixture.h"
#include "x11_windows.h"

namespace {

using std::chrono::milliseconds;

// Types `text` at the end of a Settings window's field with the real
// keyboard; bare Xvfb gives the keys to the window under the pointer.
void TypeInto(wxTextCtrl* field, const char* text) {
  wxUIActionSimulator user;
  user.MouseMove(field->ClientToScreen(wxPoint(4, 4)));
  field->SetFocus();
  gui_test::Pump();
  field->SetInsertionPointEnd();
  user.Text(text);
  gui_test::Pump();
}

// Presses Escape in a Settings window, making sure the key got there.
void PressEscapeIn(wxDialog* settings) {
  bool arrived = false;
  settings->Bind(wxEVT_CHAR_HOOK, [&](wxKeyEvent& event) {
    arrived = arrived || event.GetKeyCode() == WXK_ESCAPE;
    event.Skip();
  });
  wxUIActionSimulator user;
  user.MouseMove(settings->ClientToScreen(wxPoint(100, 150)));
  ViewerFixture::Field(settings, 0)->SetFocus();
  gui_test::Pump();
  user.Char(WXK_ESCAPE);
  EXPECT_TRUE(gui_test::WaitUntil([&] { return arrived; })) << "Escape never reached the window";
  gui_test::Pump(milliseconds(200));
}

// Sends the close-box request to the topmost Settings window and waits for
// it to go from the screen.
void CloseTopmostSettings() {
  const int before = gui_test::CountMappedWindows("Settings");
  ASSERT_TRUE(gui_test::SendCloseRequest("Settings"));
  ASSERT_TRUE(gui_test::WaitUntil(
      [&] { return gui_test::CountMappedWindows("Settings") == before - 1; }));
}

struct Road {
  const char* name;
  void (*walk)(ViewerFixture& viewer);
  int shown;   // Settings windows on the screen afterwards
  int hidden;  // Settings windows closed, hidden, still alive
};

void PrintTo(const Road& road, std::ostream* os) { *os << road.name; }

const Road kRoads[] = {
    {"NoSettingsWindow", [](ViewerFixture&) {}, 0, 0},
    {"OneOpen", [](ViewerFixture& v) { v.OpenSettings(); }, 1, 0},
    {"ThreeOpen",
     [](ViewerFixture& v) {
       for (int i = 0; i < 3; ++i) v.OpenSettings();
     },
     3, 0},
    {"TypedIntoTheXField",
     [](ViewerFixture& v) {
       wxTextCtrl* x = ViewerFixture::Field(v.OpenSettings(), 0);
       TypeInto(x, "5");
       EXPECT_EQ(x->GetValue(), "0.015") << "the keys reached the field";
     },
     1, 0},
    {"TypedIntoBothFieldsThenOpenedAnother",
     [](ViewerFixture& v) {
       wxDialog* first = v.OpenSettings();
       TypeInto(ViewerFixture::Field(first, 0), "7");
       TypeInto(ViewerFixture::Field(first, 1), "9");
       EXPECT_EQ(ViewerFixture::Field(first, 0)->GetValue(), "0.017");
       EXPECT_EQ(ViewerFixture::Field(first, 1)->GetValue(), "0.019");
       wxDialog* second = v.OpenSettings();
       EXPECT_EQ(ViewerFixture::Field(second, 0)->GetValue(), "0.01") << "a fresh window";
       EXPECT_EQ(ViewerFixture::Field(second, 1)->GetValue(), "0.01");
     },
     2, 0},
    {"ClosedByItsCloseBox",
     [](ViewerFixture& v) {
       v.OpenSettings();
       CloseTopmostSettings();
     },
     0, 1},
    {"ClosedThenSettingsAgain",
     [](ViewerFixture& v) {
       wxDialog* closed = v.OpenSettings();
       CloseTopmostSettings();
       wxDialog* opened = v.OpenSettings();
       EXPECT_NE(opened, closed) << "a new window, not the closed one brought back";
       EXPECT_FALSE(closed->IsShown());
     },
     1, 1},
    {"NewerOfTwoClosed",
     [](ViewerFixture& v) {
       wxDialog* older = v.OpenSettings();
       wxDialog* newer = v.OpenSettings();
       CloseTopmostSettings();
       EXPECT_FALSE(newer->IsShown()) << "the newer window was the one on top";
       EXPECT_TRUE(older->IsShown());
     },
     1, 1},
    {"EscapePressedInIt", [](ViewerFixture& v) { PressEscapeIn(v.OpenSettings()); }, 1, 0},
};

class SettingsRoad : public ViewerFixture, public ::testing::WithParamInterface<Road> {};

// Shown windows all stand at (100, 100), 200 x 300, each newer one above the
// older; closed ones are hidden with return code wxID_CANCEL.
void ExpectSettingsWindows(const std::vector<wxDialog*>& windows, const Road& road) {
  int shown = 0;
  int hidden = 0;
  int lastLevel = -1;
  for (wxDialog* settings : windows) {
    if (!settings->IsShown()) {
      ++hidden;
      EXPECT_EQ(settings->GetReturnCode(), wxID_CANCEL);
      EXPECT_EQ(settings->GetReturnCode(), 5101);
      EXPECT_FALSE(gui_test::ScreenRectOf(*settings)) << "a hidden window is unmapped";
      continue;
    }
    ++shown;
    EXPECT_EQ(settings->GetReturnCode(), 0);
    EXPECT_EQ(gui_test::ScreenRectOf(*settings), wxRect(100, 100, 200, 300));
    const int level = gui_test::StackingLevelOf(*settings);
    EXPECT_GT(level, lastLevel) << "newer windows stand above older ones";
    lastLevel = level;
  }
  EXPECT_EQ(shown, road.shown);
  EXPECT_EQ(hidden, road.hidden);
  EXPECT_EQ(gui_test::CountMappedWindows("Settings"), road.shown);
}

TEST_P(SettingsRoad, LeavesTheViewerRunningAndEveryDragAmountAsItWas) {
  const Road& road = GetParam();
  road.walk(*this);
  ASSERT_FALSE(HasFatalFailure());
  gui_test::ProcessIdle();
  ASSERT_TRUE(frame) << "closing or typing into Settings never ends the program";
  EXPECT_TRUE(frame->IsShown());
  ExpectSettingsWindows(SettingsWindows(), road);

  // Nothing reads the fields: the scales are their start values.
  const SceneState start;
  EXPECT_EQ(sceneState.panScaleX, start.panScaleX);
  EXPECT_EQ(sceneState.panScaleY, start.panScaleY);
  EXPECT_EQ(sceneState.spinScale, start.spinScale);
  EXPECT_EQ(sceneState.dollyScale, start.dollyScale);

  // 20 px at 0.05 per pixel is 1.0, 100 px at 0.01 degrees per pixel is 1
  // degree; each rounds to exactly that float (0.05f * 20 = 1.00000001).
  Mouse(wxEVT_LEFT_DOWN, 100, 100, true, false);
  Mouse(wxEVT_MOTION, 120, 100, true, false);
  EXPECT_EQ(sceneState.panX, 1.0f);
  Mouse(wxEVT_MOTION, 120, 120, true, false);
  EXPECT_EQ(sceneState.panY, -1.0f);
  Mouse(wxEVT_LEFT_UP, 120, 120, false, false);
  Mouse(wxEVT_RIGHT_DOWN, 0, 0, false, true);
  Mouse(wxEVT_MOTION, 100, 0, false, true);
  EXPECT_EQ(sceneState.spinAngle, 1.0f);
  Mouse(wxEVT_MOTION, 100, 20, false, true);
  EXPECT_EQ(sceneState.dollyZ, -5.0f);
  Mouse(wxEVT_RIGHT_UP, 100, 20, false, false);
  EXPECT_EQ(sceneState.dragging, 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingsRoad, ::testing::ValuesIn(kRoads),
                         [](const auto& info) { return std::string(info.param.name); });

using SettingsDoNotBlock = ViewerFixture;

// The real mouse, on the part of the canvas right of the Settings windows
// (screen x 300 to 450): the windows are not modal, so the frame gets the
// drag, and the scene follows it on the screen.
TEST_F(SettingsDoNotBlock, ARealDragPansTheSceneWhileSettingsWindowsAreOpen) {
  OpenSettings();
  OpenSettings();
  const wxPoint from = canvas->ClientToScreen(wxPoint(310, 100));
  ASSERT_GT(from.x, 300 + 5) << "clear of the Settings windows";
  wxUIActionSimulator user;
  user.MouseMove(from);
  gui_test::Pump();
  user.MouseDown();
  gui_test::Pump();
  user.MouseMove(from + wxPoint(20, 0));
  gui_test::Pump();
  user.MouseMove(from + wxPoint(20, 20));
  gui_test::Pump();
  user.MouseUp();
  ASSERT_TRUE(gui_test::WaitUntil([] { return sceneState.dragging == 0; }));
  EXPECT_EQ(sceneState.panX, 1.0f);
  EXPECT_EQ(sceneState.panY, -1.0f);

  // Sphere 3, model (2, 0), now at (3, -1): 10 units from the eye, x / 10
  // and y / 10 of the half width and height from the canvas's centre. It
  // was under the Settings windows and is now right of them.
  const wxSize size = canvas->GetClientSize();
  const int x = static_cast<int>((3.0 / 10 + 1) / 2 * size.x);
  const int y = static_cast<int>((-1.0 / 10 + 1) / 2 * size.y);
  ASSERT_GT(canvas->ClientToScreen(wxPoint(x, 0)).x, 300 + 5);
  EXPECT_TRUE(gui_test::WaitUntil([&] { return gui_test::ReadScreen(*canvas).At(x, y).Max() > 128; }))
      << "the moved sphere is not on the screen";
}

}  // namespace
