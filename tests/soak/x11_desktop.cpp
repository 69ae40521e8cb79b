/*
 * Queries and drives the X server beneath GTK for the soak tests. It finds a top-level window's X
 * window, tells whether the window is mapped or withdrawn (the server and GDK must both agree),
 * reads its screen rectangle and minimum size hints, raises and focuses it, finds which program
 * window is on top at a point, sends close requests and outside resizes, and fakes mouse and
 * keyboard input through XTest. Most requests run through Trapped, so an error such as a vanished
 * window gives false instead of ending the process. ToolkitComplaintsFail turns GTK, GDK and GLib
 * warnings into test failures while it lives.
 */
#include "x11_desktop.h"

#include <algorithm>
#include <iterator>

#include <gtest/gtest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <wx/app.h>
#include <wx/toplevel.h>

#include "x11_close_request.h"

namespace soak {

namespace {

Display* TheDisplay() { return gdk_x11_get_default_xdisplay(); }

// Runs X requests with errors trapped; true when none failed.
template <class Requests>
bool Trapped(Requests requests) {
  GdkDisplay* display = gdk_display_get_default();
  // XSync must come before the pop, so that errors from these requests arrive while the trap still
  // catches them; the pop returns the error code, 0 when none.
  gdk_x11_display_error_trap_push(display);
  requests(TheDisplay());
  XSync(TheDisplay(), False);
  return gdk_x11_display_error_trap_pop(display) == 0;
}

// A None window, a failed request or a width of 0 all give false, so callers can read false as "no
// usable window".
bool Attributes(Window w, XWindowAttributes* attributes) {
  return w != None &&
         Trapped([&](Display* d) { XGetWindowAttributes(d, w, attributes); }) &&
         attributes->width > 0;
}

}  // namespace

// None while the widget is missing or not yet realized (no GdkWindow).
unsigned long XWindowOf(const wxTopLevelWindow& window) {
  GtkWidget* widget = window.GetHandle();
  GdkWindow* gdkWindow = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
  return gdkWindow != nullptr ? GDK_WINDOW_XID(gdkWindow) : None;
}

namespace {

// The map state as GDK has it, from the map and unmap notices it has
// handled.
bool GdkWithdrawn(const wxTopLevelWindow& window) {
  GtkWidget* widget = window.GetHandle();
  GdkWindow* gdkWindow = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
  // A window without a GdkWindow counts as withdrawn.
  return gdkWindow == nullptr ||
         (gdk_window_get_state(gdkWindow) & GDK_WINDOW_STATE_WITHDRAWN) != 0;
}

bool ServerShows(const wxTopLevelWindow& window) {
  XWindowAttributes a = {};
  return Attributes(XWindowOf(window), &a) && a.map_state == IsViewable;
}

}  // namespace

// IsMapped and IsWithdrawn each need the server and GDK to agree, so a window between the two
// states is neither; callers wait for one to hold.
bool IsMapped(const wxTopLevelWindow& window) {
  return ServerShows(window) && !GdkWithdrawn(window);
}

bool IsWithdrawn(const wxTopLevelWindow& window) {
  return !ServerShows(window) && GdkWithdrawn(window);
}

wxRect ScreenRect(const wxTopLevelWindow& window) {
  XWindowAttributes a = {};
  // The border counts on both sides: a 200 x 300 window with border 1 gives 202 x 302.
  if (!Attributes(XWindowOf(window), &a)) return {};
  // A child of the root has its position in screen coordinates.
  return wxRect(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width);
}

// XSync makes the server handle every queued request first; wxYield then lets the toolkit take in
// the events that result.
void TakeInServerEvents() {
  XSync(TheDisplay(), False);
  wxYield();
}

bool Activate(const wxTopLevelWindow& window) {
  const Window w = XWindowOf(window);
  // Returns false before sending anything when the window is not mapped, since X only gives focus
  // to a viewable window.
  if (!IsMapped(window)) return false;
  return Trapped([w](Display* d) {
    XRaiseWindow(d, w);
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
  });
}

wxTopLevelWindow* TopLevelAt(const wxPoint& point) {
  Display* d = TheDisplay();
  Window root = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return nullptr;
  Window hit = None;
  // Bottom first: the last one containing the point is on top.
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes a = {};
    if (!Attributes(children[i], &a) || a.map_state != IsViewable) continue;
    const wxRect rect(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width);
    if (rect.Contains(point)) hit = children[i];
  }
  if (children != nullptr) XFree(children);
  // A top window that belongs to none of the program's windows, such as a menu, gives null, as
  // does an empty hit.
  for (wxWindow* w : wxTopLevelWindows) {
    auto* top = static_cast<wxTopLevelWindow*>(w);
    if (hit != None && XWindowOf(*top) == hit) return top;
  }
  return nullptr;
}

