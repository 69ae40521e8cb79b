#ifndef TALVO_TESTS_GUI_SUPPORT_X11_WINDOWS_H
#define TALVO_TESTS_GUI_SUPPORT_X11_WINDOWS_H

// What the X server, not the toolkit, says about top-level windows, and the
// parts of a desktop that bare Xvfb lacks: what a window manager does when
// the user clicks a window, drags its border or presses its close box, and
// the user's mouse and keyboard (XTest). wx reports the geometry it asked
// for; these helpers read where a window really is. Everything goes
// through the toolkit's own X connection with X errors trapped, so a
// window that vanishes meanwhile costs a failed request, not the process.
// wxGTK on X11 only.

#include <optional>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxGLCanvas;
class wxTopLevelWindow;

namespace gui_test {

// --- Windows looked up by title ----------------------------------------
// Among the mapped top-level windows of one process: `pid` 0 means this
// one, another pid a program the test started. Where several match, the
// topmost counts.

// Outer rectangle on the screen of the topmost mapped window titled
// `title`: the window manager's frame around it where there is one, else
// the window itself (bare Xvfb has no window manager). Empty when no such
// window is mapped.
std::optional<wxRect> ScreenRectOf(const wxString& title, long pid = 0);

// Outer rectangles of every mapped window titled `title`, topmost first.
std::vector<wxRect> ScreenRectsOf(const wxString& title, long pid = 0);

// Number of mapped windows titled `title`.
int CountMappedWindows(const wxString& title, long pid = 0);

// Outer X windows (children of the root) of every mapped window titled
// `title`, topmost first.
std::vector<unsigned long> StackOf(const wxString& title, long pid = 0);

// Asks the topmost mapped window titled `title` to close, the way a window
// manager does for the close box (a WM_DELETE_WINDOW message). Returns
// false when no such window is mapped.
bool SendCloseRequest(const wxString& title, long pid = 0);

// Whether a window manager runs on the display (one that announces itself
// through _NET_SUPPORTING_WM_CHECK). Bare Xvfb has none: windows carry no
// frames and sit exactly where they asked to be.
bool WindowManagerRunning();

// --- One window of this process ----------------------------------------
// For windows that share a title (several Settings windows, say), which a
// lookup by title cannot tell apart.

// The window's own X window, a child of the root on bare Xvfb; 0 while it
// has none.
unsigned long XWindowOf(const wxTopLevelWindow& window);

// The outer X window (child of the root) that holds the canvas's window.
unsigned long OuterWindowOf(const wxGLCanvas& canvas);

// Outer rectangle of the window on the screen (as ScreenRectOf by title);
// empty while it is not mapped.
std::optional<wxRect> ScreenRectOf(const wxTopLevelWindow& window);

// Place of the window's outer X window in the screen's stacking order,
// counted from the bottom; -1 when it is not mapped.
int StackingLevelOf(const wxTopLevelWindow& window);

// Whether the X server shows the window (mapped and viewable) and the
// toolkit has taken in that it is mapped.
bool IsMapped(const wxTopLevelWindow& window);

// Whether the X server does not show the window and the toolkit has taken
// in that it is unmapped. A window can be neither for a while: the toolkit
// learns of a map or unmap only from the X server's notice, and wxGTK
// marks a window shown again when a late map notice arrives after it was
// hidden (so a new window is hidden only after TakeInServerEvents).
bool IsWithdrawn(const wxTopLevelWindow& window);

// Lets the toolkit handle every X event the server has sent so far, such
// as the map notice of a window just shown, before the caller acts again.
void TakeInServerEvents();

// The size limits the window gives the window manager (WM_NORMAL_HINTS);
// a limit not given reads as wxDefaultSize. Empty when the window has no
// X window or no such hints.
struct SizeLimits {
  wxSize min = wxDefaultSize;
  wxSize max = wxDefaultSize;
};
std::optional<SizeLimits> SizeLimitsOf(const wxTopLevelWindow& window);

// The window's Motif hints (_MOTIF_WM_HINTS), which tell a window manager
// which decorations to draw and which functions to offer.
struct MotifHints {
  unsigned long functions = 0;
  unsigned long decorations = 0;
};
std::optional<MotifHints> MotifHintsOf(const wxTopLevelWindow& window);

// Motif hint bits (MwmUtil.h).
enum : unsigned long {
  kFuncAll = 1, kFuncResize = 2, kFuncMove = 4, kFuncMinimize = 8, kFuncMaximize = 16,
  kFuncClose = 32,
  kDecorAll = 1, kDecorBorder = 2, kDecorResizeH = 4, kDecorTitle = 8, kDecorMenu = 16,
  kDecorMinimize = 32, kDecorMaximize = 64,
};

// --- What a window manager does --------------------------------------

// Raises the window above all others and gives it the keyboard focus, as a
// click-to-focus window manager does. False when it is not mapped.
bool Activate(const wxTopLevelWindow& window);

// The top-level window of this process that the X server shows at `point`
// (topmost first); null when none does or something else (a menu, another
// program) is on top there.
wxTopLevelWindow* TopLevelAt(const wxPoint& point);

// Sends the close box's request (WM_PROTOCOLS / WM_DELETE_WINDOW) to the
// window; false when it has no X window or the request failed.
bool SendCloseRequest(const wxTopLevelWindow& window);

// Resizes the window from outside, as a window manager's border drag does.
bool ResizeFromOutside(const wxTopLevelWindow& window, const wxSize& size);

// --- The user's mouse and keyboard (XTest) ----------------------------

// X mouse buttons: the toolkit's three, then the wheel and the extra ones,
// which the toolkit's wxUIActionSimulator cannot press.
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

}  // namespace gui_test

#endif
