// Two canvases in one process share the navigation state but nothing of
// OpenGL: each has its own context, its own one-time set-up and its own
// accumulated turn.
#include "scene_fixture.h"

namespace {

class TwoCanvases : public SceneFixture {
protected:
  void SetUp() override {
    SceneFixture::SetUp();
    second = OpenCanvas(wxPoint(kSide + 20, 0), &otherFrame);
  }

  TestCanvas* second = nullptr;
};

TEST_F(TwoCanvases, EachRunsItsOwnSetUp) {
  // Had the second canvas shared the first one's set-up flag, it would have
  // skipped InitGL and kept an identity projection and model-view.
  ExpectProjection(*canvas);
  ExpectProjection(*second);
  EXPECT_FLOAT_EQ(second->lastView.modelview[14], -4.0f);
  EXPECT_TRUE(second->lastView.lighting);
}

TEST_F(TwoCanvases, ADragInOneMovesTheSceneInTheOtherAtItsNextPaint) {
  gui_test::SendMouse(*canvas, wxEVT_LEFT_DOWN, wxPoint(0, 0), gui_test::kLeftHeld);
  gui_test::SendMouse(*canvas, wxEVT_MOTION, wxPoint(20, 20), gui_test::kLeftHeld);
  gui_test::SendMouse(*canvas, wxEVT_LEFT_UP, wxPoint(20, 20), gui_test::kNoButton);
  ASSERT_EQ(sceneState.panX, 1.0f);
  // The second canvas has not repainted yet: its frame is the old view.
  // Sphere 2's centre was at (160, 200) and is now at (180, 180).
  EXPECT_FALSE(second->lastFrame.At(160, 200).IsBlack());
  ASSERT_TRUE(Repaint(second));
  EXPECT_TRUE(second->lastFrame.At(160, 200).IsBlack());
  EXPECT_FALSE(second->lastFrame.At(180, 180).IsBlack());
}

TEST_F(TwoCanvases, EachKeepsItsOwnTurn) {
  StartSpin(canvas);
  ASSERT_EQ(sceneState.spinAngle, 1.0f);
  const int start = canvas->frames;
  ASSERT_TRUE(Repaint(canvas));
  const int turned = canvas->frames - start;
  StopSpin(canvas);
  ASSERT_EQ(sceneState.spinAngle, 0.0f);
  ASSERT_TRUE(Repaint(second));
  ASSERT_TRUE(Repaint(canvas));
  // The first turned by `turned` degrees; the second, painted only with
  // spin 0, not at all.
  ExpectProjection(*canvas, turned);
  ExpectProjection(*second);
}

}  // namespace
