#include "x11_windows.h"

#include <unistd.h>

#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/glcanvas.h>
#include <wx/toplevel.h>

// Last: Xlib's macros (None, Bool, ...) would clash with the headers above.
#include "x11_close_request.h"
#include "x11_connection.h"
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace gui_test {

namespace {

// The requests below run inside Trapped, so a failed one reports failure
// through its Xlib call's result.

// One property of a window as raw bytes of 8- or 32-bit items (32-bit
// items come as longs, as Xlib hands them over).
std::vector<unsigned char> Property(Display* d, Window w, const char* name, Atom type,
                                    int* format) {
  Atom actualType = None;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  *format = 0;
  const Atom atom = XInternAtom(d, name, False);
  if (XGetWindowProperty(d, w, atom, 0, 1024, False, type, &actualType, format, &count,
                         &remaining, &data) != Success) {
    return {};
  }
  std::vector<unsigned char> bytes;
  if (data != nullptr && actualType == type) {
    const size_t itemSize = *format == 32 ? sizeof(long) : static_cast<size_t>(*format / 8);
    bytes.assign(data, data + count * itemSize);
  }
  if (data != nullptr) XFree(data);
  return bytes;
}

bool BelongsTo(Display* d, Window w, long pid) {
  int format = 0;
  const auto value = Property(d, w, "_NET_WM_PID", XA_CARDINAL, &format);
  if (format != 32 || value.size() < sizeof(long)) return false;
  return *reinterpret_cast<const long*>(value.data()) == pid;
}

bool HasTitle(Display* d, Window w, const std::string& title) {
  int format = 0;
  const auto name = Property(d, w, "_NET_WM_NAME", XInternAtom(d, "UTF8_STRING", False), &format);
  return format == 8 && std::string(name.begin(), name.end()) == title;
}

// The children of `w` in stacking order, bottom first.
std::vector<Window> Children(Display* d, Window w, Window* parentOut = nullptr) {
  Window root = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<Window> result;
  if (w != None && XQueryTree(d, w, &root, &parent, &children, &count)) {
    result.assign(children, children + count);
    if (children != nullptr) XFree(children);
  }
  if (parentOut != nullptr) *parentOut = parent;
  return result;
}

// The ancestor of `w` that is a child of the root: the window manager's
// frame, or `w` itself without one. None when `w` is None or gone.
Window OuterOf(Display* d, Window w) {
  const Window root = DefaultRootWindow(d);
  while (w != None) {
    Window parent = None;
    Children(d, w, &parent);
    if (parent == root) return w;
    w = parent;
  }
  return None;
}

bool Viewable(Display* d, Window w) {
  XWindowAttributes a;
  return w != None && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

// The rectangle of `w` with its border; for a child of the root, the
// position is in root (screen) coordinates.
std::optional<wxRect> RectOf(Display* d, Window w) {
  XWindowAttributes a;
  if (w == None || !XGetWindowAttributes(d, w, &a)) return std::nullopt;
  return wxRect(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width);
}

struct Wanted {
  std::string title;
  long pid;
};

// The client window of the wanted process and title at or below `w`,
// searched a few levels deep (a window manager nests clients in frames).
Window FindClient(Display* d, Window w, const Wanted& wanted, int depth) {
  if (BelongsTo(d, w, wanted.pid) && HasTitle(d, w, wanted.title)) return w;
  if (depth == 0) return None;
  for (Window child : Children(d, w)) {
    const Window found = FindClient(d, child, wanted, depth - 1);
    if (found != None) return found;
  }
  return None;
}

struct Match {
  Window outer;   // child of the root: the window manager's frame or the client
  Window client;  // the toolkit's own window
};

// Mapped matches, topmost first.
std::vector<Match> MappedMatches(Display* d, const wxString& title, long pid) {
  std::vector<Match> matches;
  const Wanted wanted{std::string(title.utf8_str()), pid != 0 ? pid : long{getpid()}};
  const std::vector<Window> stack = Children(d, DefaultRootWindow(d));
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    if (!Viewable(d, *it)) continue;
    const Window client = FindClient(d, *it, wanted, 3);
    if (client != None) matches.push_back({*it, client});
  }
  return matches;
}

// MappedMatches with errors trapped: a window may go while it is looked at.
std::vector<Match> MappedMatches(const wxString& title, long pid) {
  std::vector<Match> matches;
  Trapped([&](Display* d) { matches = MappedMatches(d, title, pid); });
  return matches;
}

// The window's outer X window while it is mapped, else None.
Window MappedOuterOf(Display* d, const wxTopLevelWindow& window) {
  const Window outer = OuterOf(d, XWindowOf(window));
  return Viewable(d, outer) ? outer : None;
}

// The map state as GDK has it, from the map and unmap notices it has
// handled.
bool GdkWithdrawn(const wxTopLevelWindow& window) {
  GtkWidget* widget = window.GetHandle();
  GdkWindow* gdkWindow = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
  return gdkWindow == nullptr ||
         (gdk_window_get_state(gdkWindow) & GDK_WINDOW_STATE_WITHDRAWN) != 0;
}

bool ServerShows(const wxTopLevelWindow& window) {
  bool shown = false;
  Trapped([&](Display* d) { shown = Viewable(d, XWindowOf(window)); });
  return shown;
}

}  // namespace

// --- Windows looked up by title ------------------------------------------

std::optional<wxRect> ScreenRectOf(const wxString& title, long pid) {
  std::optional<wxRect> rect;
  Trapped([&](Display* d) {
    const auto matches = MappedMatches(d, title, pid);
    if (!matches.empty()) rect = RectOf(d, matches.front().outer);
  });
  return rect;
}

std::vector<wxRect> ScreenRectsOf(const wxString& title, long pid) {
  std::vector<wxRect> rects;
  Trapped([&](Display* d) {
    for (const Match& m : MappedMatches(d, title, pid)) {
      if (auto rect = RectOf(d, m.outer)) rects.push_back(*rect);
    }
  });
  return rects;
}

int CountMappedWindows(const wxString& title, long pid) {
  return static_cast<int>(MappedMatches(title, pid).size());
}

std::vector<unsigned long> StackOf(const wxString& title, long pid) {
  std::vector<unsigned long> stack;
  for (const Match& m : MappedMatches(title, pid)) stack.push_back(m.outer);
  return stack;
}

bool SendCloseRequest(const wxString& title, long pid) {
  bool found = false;
  Trapped([&](Display* d) {
    const auto matches = MappedMatches(d, title, pid);
    found = !matches.empty();
    if (found) QueueCloseRequest(d, matches.front().client);
  });
  return found;
}

bool WindowManagerRunning() {
  bool running = false;
  Trapped([&](Display* d) {
    int format = 0;
    running =
        !Property(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &format).empty();
  });
  return running;
}

// --- One window of this process --------------------------------------------

unsigned long XWindowOf(const wxTopLevelWindow& window) {
  GtkWidget* widget = window.GetHandle();
  GdkWindow* gdkWindow = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
  return gdkWindow != nullptr ? GDK_WINDOW_XID(gdkWindow) : None;
}

unsigned long OuterWindowOf(const wxGLCanvas& canvas) {
  Window outer = None;
  Trapped([&](Display* d) { outer = OuterOf(d, canvas.GetXWindow()); });
  return outer;
}

std::optional<wxRect> ScreenRectOf(const wxTopLevelWindow& window) {
  std::optional<wxRect> rect;
  Trapped([&](Display* d) { rect = RectOf(d, MappedOuterOf(d, window)); });
  return rect;
}

int StackingLevelOf(const wxTopLevelWindow& window) {
  int level = -1;
  Trapped([&](Display* d) {
    const Window outer = MappedOuterOf(d, window);
    if (outer == None) return;
    const std::vector<Window> stack = Children(d, DefaultRootWindow(d));
    for (size_t i = 0; i < stack.size(); ++i) {
      if (stack[i] == outer) level = static_cast<int>(i);
    }
  });
  return level;
}

bool IsMapped(const wxTopLevelWindow& window) {
  return ServerShows(window) && !GdkWithdrawn(window);
}

bool IsWithdrawn(const wxTopLevelWindow& window) {
  return !ServerShows(window) && GdkWithdrawn(window);
}

void TakeInServerEvents() {
  XSync(TheDisplay(), False);
  wxYield();
}

std::optional<SizeLimits> SizeLimitsOf(const wxTopLevelWindow& window) {
  std::optional<SizeLimits> limits;
  Trapped([&](Display* d) {
    const Window client = XWindowOf(window);
    XSizeHints hints = {};
    long supplied = 0;
    if (client == None || !XGetWMNormalHints(d, client, &hints, &supplied)) return;
    limits.emplace();
    if (hints.flags & PMinSize) limits->min = wxSize(hints.min_width, hints.min_height);
    if (hints.flags & PMaxSize) limits->max = wxSize(hints.max_width, hints.max_height);
  });
  return limits;
}

std::optional<MotifHints> MotifHintsOf(const wxTopLevelWindow& window) {
  std::optional<MotifHints> hints;
  Trapped([&](Display* d) {
    const Window client = XWindowOf(window);
    if (client == None) return;
    int format = 0;
    const auto bytes =
        Property(d, client, "_MOTIF_WM_HINTS", XInternAtom(d, "_MOTIF_WM_HINTS", False), &format);
    // flags, functions, decorations, input mode, status
    if (format != 32 || bytes.size() < 3 * sizeof(long)) return;
    const auto* items = reinterpret_cast<const unsigned long*>(bytes.data());
    hints = MotifHints{(items[0] & 1) ? items[1] : kFuncAll, (items[0] & 2) ? items[2] : kDecorAll};
  });
  return hints;
}

// --- What a window manager does ----------------------------------------------

bool Activate(const wxTopLevelWindow& window) {
  const Window w = XWindowOf(window);
  if (!IsMapped(window)) return false;
  return Trapped([w](Display* d) {
    XRaiseWindow(d, w);
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
  });
}

wxTopLevelWindow* TopLevelAt(const wxPoint& point) {
  Window hit = None;
  Trapped([&](Display* d) {
    // Bottom first: the last one containing the point is on top.
    for (Window w : Children(d, DefaultRootWindow(d))) {
      const auto rect = Viewable(d, w) ? RectOf(d, w) : std::nullopt;
      if (rect && rect->Contains(point)) hit = w;
    }
  });
  if (hit == None) return nullptr;
  for (wxWindow* w : wxTopLevelWindows) {
    auto* top = static_cast<wxTopLevelWindow*>(w);
    if (XWindowOf(*top) == hit) return top;
  }
  return nullptr;
}

bool SendCloseRequest(const wxTopLevelWindow& window) {
  const Window w = XWindowOf(window);
  if (w == None) return false;
  return Trapped([w](Display* d) { QueueCloseRequest(d, w); });
}

bool ResizeFromOutside(const wxTopLevelWindow& window, const wxSize& size) {
  const Window w = XWindowOf(window);
  if (w == None || size.x <= 0 || size.y <= 0) return false;
  return Trapped([&](Display* d) {
    XResizeWindow(d, w, static_cast<unsigned>(size.x), static_cast<unsigned>(size.y));
  });
}

// --- The user's mouse and keyboard -------------------------------------------

bool FakeButton(unsigned button, bool down) {
  return Trapped([&](Display* d) { XTestFakeButtonEvent(d, button, down, CurrentTime); });
}

bool FakeKey(unsigned long keysym, bool down) {
  const KeyCode code = XKeysymToKeycode(TheDisplay(), keysym);
  if (code == 0) return false;
  return Trapped([&](Display* d) { XTestFakeKeyEvent(d, code, down, CurrentTime); });
}

bool FakeMotion(const wxPoint& screen) {
  return Trapped([&](Display* d) { XTestFakeMotionEvent(d, -1, screen.x, screen.y, CurrentTime); });
}

}  // namespace gui_test
