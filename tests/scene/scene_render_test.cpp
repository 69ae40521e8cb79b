// What a paint leaves in the back buffer and in the GL state, for the
// default view, after a pan, after a resize and with the scene out of the
// frustum. Expected positions come from the projection worked out in
// scene_fixture.h, not from the canvas's own code.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "scene_fixture.h"

namespace {

// Model-space sphere centres and the line, as the scene is described.
constexpr std::array<std::array<double, 2>, 6> kCentres = {
    {{-2, -4}, {2, -4}, {-2, 0}, {2, 0}, {-2, 4}, {2, 4}}};

// Default lighting: global ambient 0.2 times the default material's ambient
// 0.2 is 0.04 (about 10 of 255) everywhere; light 0 shines along -z with
// diffuse 1 on material diffuse 0.8. A sphere's centre pixel faces the eye
// (from 10.95 units away, at most 24 degrees off the light), so it gets at
// least 0.04 + 0.8 * cos(24 deg) = 0.77 less a little for the coarse
// facets: far above 128.
constexpr int kLitSphere = 128;

struct Vec {
  double x, y, z;
};

// Distance from point c to the ray from the eye (the origin) along d.
double MissDistance(Vec d, Vec c) {
  const Vec cross = {c.y * d.z - c.z * d.y, c.z * d.x - c.x * d.z, c.x * d.y - c.y * d.x};
  return std::sqrt(cross.x * cross.x + cross.y * cross.y + cross.z * cross.z) /
         std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Checks that the picture is the scene for state `s` (with no turn) in a
// width x height viewport. A pixel shows a sphere when the eye ray through
// it passes within the radius 0.5 of the sphere's centre (eye space: model
// plus pan, z - 4 + dollyZ; the ray through pixel (x, y) points at
// normalised (x, y) on the near plane z = -1). Rays well inside a sphere
// must be lit, rays that miss every sphere by more than 3 pixels' worth
// and are away from the 8 px line must be black; the outline between is
// left to the 10-sided tessellation.
void ExpectScene(const gui_test::Image& image, const SceneState& s, int width, int height) {
  ASSERT_EQ(image.width(), width);
  ASSERT_EQ(image.height(), height);
  std::vector<Vec> centres;
  for (const auto& c : kCentres) {
    centres.push_back({c[0] + s.panX, c[1] + s.panY, -4.0 + s.dollyZ});
    const WindowPoint p = ProjectModel(c[0], c[1], 0, s, width, height);
    SCOPED_TRACE(testing::Message() << "sphere centre at " << p.x << "," << p.y);
    EXPECT_GT(image.At(int(p.x), int(p.y)).Max(), kLitSphere);
  }
  const WindowPoint from = ProjectModel(-2, -4, 0, s, width, height);
  const WindowPoint to = ProjectModel(-2, 0, 0, s, width, height);
  // The line: 8 px wide along x between the centres of spheres 0 and 2.
  for (int dx : {-3, 0, 3}) {
    SCOPED_TRACE(testing::Message() << "line at dx " << dx);
    EXPECT_FALSE(image.At(int(from.x) + dx, int((from.y + to.y) / 2)).IsBlack());
  }
  const double pixelNdc = 2.0 / std::min(width, height);
  int unlitInside = 0;
  int litOutside = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Vec ray = {(x + 0.5) / width * 2 - 1, (y + 0.5) / height * 2 - 1, -1};
      bool inside = false;
      bool near = std::abs(x + 0.5 - from.x) < 4 + 3 && y + 0.5 > std::min(from.y, to.y) - 3 &&
                  y + 0.5 < std::max(from.y, to.y) + 3;
      for (const Vec& c : centres) {
        const double miss = MissDistance(ray, c);
        inside = inside || (c.z < -1 && miss < 0.8 * 0.5);
        near = near || miss < 0.5 + -c.z * 3 * pixelNdc;
      }
      unlitInside += inside && image.At(x, y).IsBlack();
      litOutside += !near && !image.At(x, y).IsBlack();
    }
  }
  EXPECT_EQ(unlitInside, 0) << "black pixels inside a sphere";
  EXPECT_EQ(litOutside, 0) << "lit pixels away from the spheres and the line";
}