bool SendCloseRequest(const wxTopLevelWindow& window) {
  const Window w = XWindowOf(window);
  if (w == None) return false;
  return Trapped([w](Display* d) { gui_test::QueueCloseRequest(d, w); });
}

bool ResizeFromOutside(const wxTopLevelWindow& window, const wxSize& size) {
  const Window w = XWindowOf(window);
  if (w == None || size.x <= 0 || size.y <= 0) return false;
  return Trapped([&](Display* d) {
    XResizeWindow(d, w, static_cast<unsigned>(size.x), static_cast<unsigned>(size.y));
  });
}

wxSize MinimumSizeOf(const wxTopLevelWindow& window) {
  const Window w = XWindowOf(window);
  XSizeHints hints = {};
  long supplied = 0;
  wxSize size(1, 1);
  // Stays 1 x 1 without a PMinSize hint, and clamps each hinted side to at least 1.
  if (w != None && Trapped([&](Display* d) { XGetWMNormalHints(d, w, &hints, &supplied); }) &&
      (hints.flags & PMinSize) != 0) {
    size = wxSize(std::max(hints.min_width, 1), std::max(hints.min_height, 1));
  }
  return size;
}

namespace {

const char* const kComplainingDomains[] = {"Gtk", "Gdk", "GLib", "GLib-GObject"};

void FailOnComplaint(const char* domain, GLogLevelFlags level, const char* message, void*) {
  // The failure is recorded, and the message still goes to the default handler so that it is
  // printed.
  ADD_FAILURE() << "the toolkit complained: " << domain << ": " << message;
  g_log_default_handler(domain, level, message, nullptr);
}

}  // namespace

ToolkitComplaintsFail::ToolkitComplaintsFail() {
  // Only warnings and criticals fail the test; the handler ids are kept so that the destructor can
  // remove exactly these handlers.
  const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING);
  for (size_t i = 0; i < std::size(kComplainingDomains); ++i) {
    handlers[i] = g_log_set_handler(kComplainingDomains[i], levels, FailOnComplaint, nullptr);
  }
}

ToolkitComplaintsFail::~ToolkitComplaintsFail() {
  for (size_t i = 0; i < std::size(kComplainingDomains); ++i) {
    g_log_remove_handler(kComplainingDomains[i], handlers[i]);
  }
}

bool FakeButton(unsigned button, bool down) {
  return Trapped([&](Display* d) { XTestFakeButtonEvent(d, button, down, CurrentTime); });
}

bool FakeKey(unsigned long keysym, bool down) {
  const KeyCode code = XKeysymToKeycode(TheDisplay(), keysym);
  // A keysym that has no keycode in the current keymap sends nothing.
  if (code == 0) return false;
  return Trapped([&](Display* d) { XTestFakeKeyEvent(d, code, down, CurrentTime); });
}

bool FakeMotion(const wxPoint& screen) {
  // Screen -1 moves the pointer on the screen it is already on.
  return Trapped([&](Display* d) { XTestFakeMotionEvent(d, -1, screen.x, screen.y, CurrentTime); });
}

}  // namespace soak
