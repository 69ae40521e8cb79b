#ifndef TALVO_TESTS_GUI_SUPPORT_X11_CONNECTION_H
#define TALVO_TESTS_GUI_SUPPORT_X11_CONNECTION_H

// The X connection every helper of this directory talks through, for their
// sources only: tests include x11_windows.h, which keeps Xlib's macros
// (None, Bool, ...) away from them. wxGTK on X11 only.

#include <gdk/gdkx.h>
#include <X11/Xlib.h>

namespace gui_test {

// The toolkit's own connection, so that whatever the toolkit has asked of
// the server is handled before the requests made here.
inline Display* TheDisplay() { return gdk_x11_get_default_xdisplay(); }

// Runs `requests(display)` with X errors trapped and waits until the server
// has handled them; true when none failed. A window that vanishes meanwhile
// costs a failed request (whose Xlib call reports failure), not the
// process.
template <class Requests>
bool Trapped(Requests requests) {
  GdkDisplay* display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(display);
  requests(TheDisplay());
  XSync(TheDisplay(), False);
  return gdk_x11_display_error_trap_pop(display) == 0;
}

}  // namespace gui_test

#endif
