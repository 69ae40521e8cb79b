// close_request WINDOW: asks the X window WINDOW (decimal or 0x hex id) to
// close, as a window manager does when its close box is pressed: a
// WM_PROTOCOLS client message carrying WM_DELETE_WINDOW. Bare Xvfb has no
// window manager, and xdotool can only destroy or kill a window.
#include <cstdio>
#include <cstdlib>

#include <X11/Xlib.h>

#include "x11_close_request.h"

namespace {

bool failed = false;

// A window that went meanwhile is an answer, not a crash.
int NoteError(Display*, XErrorEvent*) {
  failed = true;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s WINDOW\n", argv[0]);
    return 2;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr || window == None) {
    std::fprintf(stderr, "%s: no display or no window\n", argv[0]);
    return 1;
  }
  XSetErrorHandler(NoteError);
  gui_test::QueueCloseRequest(d, window);
  XSync(d, False);
  XCloseDisplay(d);
  return failed ? 1 : 0;
}
