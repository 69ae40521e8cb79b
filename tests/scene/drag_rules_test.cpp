// The drag rules, driven by real mouse events through the canvas's event
// table, checked against the process-wide SceneState and against whether a
// repaint followed.
#include <string>
#include <vector>

#include <wx/textctrl.h>

#include "scene_fixture.h"

namespace {

enum Held { kNone = 0, kLeft = 1, kRight = 2, kMiddle = 4 };

struct MouseStep {
  wxEventType type;
  int x;
  int y;
  int held;  // Held bits: buttons down at the time of the event
};

struct Expected {
  float panX, panY, dollyZ, spinAngle;
  float lastMouseX, lastMouseY;
  int dragging;
  bool repaint;  // whether the sequence asked for a repaint
};

struct DragCase {
  const char* name;
  std::vector<MouseStep> steps;
  Expected expected;
};

void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

wxMouseEvent MakeEvent(const MouseStep& step, wxWindow* target) {
  wxMouseEvent event(step.type);
  event.SetEventObject(target);
  event.SetId(target->GetId());
  event.SetPosition(wxPoint(step.x, step.y));
  event.SetLeftDown((step.held & kLeft) != 0);
  event.SetRightDown((step.held & kRight) != 0);
  event.SetMiddleDown((step.held & kMiddle) != 0);
  if (step.type == wxEVT_MOUSEWHEEL) {
    event.m_wheelRotation = 120;
    event.m_wheelDelta = 120;
  }
  return event;
}

// Scales are 0.05 GL units per pixel for pan and dolly and 0.01 degrees per
// pixel for spin, so 20 px pan or dolly is 1 unit and 100 px spin 1 degree
// (each exact after rounding to float). Start: pan 0, 0, dolly -6.
const DragCase kCases[] = {
    {"PressOnlyArms",
     {{wxEVT_LEFT_DOWN, 50, 60, kLeft}},
     {0, 0, -6, 0, 50, 60, 1, false}},
    {"Left20RightRaisesPanXByOne",
     {{wxEVT_LEFT_DOWN, 50, 60, kLeft}, {wxEVT_MOTION, 70, 60, kLeft}},
     {1, 0, -6, 0, 70, 60, 1, true}},
    {"Left20DownLowersPanYByOne",
     {{wxEVT_LEFT_DOWN, 50, 60, kLeft}, {wxEVT_MOTION, 50, 80, kLeft}},
     {0, -1, -6, 0, 50, 80, 1, true}},
    {"FirstStepCountsFromThePressNotFromTheLastDrag",
     {{wxEVT_LEFT_DOWN, 0, 0, kLeft}, {wxEVT_MOTION, 20, 0, kLeft},
      {wxEVT_LEFT_UP, 20, 0, kNone}, {wxEVT_LEFT_DOWN, 200, 100, kLeft},
      {wxEVT_MOTION, 220, 100, kLeft}},
     {2, 0, -6, 0, 220, 100, 1, true}},
    {"Right100RightSpinsOneDegree",
     {{wxEVT_RIGHT_DOWN, 0, 0, kRight}, {wxEVT_MOTION, 100, 0, kRight}},
     {0, 0, -6, 1, 100, 0, 1, true}},
    {"Right20DownDolliesToMinusFive",
     {{wxEVT_RIGHT_DOWN, 0, 0, kRight}, {wxEVT_MOTION, 0, 20, kRight}},
     {0, 0, -5, 0, 0, 20, 1, true}},
    {"RightUpUpDolliesAway",
     {{wxEVT_RIGHT_DOWN, 0, 40, kRight}, {wxEVT_MOTION, 0, 0, kRight}},
     {0, 0, -8, 0, 0, 0, 1, true}},
    {"ReleaseDisarmsAndStopsTheSpinKeepingTheRest",
     {{wxEVT_RIGHT_DOWN, 0, 0, kRight}, {wxEVT_MOTION, 100, 20, kRight},
      {wxEVT_RIGHT_UP, 100, 20, kNone}},
     {0, 0, -5, 0, 100, 20, 0, true}},
    {"ButtonlessMoveKeepsTheLastPosition",
     {{wxEVT_LEFT_DOWN, 10, 10, kLeft}, {wxEVT_MOTION, 300, 300, kNone}},
     {0, 0, -6, 0, 10, 10, 0, false}},
    {"BothButtonsFollowTheLeftRule",
     {{wxEVT_LEFT_DOWN, 0, 0, kLeft | kRight}, {wxEVT_MOTION, 20, 20, kLeft | kRight}},
     {1, -1, -6, 0, 20, 20, 1, true}},
    {"LeftDuringRightDragKeepsTheSpin",
     {{wxEVT_RIGHT_DOWN, 0, 0, kRight}, {wxEVT_MOTION, 100, 0, kRight},
      {wxEVT_LEFT_DOWN, 100, 0, kLeft | kRight}, {wxEVT_MOTION, 120, 0, kLeft | kRight},
      {wxEVT_MOTION, 140, 0, kLeft}},
     {2, 0, -6, 1, 140, 0, 1, true}},
    {"SwitchingButtonsContinuesWithoutRearming",
     {{wxEVT_LEFT_DOWN, 0, 0, kLeft}, {wxEVT_MOTION, 20, 0, kLeft},
      {wxEVT_RIGHT_DOWN, 20, 20, kRight}},
     {1, 0, -5, 0, 20, 20, 1, true}},
    {"MiddleButtonAloneIsNoButton",
     {{wxEVT_RIGHT_DOWN, 0, 0, kRight}, {wxEVT_MOTION, 100, 0, kRight},
      {wxEVT_MIDDLE_DOWN, 100, 0, kMiddle}, {wxEVT_MOTION, 150, 50, kMiddle}},
     {0, 0, -6, 0, 100, 0, 0, true}},
    {"MiddleDragMovesNothing",
     {{wxEVT_MIDDLE_DOWN, 0, 0, kMiddle}, {wxEVT_MOTION, 50, 50, kMiddle},
      {wxEVT_MIDDLE_UP, 50, 50, kNone}},
     {0, 0, -6, 0, 0, 0, 0, false}},
    {"LeaveWithLeftHeldIsAMove",
     {{wxEVT_LEFT_DOWN, 0, 0, kLeft}, {wxEVT_LEAVE_WINDOW, 20, 0, kLeft}},
     {1, 0, -6, 0, 20, 0, 1, true}},
    {"LeaveWithNoButtonDisarms",
     {{wxEVT_RIGHT_DOWN, 0, 0, kRight}, {wxEVT_MOTION, 100, 0, kRight},
      {wxEVT_LEAVE_WINDOW, 500, 0, kNone}},
     {0, 0, -6, 0, 100, 0, 0, true}},
    {"WheelWithLeftHeldIsAMoveIgnoringTheRotation",
     {{wxEVT_LEFT_DOWN, 0, 0, kLeft}, {wxEVT_MOUSEWHEEL, 0, 20, kLeft}},
     {0, -1, -6, 0, 0, 20, 1, true}},
    {"WheelWithNoButtonDisarms",
     {{wxEVT_RIGHT_DOWN, 0, 0, kRight}, {wxEVT_MOTION, 100, 0, kRight},
      {wxEVT_MOUSEWHEEL, 100, 0, kNone}},
     {0, 0, -6, 0, 100, 0, 0, true}},
    {"DoubleClickIsAMove",
     {{wxEVT_LEFT_DOWN, 0, 0, kLeft}, {wxEVT_LEFT_DCLICK, 20, 0, kLeft}},
     {1, 0, -6, 0, 20, 0, 1, true}},
    {"EnterDoesNotReachTheDragRules",
     {{wxEVT_LEFT_DOWN, 0, 0, kLeft}, {wxEVT_ENTER_WINDOW, 20, 0, kLeft},
      {wxEVT_ENTER_WINDOW, 20, 0, kNone}, {wxEVT_MOTION, 40, 0, kLeft}},
     {2, 0, -6, 0, 40, 0, 1, true}},
    {"ExtraButtonsOfTheToolkitAreNotMouseEventsOfTheCanvas",
     {{wxEVT_RIGHT_DOWN, 0, 0, kRight}, {wxEVT_MOTION, 100, 0, kRight},
      {wxEVT_AUX1_DOWN, 100, 0, kNone}, {wxEVT_MAGNIFY, 100, 0, kNone}},
     {0, 0, -6, 1, 100, 0, 1, true}},
    {"NoLimitsDollyPastTheEye",
     {{wxEVT_RIGHT_DOWN, 0, 0, kRight}, {wxEVT_MOTION, 0, 400, kRight}},
     {0, 0, 14, 0, 0, 400, 1, true}},
};

class DragRules : public SceneFixture, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragRules, EventSequence) {
  const DragCase& c = GetParam();
  const int framesBefore = canvas->frames;
  for (const MouseStep& step : c.steps) {
    wxMouseEvent event = MakeEvent(step, canvas);
    canvas->ProcessWindowEvent(event);
  }
  const SceneState s = sceneState;
  const Expected& e = c.expected;
  EXPECT_EQ(s.panX, e.panX);
  EXPECT_EQ(s.panY, e.panY);
  EXPECT_EQ(s.dollyZ, e.dollyZ);
  EXPECT_EQ(s.spinAngle, e.spinAngle);
  EXPECT_EQ(s.lastMouseX, e.lastMouseX);
  EXPECT_EQ(s.lastMouseY, e.lastMouseY);
  EXPECT_EQ(s.dragging, e.dragging);
  EXPECT_EQ(s.panScaleX, 0.05f) << "scales never change";
  EXPECT_EQ(s.dollyScale, 0.05f) << "scales never change";
  // A requested repaint arrives within the wait; none comes unasked.
  if (e.repaint) {
    EXPECT_TRUE(gui_test::WaitUntil([&] { return canvas->frames > framesBefore; }));
  } else {
    gui_test::Pump(std::chrono::milliseconds(150));
    EXPECT_EQ(canvas->frames, framesBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(Canvas, DragRules, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

using EnterWindow = SceneFixture;

TEST_F(EnterWindow, GivesTheCanvasTheKeyboardFocus) {
  otherFrame = new wxFrame(nullptr, wxID_ANY, "focus holder", wxPoint(500, 0), wxSize(200, 100));
  auto* text = new wxTextCtrl(otherFrame.get(), wxID_ANY);
  otherFrame->Show();
  text->SetFocus();
  ASSERT_TRUE(gui_test::WaitUntil([&] { return wxWindow::FindFocus() == text; }));

  wxMouseEvent enter = MakeEvent({wxEVT_ENTER_WINDOW, 5, 5, kNone}, canvas);
  canvas->ProcessWindowEvent(enter);
  EXPECT_TRUE(gui_test::WaitUntil([&] { return wxWindow::FindFocus() == canvas; }));
}

}  // namespace
