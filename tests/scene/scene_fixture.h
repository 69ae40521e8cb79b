#ifndef TALVO_TESTS_SCENE_SCENE_FIXTURE_H
#define TALVO_TESTS_SCENE_SCENE_FIXTURE_H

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
