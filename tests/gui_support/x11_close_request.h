#ifndef TALVO_TESTS_GUI_SUPPORT_X11_CLOSE_REQUEST_H
#define TALVO_TESTS_GUI_SUPPORT_X11_CLOSE_REQUEST_H

// Xlib alone, so that tools without the toolkit can use it too.
#include <X11/Xlib.h>

namespace gui_test {

// Queues for `window` what a window manager sends when its close box is
// pressed: a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW. Bare
// Xvfb has no window manager to send it. The caller flushes or syncs.
inline void QueueCloseRequest(Display* d, Window window) {
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, window, False, NoEventMask, &event);
}

}  // namespace gui_test

#endif
