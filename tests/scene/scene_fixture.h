#ifndef TALVO_TESTS_SCENE_SCENE_FIXTURE_H
#define TALVO_TESTS_SCENE_SCENE_FIXTURE_H

#include <array>
#include <cmath>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include "gl_pixels.h"
#include "gui_test.h"
#include "scene/scene_canvas.h"

using TestCanvas = gui_test::CapturingCanvas<SceneCanvas>;

// A shown frame whose only child is a recording SceneCanvas of a known
// client size, painted once; the process-wide scene state starts fresh.
class SceneFixture : public ::testing::Test {
protected:
  static constexpr int kSide = 400;

  void SetUp() override {
    sceneState = SceneState{};
    canvas = OpenCanvas(wxPoint(0, 0), &frame);
  }

  void TearDown() override {
    for (auto& f : {frame, otherFrame}) {
      if (f) f->Destroy();
    }
    gui_test::ProcessIdle();
    sceneState = SceneState{};
  }

  // Opens a frame holding one canvas, as the programs do, and waits for
  // its first frame.
  TestCanvas* OpenCanvas(wxPoint where, wxWeakRef<wxFrame>* host) {
    *host = new wxFrame(nullptr, wxID_ANY, "scene test", where, wxSize(kSide, kSide));
    auto* made = new TestCanvas(host->get(), wxID_ANY, wxDefaultPosition, wxDefaultSize, 0,
                                "TestGLCanvas");
    (*host)->SetClientSize(kSide, kSide);
    (*host)->Show();
    EXPECT_TRUE(gui_test::WaitUntil([made] { return made->frames > 0; }));
    gui_test::Pump();
    return made;
  }

  // A right-button drag of 100 px to the right on `which`: the spin is then
  // 1 degree, by which every paint turns the view further.
  static void StartSpin(TestCanvas* which) {
    gui_test::SendMouse(*which, wxEVT_RIGHT_DOWN, wxPoint(0, 0), gui_test::kRightHeld);
    gui_test::SendMouse(*which, wxEVT_MOTION, wxPoint(100, 0), gui_test::kRightHeld);
  }

  // Letting go of the right button: the spin stops, the turn reached stays.
  static void StopSpin(TestCanvas* which) {
    gui_test::SendMouse(*which, wxEVT_RIGHT_UP, wxPoint(100, 0), gui_test::kNoButton);
  }

  // Asks for a repaint and waits until a new frame is finished.
  static bool Repaint(TestCanvas* which) {
    const int before = which->frames;
    which->Refresh(false);
    return gui_test::WaitUntil([&] { return which->frames > before; });
  }

  wxWeakRef<wxFrame> frame;
  wxWeakRef<wxFrame> otherFrame;
  TestCanvas* canvas = nullptr;
};

// The projection matrix, column-major, that the one-time set-up leaves,
// glFrustum(-1, 1, -1, 1, 1, 100) onto identity, times the turn about y by
// `turnDegrees` that paints add with a spin. The frustum F has the diagonal
// 2n/(r-l) = 1, 2n/(t-b) = 1, -(f+n)/(f-n) = -101/99, with -1 in row 4 and
// -2fn/(f-n) = -200/99 in column 4 (indices 11 and 14); column j of F * Ry
// is F applied to column j of Ry, whose columns are (c 0 -s 0), (0 1 0 0),
// (s 0 c 0), (0 0 0 1).
inline std::array<double, 16> Projection(double turnDegrees = 0.0) {
  const double a = turnDegrees * M_PI / 180.0;
  const double c = std::cos(a);
  const double s = std::sin(a);
  const double k = -101.0 / 99;
  const double d = -200.0 / 99;
  return {c, 0, -s * k, s, 0, 1, 0, 0, s, 0, c * k, -c, 0, 0, d, 0};
}

// The canvas's last projection is Projection(turnDegrees): to the float
// without a turn, within the rounding of every paint's rotation with one.
inline void ExpectProjection(const TestCanvas& canvas, double turnDegrees = 0.0) {
  const auto expected = Projection(turnDegrees);
  for (int i = 0; i < 16; ++i) {
    if (turnDegrees == 0.0) {
      EXPECT_FLOAT_EQ(canvas.lastView.projection[i], static_cast<float>(expected[i]))
          << "element " << i;
    } else {
      EXPECT_NEAR(canvas.lastView.projection[i], expected[i], 1e-5) << "element " << i;
    }
  }
}

// Where a point given in eye coordinates lands in a width x height
// viewport, for the scene's projection glFrustum(-1, 1, -1, 1, 1, 100)
// after a turn of `turnDegrees` about the y axis: with near = 1 and the
// frustum's half width 1, normalised x = x / -z, likewise y; the viewport
// maps -1 .. 1 onto 0 .. width (and height), y from the bottom.
struct WindowPoint {
  double x;
  double y;
};
inline WindowPoint Project(double x, double y, double z, int width, int height,
                           double turnDegrees = 0.0) {
  const double a = turnDegrees * M_PI / 180.0;
  const double xr = std::cos(a) * x + std::sin(a) * z;
  const double zr = -std::sin(a) * x + std::cos(a) * z;
  return {(xr / -zr + 1.0) / 2.0 * width, (y / -zr + 1.0) / 2.0 * height};
}

// Eye coordinates of the scene's model points: InitGL's fixed (0, 0, -4)
// plus the state's pan and dolly.
inline WindowPoint ProjectModel(double x, double y, double z, const SceneState& s, int width,
                                int height, double turnDegrees = 0.0) {
  return Project(x + s.panX, y + s.panY, z - 4.0 + s.dollyZ, width, height, turnDegrees);
}

#endif
