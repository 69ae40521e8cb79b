// The Network Diagram window: one canvas filling it, drawing the scene,
// resized with it, and the ways the window goes.
#include <cmath>
#include <string>

#include <wx/uiaction.h>

#include "gl_pixels.h"
#include "scene/scene_canvas.h"
#include "simulator_fixture.h"

namespace {

class Diagram : public SimulatorFixture {
protected:
  void SetUp() override {
    SimulatorFixture::SetUp();
    panel = OpenPanel();
    diagram = ShowDiagram(panel);
    ASSERT_NE(diagram, nullptr);
    ASSERT_TRUE(gui_test::WaitUntil(
        [] { return gui_test::CountMappedWindows("Network Diagram") == 1; }));
    gui_test::Pump();
  }

  SceneCanvas* Canvas() const { return CanvasOf(diagram); }

  PerceptronDialog* panel = nullptr;
  DiagramFrame* diagram = nullptr;
};

TEST_F(Diagram, ItsOnlyChildIsASceneCanvasFillingTheClientArea) {
  ASSERT_EQ(diagram->GetChildren().size(), 1u);
  SceneCanvas* canvas = Canvas();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->GetName(), "TestGLCanvas");
  EXPECT_LT(canvas->GetId(), 0) << "created with -1";
  EXPECT_EQ(canvas->GetPosition(), wxPoint(0, 0));
  EXPECT_EQ(canvas->GetSize(), diagram->GetClientSize());
  EXPECT_EQ(diagram->GetMenuBar(), nullptr);
  EXPECT_EQ(diagram->GetStatusBar(), nullptr);
}

// Where sphere centre (x, y) of the default view lands in a width x height
// canvas: eye distance 10, so normalised coordinates are x / 10 and y / 10
// (frustum half width 1 at the near plane 1), stretched to the viewport.
wxPoint SphereCentre(double x, double y, wxSize canvas) {
  return wxPoint(int((x / 10 + 1) / 2 * canvas.x), int((y / 10 + 1) / 2 * canvas.y));
}

void ExpectSpheresOnScreen(const SceneCanvas& canvas) {
  const gui_test::Image screen = gui_test::ReadScreen(canvas);
  ASSERT_EQ(wxSize(screen.width(), screen.height()), canvas.GetClientSize());
  for (const auto& [x, y] : {std::pair{-2, -4}, {2, -4}, {-2, 0}, {2, 0}, {-2, 4}, {2, 4}}) {
    const wxPoint p = SphereCentre(x, y, canvas.GetClientSize());
    SCOPED_TRACE(testing::Message() << "sphere at " << p.x << "," << p.y);
    EXPECT_GT(screen.At(p.x, p.y).Max(), 128) << "lit";
  }
  const wxPoint origin = SphereCentre(0, 0, canvas.GetClientSize());
  EXPECT_TRUE(screen.At(origin.x, origin.y).IsBlack()) << "between the spheres";
}

// At its first size, and after every resize with the canvas resized too.
TEST_F(Diagram, DrawsTheSceneOnTheScreenAtEverySize) {
  ExpectSpheresOnScreen(*Canvas());
  for (const wxSize size : {wxSize(600, 300), wxSize(300, 420)}) {
    SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
    diagram->SetSize(size);
    ASSERT_TRUE(gui_test::WaitUntil([&] { return Canvas()->GetSize() == diagram->GetClientSize(); }));
    gui_test::Pump(std::chrono::milliseconds(150));
    EXPECT_EQ(diagram->GetClientSize(), size) << "no window manager: no decorations";
    ExpectSpheresOnScreen(*Canvas());
  }
}

// The ways a diagram goes, with a second one open on top of it: each
// destroys only that window.
enum class DiagramCloseBy { kExitCommand, kCloseBox };

struct DiagramCloseCase {
  const char* name;
  DiagramCloseBy how;
};

void PrintTo(const DiagramCloseCase& c, std::ostream* os) { *os << c.name; }

class DiagramClosing : public Diagram,
                       public ::testing::WithParamInterface<DiagramCloseCase> {};

