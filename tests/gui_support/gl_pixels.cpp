/*
 * Turns what an OpenGL canvas drew into an Image, a row-major vector of Rgb counted from the
 * bottom-left, and snapshots the context state that places the drawing. ReadBackBuffer reads the
 * current context's back buffer with glReadPixels. ReadScreen reads the X window with XGetImage
 * inside Trapped and flips the rows into GL order. Both fill the image through Set.
 */
#include "gl_pixels.h"

#include <algorithm>

#include "x11_connection.h"
#include <X11/Xutil.h>

namespace gui_test {

int Rgb::Max() const { return std::max({int{r}, int{g}, int{b}}); }

Image::Image(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height) {}

// Index y * width + x, taken in size_t so it cannot overflow int; in a 64x48 image, (63, 47) is 47
// * 64 + 63 = 3071, the last of 3072.
Rgb Image::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Rgb{};
  return pixels_[static_cast<size_t>(y) * width_ + x];
}

// Writes outside the image are dropped, just as reads outside it give black.
void Image::Set(int x, int y, Rgb colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<size_t>(y) * width_ + x] = colour;
}

int Image::CountLit() const {
  return static_cast<int>(
      std::count_if(pixels_.begin(), pixels_.end(), [](Rgb p) { return !p.IsBlack(); }));
}

Image ReadBackBuffer(int width, int height) {
  Image image(width, height);
  // A zero width or height makes no GL call at all.
  if (image.empty()) return image;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  glReadBuffer(GL_BACK);
  // Packs rows with no padding; at the default of 4 a 63-pixel row of 189 bytes would take 192,
  // and the offsets below would drift.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // glReadPixels gives the bottom row first, which is already Image's order, so no flip is needed.
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      image.Set(x, y, Rgb{p[0], p[1], p[2]});
    }
  }
  return image;
}

namespace {

// One channel of an X pixel scaled to 8 bits, whatever the visual's masks.
uint8_t Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  // Shifts to the mask's lowest set bit, then scales the field to 0..255: for red mask 0xf800,
  // shift is 11 and max is 31, so a field of 16 gives 16 * 255 / 31 = 131.
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long max = mask >> shift;
  return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

Image ReadScreen(const wxGLCanvas& canvas) {
  const wxSize size = canvas.GetClientSize();
  const Window window = canvas.GetXWindow();
  Image image;
  // XGetImage fails with an X error when the window is not viewable or not
  // fully on the screen; such a read just comes back empty.
  Trapped([&](Display* d) {
    XWindowAttributes attributes;
    if (window == None || !XGetWindowAttributes(d, window, &attributes) ||
        attributes.map_state != IsViewable) {
      return;
    }
    XImage* x = XGetImage(d, window, 0, 0, size.x, size.y, AllPlanes, ZPixmap);
    if (x == nullptr) return;
    // The image is sized only once XGetImage has succeeded, so every earlier return leaves it
    // empty.
    image = Image(size.x, size.y);
    for (int row = 0; row < size.y; ++row) {
      for (int col = 0; col < size.x; ++col) {
        const unsigned long p = XGetPixel(x, col, row);
        const Rgb colour{Channel(p, x->red_mask), Channel(p, x->green_mask),
                         Channel(p, x->blue_mask)};
        // X rows run downwards, GL rows upwards.
        image.Set(col, size.y - 1 - row, colour);
      }
    }
    XDestroyImage(x);
  });
  return image;
}

GLView ReadGLView() {
  GLView view;
  glGetFloatv(GL_PROJECTION_MATRIX, view.projection.data());
  glGetFloatv(GL_MODELVIEW_MATRIX, view.modelview.data());
  glGetIntegerv(GL_VIEWPORT, view.viewport.data());
  glGetIntegerv(GL_MATRIX_MODE, &view.matrixMode);
  glGetIntegerv(GL_DEPTH_BITS, &view.depthBits);
  // One GLboolean serves both boolean queries.
  GLboolean flag = GL_FALSE;
  glGetBooleanv(GL_DOUBLEBUFFER, &flag);
  view.doubleBuffered = flag == GL_TRUE;
  glGetBooleanv(GL_RGBA_MODE, &flag);
  view.rgbaMode = flag == GL_TRUE;
  view.depthTest = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
  view.lighting = glIsEnabled(GL_LIGHTING) == GL_TRUE;
  view.light0 = glIsEnabled(GL_LIGHT0) == GL_TRUE;
  return view;
}

}  // namespace gui_test
