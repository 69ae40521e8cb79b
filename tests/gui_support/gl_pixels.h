#ifndef TALVO_TESTS_GUI_SUPPORT_GL_PIXELS_H
#define TALVO_TESTS_GUI_SUPPORT_GL_PIXELS_H

// Reading back what an OpenGL canvas drew.

#include <array>
#include <cstdint>
#include <vector>

#include <GL/gl.h>
#include <wx/glcanvas.h>

namespace gui_test {

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool IsBlack() const { return r == 0 && g == 0 && b == 0; }
  // Brightest channel: the scene is grey, so this is its brightness.
  int Max() const;
};

// An RGB picture in OpenGL's orientation: (0, 0) is the bottom-left pixel.
class Image {
public:
  Image() = default;
  Image(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ == 0 || height_ == 0; }
  // The pixel x from the left and y from the bottom; black outside.
  Rgb At(int x, int y) const;
  void Set(int x, int y, Rgb colour);
  // Number of pixels that are not black.
  int CountLit() const;

private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Rgb> pixels_;
};

// The back buffer of the current context, read with glReadPixels. Read
// before SwapBuffers: after it the back buffer's content is undefined.
Image ReadBackBuffer(int width, int height);

// The canvas window as the X server shows it (XGetImage on its window),
// that is what the user sees after the swap; needs the canvas unobscured.
Image ReadScreen(const wxGLCanvas& canvas);

// State of the current context that decides where things are drawn.
// Matrices are column-major, as OpenGL stores them.
struct GLView {
  std::array<GLfloat, 16> projection{};
  std::array<GLfloat, 16> modelview{};
  std::array<GLint, 4> viewport{};
  GLint matrixMode = 0;
  GLint depthBits = 0;
  bool doubleBuffered = false;
  bool rgbaMode = false;
  bool depthTest = false;
  bool lighting = false;
  bool light0 = false;
};
GLView ReadGLView();

// A canvas class that records each frame it finishes: the back buffer and
// the GL view as they are just before the buffers swap. Wrap a canvas class
// whose paint handler ends in SwapBuffers():
//
//   using TestCanvas = gui_test::CapturingCanvas<SceneCanvas>;
//   auto* canvas = new TestCanvas(frame, -1, wxDefaultPosition, ...);
//   gui_test::WaitUntil([&] { return canvas->frames > 0; });
//   EXPECT_FALSE(canvas->lastFrame.At(x, y).IsBlack());
template <class Canvas>
class CapturingCanvas : public Canvas {
public:
  using Canvas::Canvas;

  bool SwapBuffers() override {
    const wxSize size = this->GetClientSize();
    lastFrame = ReadBackBuffer(size.x, size.y);
    lastView = ReadGLView();
    ++frames;
    return Canvas::SwapBuffers();
  }

  int frames = 0;  // frames finished so far
  Image lastFrame;
  GLView lastView;
};

}  // namespace gui_test

#endif
