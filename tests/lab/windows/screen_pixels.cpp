/*
 * Copies what the screen shows from the GDK root window into a wxImage, one pixel at a time.
 * ReadScreenOf maps a window's client area to screen coordinates and reads it through
 * ReadScreenRect, and ColourAt reads single pixels from the result.
 */
#include "screen_pixels.h"

#include <gdk/gdk.h>
#include <wx/window.h>

wxImage ReadScreenOf(const wxWindow& window) {
  return ReadScreenRect(wxRect(window.ClientToScreen(wxPoint(0, 0)), window.GetClientSize()));
}

wxImage ReadScreenRect(const wxRect& rect) {
  const wxSize size = rect.GetSize();
  // An empty or negative size gives an image that is not Ok, without asking GDK.
  if (size.x <= 0 || size.y <= 0) return wxImage();
  GdkPixbuf* shot =
      gdk_pixbuf_get_from_window(gdk_get_default_root_window(), rect.x, rect.y, size.x, size.y);
  if (shot == nullptr) return wxImage();
  wxImage image(size.x, size.y);
  const int stride = gdk_pixbuf_get_rowstride(shot);
  const int channels = gdk_pixbuf_get_n_channels(shot);
  const guchar* pixels = gdk_pixbuf_get_pixels(shot);
  for (int y = 0; y < size.y; ++y) {
    for (int x = 0; x < size.x; ++x) {
      // Rows may be padded past width times channels, and there may be a fourth alpha channel, so
      // only the first three bytes of each pixel are kept.
      const guchar* p = pixels + y * stride + x * channels;
      image.SetRGB(x, y, p[0], p[1], p[2]);
    }
  }
  g_object_unref(shot);
  return image;
}

wxColour ColourAt(const wxImage& image, const wxPoint& at) {
  if (!image.IsOk() || at.x < 0 || at.y < 0 || at.x >= image.GetWidth() ||
      at.y >= image.GetHeight()) {
    // Black also stands for an image that is not Ok.
    return *wxBLACK;
  }
  return wxColour(image.GetRed(at.x, at.y), image.GetGreen(at.x, at.y), image.GetBlue(at.x, at.y));
}
