#ifndef TALVO_TESTS_GUI_SUPPORT_X11_WINDOWS_H
#define TALVO_TESTS_GUI_SUPPORT_X11_WINDOWS_H

// What the X server, not the toolkit, says about top-level windows of this
// process. wx reports the geometry it asked for; these helpers read where a
// window really is.

#include <optional>

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxTopLevelWindow;

namespace gui_test {

// Outer rectangle on the screen of the topmost mapped top-level window of
// this process titled `title`: the window manager's frame around it where
// there is one, else the window itself (bare Xvfb has no window manager).
// Empty when no such window is mapped.
std::optional<wxRect> ScreenRectOf(const wxString& title);

// ScreenRectOf for the window's current title. The window must be the
// topmost mapped one of its title, e.g. the one shown last.
std::optional<wxRect> ScreenRectOf(const wxTopLevelWindow& window);

// Asks the topmost mapped window of this process titled `title` to close,
// the way a window manager does for the close box (a WM_DELETE_WINDOW
// message). Returns false when no such window is mapped.
bool SendCloseRequest(const wxString& title);

// Number of mapped top-level windows of this process titled `title`.
int CountMappedWindows(const wxString& title);

}  // namespace gui_test

#endif