using SceneRender = SceneFixture;

TEST_F(SceneRender, FirstPaintDrawsSixLitSpheresAndTheLineOnBlack) {
  ASSERT_EQ(canvas->lastFrame.width(), kSide);
  ExpectScene(canvas->lastFrame, sceneState, kSide, kSide);
  // Lit spheres, ambient-only line: the line's current normal is the last
  // one the last sphere set, so it is darker than a sphere's face.
  const WindowPoint mid = ProjectModel(-2, -2, 0, sceneState, kSide, kSide);
  const WindowPoint s0 = ProjectModel(-2, -4, 0, sceneState, kSide, kSide);
  EXPECT_LT(canvas->lastFrame.At(int(mid.x), int(mid.y)).Max(),
            canvas->lastFrame.At(int(s0.x), int(s0.y)).Max());
}

TEST_F(SceneRender, OneTimeSetUpLeavesTheDocumentedState) {
  const gui_test::GLView& v = canvas->lastView;
  ExpectProjection(*canvas);
  // After the paint's pop only InitGL's translation (0, 0, -4) is left.
  const std::array<float, 16> translate = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -4, 1};
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(v.modelview[i], translate[i]) << "element " << i;
  EXPECT_EQ(v.matrixMode, GL_MODELVIEW);
  EXPECT_TRUE(v.depthTest);
  EXPECT_TRUE(v.lighting);
  EXPECT_TRUE(v.light0);
}

TEST_F(SceneRender, PixelFormatIsDoubleBufferedRgbaWithDepth) {
  EXPECT_TRUE(canvas->lastView.doubleBuffered);
  EXPECT_TRUE(canvas->lastView.rgbaMode);
  EXPECT_GT(canvas->lastView.depthBits, 0) << "a canvas without attributes has no depth buffer";
}

TEST_F(SceneRender, ThePaintedFrameIsWhatTheScreenShows) {
  gui_test::Pump();
  const gui_test::Image screen = gui_test::ReadScreen(*canvas);
  ExpectScene(screen, sceneState, kSide, kSide);
}

TEST_F(SceneRender, ADragPansTheSpheresWithThePointer) {
  // 20 px right and 20 px down: pan (1, -1), i.e. 0.1 of the half width
  // at 10 units: 20 px right and 20 px down on the screen.
  gui_test::SendMouse(*canvas, wxEVT_LEFT_DOWN, wxPoint(100, 100), gui_test::kLeftHeld);
  gui_test::SendMouse(*canvas, wxEVT_MOTION, wxPoint(120, 120), gui_test::kLeftHeld);
  const int before = canvas->frames;
  ASSERT_TRUE(gui_test::WaitUntil([&] { return canvas->frames > before; }));
  ASSERT_EQ(sceneState.panX, 1.0f);
  ASSERT_EQ(sceneState.panY, -1.0f);
  ExpectScene(canvas->lastFrame, sceneState, kSide, kSide);
  // Sphere 2 moved from (160, 200) to (180, 180): its old centre is dark.
  EXPECT_TRUE(canvas->lastFrame.At(160, 200).IsBlack());
  EXPECT_GT(canvas->lastFrame.At(180, 180).Max(), kLitSphere);
}

TEST_F(SceneRender, DollyBringsTheSceneNearer) {
  sceneState.dollyZ = -1.0f;  // centre 5 units away: twice as far apart
  ASSERT_TRUE(Repaint(canvas));
  ExpectScene(canvas->lastFrame, sceneState, kSide, kSide);
}

