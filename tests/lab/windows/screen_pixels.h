#ifndef TALVO_TESTS_LAB_SCREEN_PIXELS_H
#define TALVO_TESTS_LAB_SCREEN_PIXELS_H

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

class wxWindow;

// What the X server shows, for views drawn by the toolkit (which, unlike
// an OpenGL canvas, have no X window of their own under GTK 3): the
// pixels of the root window, so the view must be unobscured.

// The client area of `window` as the screen shows it, top row first.
wxImage ReadScreenOf(const wxWindow& window);

// A rectangle of the screen, top row first.
wxImage ReadScreenRect(const wxRect& rect);

// The colour at (x, y) of `image`, black outside it.
wxColour ColourAt(const wxImage& image, const wxPoint& at);

#endif
