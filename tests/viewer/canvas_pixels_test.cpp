// What the viewer's canvas shows on the screen after start-up and after
// resizes, read from the X server.
//
// Expected places: the scene lies 10 units in front of the eye (InitGL's
// -4 plus the start dolly -6) and the frustum is glFrustum(-1, 1, -1, 1, 1,
// 100), so a model point (x, y, 0) lands at x / 10, y / 10 of the half width
// and half height from the canvas's centre, whatever its shape.
#include <cmath>

#include "viewer_fixture.h"

namespace {

struct ModelPoint {
  double x, y;
};

constexpr ModelPoint kCentres[] = {{-2, -4}, {2, -4}, {-2, 0}, {2, 0}, {-2, 4}, {2, 4}};
constexpr double kEyeDistance = 10.0;

// Canvas pixel (from the bottom left) of a model point.
wxPoint PixelOf(ModelPoint p, wxSize size) {
  return wxPoint(static_cast<int>((p.x / kEyeDistance + 1) / 2 * size.x),
                 static_cast<int>((p.y / kEyeDistance + 1) / 2 * size.y));
}

// Model point on the spheres' plane seen through the middle of pixel (x, y).
ModelPoint ModelAt(int x, int y, wxSize size) {
  return {((x + 0.5) / size.x * 2 - 1) * kEyeDistance, ((y + 0.5) / size.y * 2 - 1) * kEyeDistance};
}

// Checks the whole picture against the start view in a canvas of `size`:
// lit sphere centres, the lit line between spheres 0 and 2, and black
// wherever the pixel is clear of every sphere and of the line. A sphere of
// radius 0.5 seen from 10 units covers 0.5006 units on that plane, drawn
// out up to 1 / cos(24 deg) = 1.095 times away from the centre for the
// corner spheres: 0.55 units; "clear" adds 2 px, and the 8 px line is 4 px
// either side of x = -2.
void ExpectStartScene(const gui_test::Image& image, wxSize size) {
  ASSERT_EQ(wxSize(image.width(), image.height()), size);
  for (const ModelPoint& c : kCentres) {
    const wxPoint p = PixelOf(c, size);
    SCOPED_TRACE(testing::Message() << "sphere at " << c.x << "," << c.y);
    EXPECT_GT(image.At(p.x, p.y).Max(), 128) << "lit sphere";
  }
  const wxPoint mid = PixelOf({-2, -2}, size);
  EXPECT_FALSE(image.At(mid.x, mid.y).IsBlack()) << "the line";
  const double unitX = size.x / (2 * kEyeDistance);  // pixels per model unit
  const double unitY = size.y / (2 * kEyeDistance);
  int litAway = 0;
  for (int y = 0; y < size.y; ++y) {
    for (int x = 0; x < size.x; ++x) {
      const ModelPoint m = ModelAt(x, y, size);
      bool near = std::abs((m.x + 2) * unitX) < 4 + 2 && m.y > -4 - 0.6 && m.y < 0.6;
      for (const ModelPoint& c : kCentres) {
        const double dx = (m.x - c.x) * unitX;
        const double dy = (m.y - c.y) * unitY;
        const double r = 0.55;
        // Inside the ellipse the sphere makes, grown by 2 px.
        near = near || std::pow(dx / (r * unitX + 2), 2) + std::pow(dy / (r * unitY + 2), 2) < 1;
      }
      litAway += !near && !image.At(x, y).IsBlack();
    }
  }
  EXPECT_EQ(litAway, 0) << "lit pixels away from the spheres and the line";
}

using CanvasPixels = ViewerFixture;

// Outer sizes the frame is given one after the other.
const wxSize kFrameSizes[] = {{600, 450}, {250, 180}, {300, 500}, {400, 300}};

// At start, and after every resize, which changes only the viewport: the
// square frustum stretches the scene over the new client area.
TEST_F(CanvasPixels, TheSceneFillsTheClientAreaAtStartAndAfterEveryResize) {
  const wxSize start = canvas->GetClientSize();
  EXPECT_EQ(start, frame->GetClientSize());
  EXPECT_EQ(start.x, 400);
  ExpectStartScene(gui_test::ReadScreen(*canvas), start);
  for (const wxSize& outer : kFrameSizes) {
    SCOPED_TRACE(testing::Message() << "frame " << outer.x << "x" << outer.y);
    ResizeFrame(outer);
    const wxSize size = canvas->GetClientSize();
    // The repaint follows the resize; wait for the sphere in the top right
    // corner to be where the new size puts it.
    const wxPoint corner = PixelOf(kCentres[5], size);
    EXPECT_TRUE(gui_test::WaitUntil([&] {
      return gui_test::ReadScreen(*canvas).At(corner.x, corner.y).Max() > 128;
    }));
    gui_test::Pump();
    ExpectStartScene(gui_test::ReadScreen(*canvas), size);
  }
}

}  // namespace