TEST_F(SceneRender, ResizeSetsTheViewportAndStretchesTheScene) {
  frame->SetClientSize(kSide, kSide / 2);
  ASSERT_TRUE(gui_test::WaitUntil([&] {
    return canvas->lastView.viewport == std::array<GLint, 4>{0, 0, kSide, kSide / 2};
  }));
  EXPECT_EQ(canvas->GetClientSize(), wxSize(kSide, kSide / 2)) << "the canvas fills the frame";
  ASSERT_EQ(canvas->lastFrame.height(), kSide / 2);
  ExpectScene(canvas->lastFrame, sceneState, kSide, kSide / 2);
  // Squashed vertically: 8 px right of sphere 3's centre is lit, 8 px
  // above it (beyond its 5 px half height) is not.
  const WindowPoint c = ProjectModel(2, 0, 0, sceneState, kSide, kSide / 2);
  EXPECT_FALSE(canvas->lastFrame.At(int(c.x) + 8, int(c.y)).IsBlack());
  EXPECT_TRUE(canvas->lastFrame.At(int(c.x), int(c.y) + 8).IsBlack());
}

struct OutOfViewCase {
  const char* name;
  float dollyZ;
};

void PrintTo(const OutOfViewCase& c, std::ostream* os) { *os << c.name; }

class OutOfView : public SceneFixture, public ::testing::WithParamInterface<OutOfViewCase> {};

// Nothing limits the dolly: the scene leaves the frustum either way.
TEST_P(OutOfView, NothingIsDrawn) {
  sceneState.dollyZ = GetParam().dollyZ;
  ASSERT_TRUE(Repaint(canvas));
  EXPECT_EQ(canvas->lastFrame.CountLit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Dolly, OutOfView,
    ::testing::Values(OutOfViewCase{"BeyondTheFarPlane", -97.0f},  // centre 101 units away
                      OutOfViewCase{"BehindTheEye", 10.0f}),       // centre 6 units behind
    [](const auto& info) { return std::string(info.param.name); });

using Spin = SceneFixture;

TEST_F(Spin, EveryPaintTurnsFurtherAndTheTurnStaysAfterRelease) {
  StartSpin(canvas);
  ASSERT_EQ(sceneState.spinAngle, 1.0f);
  const int start = canvas->frames;
  ASSERT_TRUE(Repaint(canvas));
  ASSERT_TRUE(Repaint(canvas));
  const int turned = canvas->frames - start;  // paints with spin 1 degree
  ASSERT_GE(turned, 2);

  StopSpin(canvas);
  ASSERT_EQ(sceneState.spinAngle, 0.0f);
  ASSERT_TRUE(Repaint(canvas));

  ExpectProjection(*canvas, turned);
  // Sphere 3 at (2, 0) seen turned by `turned` degrees.
  const WindowPoint p = ProjectModel(2, 0, 0, sceneState, kSide, kSide, turned);
  EXPECT_GT(canvas->lastFrame.At(int(p.x), int(p.y)).Max(), kLitSphere);
}

using SizeEvents = ::testing::Test;

// A size event can reach a canvas before its window exists on the X
// server; making the context current then would assert.
TEST_F(SizeEvents, BeforeTheWindowIsRealisedSetNoViewportAndDoNotAssert) {
  sceneState = SceneState{};
  wxWeakRef<wxFrame> frame =
      new wxFrame(nullptr, wxID_ANY, "unrealised", wxPoint(0, 0), wxSize(300, 200));
  auto* canvas = new TestCanvas(frame.get(), wxID_ANY, wxDefaultPosition, wxDefaultSize, 0,
                                "TestGLCanvas");
  frame->SetClientSize(300, 200);
  wxSizeEvent early(wxSize(300, 200), canvas->GetId());
  early.SetEventObject(canvas);
  canvas->ProcessWindowEvent(early);  // a failed wx assertion fails the test
  frame->SetClientSize(250, 150);

  frame->Show();
  ASSERT_TRUE(gui_test::WaitUntil([&] { return canvas->frames > 0; }));
  // The context's first use took the whole window as its viewport.
  EXPECT_EQ(canvas->lastView.viewport, (std::array<GLint, 4>{0, 0, 250, 150}));
  frame->Destroy();
  gui_test::ProcessIdle();
}

}  // namespace
