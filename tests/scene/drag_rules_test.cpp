// The drag rules (ApplyMouse) on their own, without a window: sequences of
// pointer positions with the left and right buttons held or not, what each
// step answers (whether the view moved, so the canvas repaints) and the
// state the sequence leaves. Which events of a real canvas reach the rules
// is canvas_events_test.cpp's.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/scene_state.h"

namespace {

enum Held { kNone = 0, kLeft = 1, kRight = 2 };

struct Step {
  float x;
  float y;
  int held;    // Held bits
  bool moved;  // what ApplyMouse answers
};

struct Expected {
  float panX, panY, dollyZ, spinAngle;
  float lastMouseX, lastMouseY;
  int dragging;
};

struct DragCase {
  const char* name;
  SceneState start;
  std::vector<Step> steps;
  Expected expected;
};

void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

SceneState PannedTo(float panX) {
  SceneState s;
  s.panX = panX;
  return s;
}

// Scales are 0.05 GL units per pixel for pan and dolly and 0.01 degrees per
// pixel for spin, so 20 px pan or dolly is 1 unit and 100 px spin 1 degree
// (each exact after rounding to float). Start: pan 0, 0, dolly -6.
//
// The sums are rounded to float once, when stored. Summing in float rounds
// twice and lands elsewhere in the last two cases (worked in decimal):
//  pan:   0.1f + 13 * 0.05f = 0.100000001490116 + 0.650000009685755
//         = 0.750000011175871, nearest float 0.75; in float arithmetic
//         13 * 0.05f rounds to 0.650000035762787 and the sum to 0.750000060.
//  dolly: -6 + 90 * 0.05f = -1.499999932944775, nearest float
//         -1.49999988079071 (the float just above -1.5); in float
//         arithmetic 90 * 0.05f rounds to 4.5 and the sum is -1.5.
const DragCase kCases[] = {
    {"PressOnlyArms", {}, {{50, 60, kLeft, false}}, {0, 0, -6, 0, 50, 60, 1}},
    {"Left20RightRaisesPanXByOne",
     {},
     {{50, 60, kLeft, false}, {70, 60, kLeft, true}},
     {1, 0, -6, 0, 70, 60, 1}},
    {"Left20DownLowersPanYByOne",
     {},
     {{50, 60, kLeft, false}, {50, 80, kLeft, true}},
     {0, -1, -6, 0, 50, 80, 1}},
    {"FirstStepCountsFromThePressNotFromTheLastDrag",
     {},
     {{0, 0, kLeft, false}, {20, 0, kLeft, true}, {20, 0, kNone, false},
      {200, 100, kLeft, false}, {220, 100, kLeft, true}},
     {2, 0, -6, 0, 220, 100, 1}},
    {"Right100RightSpinsOneDegree",
     {},
     {{0, 0, kRight, false}, {100, 0, kRight, true}},
     {0, 0, -6, 1, 100, 0, 1}},
    {"Right20DownDolliesToMinusFive",
     {},
     {{0, 0, kRight, false}, {0, 20, kRight, true}},
     {0, 0, -5, 0, 0, 20, 1}},
    {"RightUpUpDolliesAway",
     {},
     {{0, 40, kRight, false}, {0, 0, kRight, true}},
     {0, 0, -8, 0, 0, 0, 1}},
    {"ReleaseDisarmsAndStopsTheSpinKeepingTheRest",
     {},
     {{0, 0, kRight, false}, {100, 20, kRight, true}, {100, 20, kNone, false}},
     {0, 0, -5, 0, 100, 20, 0}},
    {"ButtonlessMoveKeepsTheLastPosition",
     {},
     {{10, 10, kLeft, false}, {300, 300, kNone, false}},
     {0, 0, -6, 0, 10, 10, 0}},
    {"ButtonlessStepsAfterASpinStopItWhereverThePointerGoes",
     {},
     {{0, 0, kRight, false}, {100, 0, kRight, true}, {100, 0, kNone, false},
      {150, 50, kNone, false}},
     {0, 0, -6, 0, 100, 0, 0}},
    {"ButtonlessStepsNeverArm",
     {},
     {{0, 0, kNone, false}, {50, 50, kNone, false}, {50, 50, kNone, false}},
     {0, 0, -6, 0, 0, 0, 0}},
    {"BothButtonsFollowTheLeftRule",
     {},
     {{0, 0, kLeft | kRight, false}, {20, 20, kLeft | kRight, true}},
     {1, -1, -6, 0, 20, 20, 1}},
    {"LeftDuringRightDragKeepsTheSpin",
     {},
     {{0, 0, kRight, false}, {100, 0, kRight, true}, {100, 0, kLeft | kRight, true},
      {120, 0, kLeft | kRight, true}, {140, 0, kLeft, true}},
     {2, 0, -6, 1, 140, 0, 1}},
    {"SwitchingButtonsContinuesWithoutRearming",
     {},
     {{0, 0, kLeft, false}, {20, 0, kLeft, true}, {20, 20, kRight, true}},
     {1, 0, -5, 0, 20, 20, 1}},
    {"NoLimitsDollyPastTheEye",
     {},
     {{0, 0, kRight, false}, {0, 400, kRight, true}},
     {0, 0, 14, 0, 0, 400, 1}},
    {"PanRoundsOnlyTheStoredResult",
     PannedTo(0.1f),
     {{0, 0, kLeft, false}, {13, 0, kLeft, true}},
     {0.75f, 0, -6, 0, 13, 0, 1}},
    {"DollyRoundsOnlyTheStoredResult",
     {},
     {{0, 0, kRight, false}, {0, 90, kRight, true}},
     {0, 0, std::nextafter(-1.5f, 0.0f), 0, 0, 90, 1}},
};

class DragRules : public ::testing::TestWithParam<DragCase> {};

TEST_P(DragRules, StepSequence) {
  const DragCase& c = GetParam();
  SceneState s = c.start;
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const Step& step = c.steps[i];
    EXPECT_EQ(ApplyMouse(s, step.x, step.y, (step.held & kLeft) != 0, (step.held & kRight) != 0),
              step.moved)
        << "step " << i;
  }
  const Expected& e = c.expected;
  EXPECT_EQ(s.panX, e.panX);
  EXPECT_EQ(s.panY, e.panY);
  EXPECT_EQ(s.dollyZ, e.dollyZ);
  EXPECT_EQ(s.spinAngle, e.spinAngle);
  EXPECT_EQ(s.lastMouseX, e.lastMouseX);
  EXPECT_EQ(s.lastMouseY, e.lastMouseY);
  EXPECT_EQ(s.dragging, e.dragging);
  const SceneState start;
  EXPECT_EQ(s.panScaleX, start.panScaleX) << "scales never change";
  EXPECT_EQ(s.panScaleY, start.panScaleY) << "scales never change";
  EXPECT_EQ(s.spinScale, start.spinScale) << "scales never change";
  EXPECT_EQ(s.dollyScale, start.dollyScale) << "scales never change";
}

INSTANTIATE_TEST_SUITE_P(ApplyMouse, DragRules, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
