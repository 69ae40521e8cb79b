#ifndef TALVO_TESTS_GUI_SUPPORT_X11_WINDOWS_H
#define TALVO_TESTS_GUI_SUPPORT_X11_WINDOWS_H

// What the X server, not the toolkit, says about top-level windows of this
// process. wx reports the geometry it asked for; these helpers read where a
// window really is.

#include <optional>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxGLCanvas;
class wxTopLevelWindow;

namespace gui_test {

// Windows are looked up by title among the mapped top-level windows of one
// process: `pid` 0 means this one. Where several match, the topmost counts.

// Outer rectangle on the screen of the topmost mapped window titled
// `title`: the window manager's frame around it where there is one, else
// the window itself (bare Xvfb has no window manager). Empty when no such
// window is mapped.
std::optional<wxRect> ScreenRectOf(const wxString& title, long pid = 0);

// ScreenRectOf for the window's current title. The window must be the
// topmost mapped one of its title, e.g. the one shown last.
std::optional<wxRect> ScreenRectOf(const wxTopLevelWindow& window);

// Outer rectangles of every mapped window titled `title`, topmost first.
std::vector<wxRect> ScreenRectsOf(const wxString& title, long pid = 0);

// Number of mapped windows titled `title`.
int CountMappedWindows(const wxString& title, long pid = 0);

// Outer X windows (children of the root) of every mapped window titled
// `title`, topmost first.
std::vector<unsigned long> StackOf(const wxString& title, long pid = 0);

// The outer X window (child of the root) that holds the canvas's window.
unsigned long OuterWindowOf(const wxGLCanvas& canvas);

// Asks the topmost mapped window titled `title` to close, the way a window
// manager does for the close box (a WM_DELETE_WINDOW message). Returns
// false when no such window is mapped.
bool SendCloseRequest(const wxString& title, long pid = 0);

// Whether a window manager runs on the display (one that announces itself
// through _NET_SUPPORTING_WM_CHECK). Bare Xvfb has none: windows carry no
// frames and sit exactly where they asked to be.
bool WindowManagerRunning();

}  // namespace gui_test

#endif
