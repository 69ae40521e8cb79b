#ifndef TALVO_TESTS_SOAK_X11_DESKTOP_H
#define TALVO_TESTS_SOAK_X11_DESKTOP_H

// The parts of a desktop that bare Xvfb lacks, played for one window of
// this process at a time: what a window manager does when the user clicks
// a window (raise it, give it the keyboard), drags its border (resize) or
// presses its close box (WM_DELETE_WINDOW), and the mouse buttons the
// toolkit's wxUIActionSimulator cannot press (wheel, back and forward) or
// not as fast as a hand moves.
// Everything goes through GTK's own X connection, with X errors trapped, so
// a window that vanishes meanwhile costs a failed request, not the process.
// wxGTK on X11 only.

#include <wx/gdicmn.h>

class wxTopLevelWindow;

namespace soak {

// The window's own X window, a child of the root on bare Xvfb; 0 while it
// has none.
unsigned long XWindowOf(const wxTopLevelWindow& window);

// Whether the X server shows the window (mapped and viewable) and the
// toolkit has taken in that it is mapped.
bool IsMapped(const wxTopLevelWindow& window);

// Whether the X server does not show the window and the toolkit has taken
// in that it is unmapped. A window can be neither for a while: the
// toolkit learns of a map or unmap only from the X server's notice, and
// wxGTK marks a window shown again when a late map notice arrives after
// it was hidden (so a new window is hidden only after
// TakeInServerEvents).
bool IsWithdrawn(const wxTopLevelWindow& window);

// The window's rectangle on the screen as the X server has it.
wxRect ScreenRect(const wxTopLevelWindow& window);

// Lets the toolkit handle every X event the server has sent so far, such
// as the map notice of a window just shown, before the driver acts again.
void TakeInServerEvents();

// Raises the window above all others and gives it the keyboard focus,
// as a click-to-focus window manager does. False when it is not mapped.
bool Activate(const wxTopLevelWindow& window);

// The top-level window of this process that the X server shows at `point`
// (topmost first); null when none does or something else (a menu, another
// program) is on top there.
wxTopLevelWindow* TopLevelAt(const wxPoint& point);

// Sends the close box's request (WM_PROTOCOLS / WM_DELETE_WINDOW).
bool SendCloseRequest(const wxTopLevelWindow& window);

// Resizes the window from outside, as a window manager's border drag does.
bool ResizeFromOutside(const wxTopLevelWindow& window, const wxSize& size);

// The smallest size the window lets a window manager give it (its
// WM_NORMAL_HINTS); (1, 1) when it sets none.
wxSize MinimumSizeOf(const wxTopLevelWindow& window);

// While it exists, every critical message or warning that GTK, GDK or
// GLib log fails the running test (and still reaches stderr as before).
class ToolkitComplaintsFail {
public:
  ToolkitComplaintsFail();
  ~ToolkitComplaintsFail();
  ToolkitComplaintsFail(const ToolkitComplaintsFail&) = delete;
  ToolkitComplaintsFail& operator=(const ToolkitComplaintsFail&) = delete;

private:
  unsigned handlers[4];
};

// X mouse buttons: the toolkit's three, then the wheel and the extra ones.
enum XButton : unsigned {
  kLeftButton = 1,
  kMiddleButton = 2,
  kRightButton = 3,
  kWheelUp = 4,
  kWheelDown = 5,
  kWheelLeft = 6,
  kWheelRight = 7,
  kBack = 8,
  kForward = 9,
};

// Presses or releases a button of the XTest pointer where the pointer is.
// False when the server refused (the device may have fewer buttons).
bool FakeButton(unsigned button, bool down);

// Moves the XTest pointer to a screen position.
bool FakeMotion(const wxPoint& screen);

// Presses or releases the key of the XTest keyboard that has the X keysym
// `keysym` (for printable ASCII, the character's code); false when the
// keyboard map has no such key.
bool FakeKey(unsigned long keysym, bool down);

}  // namespace soak

#endif