TEST_P(DiagramClosing, DestroysOnlyThatWindowAtTheNextIdleTime) {
  // Move the first out from under the second, then close the second.
  diagram->Move(600, 50);
  DiagramFrame* second = ShowDiagram(panel);
  wxWeakRef<DiagramFrame> kept(second);
  ASSERT_TRUE(gui_test::WaitUntil(
      [] { return gui_test::CountMappedWindows("Network Diagram") == 2; }));
  if (GetParam().how == DiagramCloseBy::kExitCommand) {
    gui_test::SendMenuCommand(*second, wxID_EXIT);
    EXPECT_NE(kept, nullptr) << "deletion waits for idle time";
    gui_test::ProcessIdle();
    EXPECT_EQ(kept, nullptr);
  } else {
    ASSERT_TRUE(gui_test::SendCloseRequest("Network Diagram"));  // the topmost: the second
    ASSERT_TRUE(gui_test::WaitUntil([&] { return kept == nullptr; }));
  }
  EXPECT_TRUE(diagram->IsShown());
  EXPECT_TRUE(panel->IsShown());
  EXPECT_TRUE(frame->IsShown());
  EXPECT_EQ(TopLevels<DiagramFrame>().size(), 1u);
  EXPECT_TRUE(gui_test::WaitUntil(
      [] { return gui_test::CountMappedWindows("Network Diagram") == 1; }));
}

INSTANTIATE_TEST_SUITE_P(
    Diagram, DiagramClosing,
    ::testing::Values(DiagramCloseCase{"ExitCommand", DiagramCloseBy::kExitCommand},
                      DiagramCloseCase{"CloseBox", DiagramCloseBy::kCloseBox}),
    [](const auto& info) { return std::string(info.param.name); });

// A real left-button drag in one diagram pans the shared view; the other
// diagram shows it at its next paint.
TEST_F(Diagram, ARealDragInOneDiagramMovesTheSceneInTheOther) {
  diagram->Move(600, 50);
  DiagramFrame* second = ShowDiagram(panel);
  ASSERT_TRUE(gui_test::WaitUntil(
      [] { return gui_test::CountMappedWindows("Network Diagram") == 2; }));
  gui_test::Pump();
  // Drag 40 px right in the middle of the second, the one on top.
  const wxRect area = CanvasOf(second)->GetScreenRect();
  const wxPoint start(area.x + area.width / 2, area.y + area.height / 2);
  wxUIActionSimulator mouse;
  mouse.MouseMove(start);
  gui_test::Pump();
  mouse.MouseDown();
  for (int step = 1; step <= 4; ++step) {
    mouse.MouseMove(start.x + 10 * step, start.y);
    gui_test::Pump(std::chrono::milliseconds(30));
  }
  mouse.MouseUp();
  ASSERT_TRUE(gui_test::WaitUntil(
      [] { return sceneState.panX > 1.9f && sceneState.dragging == 0; }))
      << "panX " << sceneState.panX << ", dragging " << sceneState.dragging;
  // 40 px at 0.05 units per px, summed over steps of whatever size the
  // toolkit reported, each rounded to float.
  EXPECT_NEAR(sceneState.panX, 2.0f, 1e-5);
  EXPECT_EQ(sceneState.panY, 0.0f);

  Canvas()->Refresh(false);
  gui_test::Pump(std::chrono::milliseconds(150));
  // Pan 2 units at eye distance 10 is 0.2 of the half width: sphere 2 moves
  // from x = 0.4 to x = 0.6 of the width.
  const gui_test::Image screen = gui_test::ReadScreen(*Canvas());
  const wxSize size = Canvas()->GetClientSize();
  const wxPoint moved = SphereCentre(0, 0, size);  // (-2 + 2, 0)
  const wxPoint old = SphereCentre(-2, 0, size);
  EXPECT_GT(screen.At(moved.x, moved.y).Max(), 128);
  EXPECT_TRUE(screen.At(old.x, old.y).IsBlack());
}

}  // namespace
