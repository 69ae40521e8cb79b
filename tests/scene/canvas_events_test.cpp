// Which mouse events of a real canvas reach the drag rules, with which
// buttons, and that a move the rules report repaints the canvas; entering
// takes the keyboard focus instead. The rules themselves are
// drag_rules_test.cpp's.
#include <string>

#include <wx/textctrl.h>

#include "scene_fixture.h"

namespace {

using gui_test::kLeftHeld;
using gui_test::kMiddleHeld;
using gui_test::kNoButton;
using gui_test::kRightHeld;

// What one event does to a drag armed by a left press at (0, 0) when it
// comes at (100, 0): 100 px is 5 units of pan or 1 degree of spin.
enum class Outcome {
  kPans,      // the left rule: panX 5, a repaint
  kSpins,     // the right rule: spinAngle 1, a repaint
  kDisarms,   // no drag button: the drag ends, nothing moves
  kIgnored,   // the rules never see it
};

struct RoutingCase {
  const char* name;
  wxEventType type;
  int held;  // gui_test::HeldButtons
  Outcome outcome;
};

void PrintTo(const RoutingCase& c, std::ostream* os) { *os << c.name; }

// Every event type in the canvas's table reaches the rules, whatever the
// button it is about: only the buttons held count, of which the middle one
// is none. The toolkit's extra buttons and gestures are not the canvas's.
const RoutingCase kCases[] = {
    {"LeftDown", wxEVT_LEFT_DOWN, kLeftHeld, Outcome::kPans},
    {"LeftUp", wxEVT_LEFT_UP, kLeftHeld, Outcome::kPans},
    {"MiddleDown", wxEVT_MIDDLE_DOWN, kLeftHeld, Outcome::kPans},
    {"MiddleUp", wxEVT_MIDDLE_UP, kLeftHeld, Outcome::kPans},
    {"RightDown", wxEVT_RIGHT_DOWN, kLeftHeld, Outcome::kPans},
    {"RightUp", wxEVT_RIGHT_UP, kLeftHeld, Outcome::kPans},
    {"Motion", wxEVT_MOTION, kLeftHeld, Outcome::kPans},
    {"LeftDoubleClick", wxEVT_LEFT_DCLICK, kLeftHeld, Outcome::kPans},
    {"MiddleDoubleClick", wxEVT_MIDDLE_DCLICK, kLeftHeld, Outcome::kPans},
    {"RightDoubleClick", wxEVT_RIGHT_DCLICK, kLeftHeld, Outcome::kPans},
    {"Leave", wxEVT_LEAVE_WINDOW, kLeftHeld, Outcome::kPans},
    {"WheelIgnoringTheRotation", wxEVT_MOUSEWHEEL, kLeftHeld, Outcome::kPans},
    {"MotionWithTheRightButton", wxEVT_MOTION, kRightHeld, Outcome::kSpins},
    {"MotionWithTheMiddleButtonAlone", wxEVT_MOTION, kMiddleHeld, Outcome::kDisarms},
    {"LeaveWithNoButton", wxEVT_LEAVE_WINDOW, kNoButton, Outcome::kDisarms},
    {"Enter", wxEVT_ENTER_WINDOW, kLeftHeld, Outcome::kIgnored},
    {"ExtraButton", wxEVT_AUX1_DOWN, kLeftHeld, Outcome::kIgnored},
    {"Magnify", wxEVT_MAGNIFY, kLeftHeld, Outcome::kIgnored},
};

class Routing : public SceneFixture, public ::testing::WithParamInterface<RoutingCase> {};

TEST_P(Routing, OneEventDuringALeftDrag) {
  const RoutingCase& c = GetParam();
  gui_test::SendMouse(*canvas, wxEVT_LEFT_DOWN, wxPoint(0, 0), kLeftHeld);
  ASSERT_EQ(sceneState.dragging, 1) << "the press arms the drag";
  const int framesBefore = canvas->frames;
  gui_test::SendMouse(*canvas, c.type, wxPoint(100, 0), c.held);

  const bool ruled = c.outcome != Outcome::kIgnored;
  const bool moved = c.outcome == Outcome::kPans || c.outcome == Outcome::kSpins;
  EXPECT_EQ(sceneState.panX, c.outcome == Outcome::kPans ? 5.0f : 0.0f);
  EXPECT_EQ(sceneState.spinAngle, c.outcome == Outcome::kSpins ? 1.0f : 0.0f);
  EXPECT_EQ(sceneState.panY, 0.0f);
  EXPECT_EQ(sceneState.dollyZ, SceneState{}.dollyZ);
  EXPECT_EQ(sceneState.lastMouseX, moved ? 100.0f : 0.0f);
  EXPECT_EQ(sceneState.lastMouseY, 0.0f);
  EXPECT_EQ(sceneState.dragging, ruled && !moved ? 0 : 1);
  // A requested repaint arrives within the wait; none comes unasked.
  if (moved) {
    EXPECT_TRUE(gui_test::WaitUntil([&] { return canvas->frames > framesBefore; }));
  } else {
    gui_test::Pump(std::chrono::milliseconds(150));
    EXPECT_EQ(canvas->frames, framesBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(Canvas, Routing, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

using EnterWindow = SceneFixture;

TEST_F(EnterWindow, GivesTheCanvasTheKeyboardFocus) {
  otherFrame = new wxFrame(nullptr, wxID_ANY, "focus holder", wxPoint(500, 0), wxSize(200, 100));
  auto* text = new wxTextCtrl(otherFrame.get(), wxID_ANY);
  otherFrame->Show();
  text->SetFocus();
  ASSERT_TRUE(gui_test::WaitUntil([&] { return wxWindow::FindFocus() == text; }));

  gui_test::SendMouse(*canvas, wxEVT_ENTER_WINDOW, wxPoint(5, 5), kNoButton);
  EXPECT_TRUE(gui_test::WaitUntil([&] { return wxWindow::FindFocus() == canvas; }));
}

}  // namespace
