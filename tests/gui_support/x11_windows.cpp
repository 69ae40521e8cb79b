#include "x11_windows.h"

#include <unistd.h>

#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <wx/glcanvas.h>
#include <wx/toplevel.h>

#include "x11_close_request.h"

namespace gui_test {

namespace {

// A connection of our own, kept for the life of the process; the toolkit's
// is out of reach without GTK's headers.
Display* TheDisplay() {
  static Display* const display = XOpenDisplay(nullptr);
  return display;
}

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

std::vector<Window> Children(Display* d, Window w, Window* parentOut = nullptr) {
  Window root = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<Window> result;
  if (XQueryTree(d, w, &root, &parent, &children, &count)) {
    result.assign(children, children + count);
    if (children != nullptr) XFree(children);
  }
  if (parentOut != nullptr) *parentOut = parent;
  return result;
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

// Mapped matches, topmost first (XQueryTree lists the root's children in
// stacking order, bottom first).
std::vector<Match> MappedMatches(const wxString& title, long pid) {
  std::vector<Match> matches;
  Display* d = TheDisplay();
  if (d == nullptr) return matches;
  XSync(d, False);
  const Wanted wanted{std::string(title.utf8_str()), pid != 0 ? pid : long{getpid()}};
  const std::vector<Window> stack = Children(d, DefaultRootWindow(d));
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, *it, &attributes) || attributes.map_state != IsViewable) {
      continue;
    }
    const Window client = FindClient(d, *it, wanted, 3);
    if (client != None) matches.push_back({*it, client});
  }
  return matches;
}

std::optional<wxRect> OuterRect(Window outer) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(TheDisplay(), outer, &a)) return std::nullopt;
  // A child of the root has its position in root (screen) coordinates.
  return wxRect(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width);
}

}  // namespace

std::optional<wxRect> ScreenRectOf(const wxString& title, long pid) {
  const auto matches = MappedMatches(title, pid);
  if (matches.empty()) return std::nullopt;
  return OuterRect(matches.front().outer);
}

std::optional<wxRect> ScreenRectOf(const wxTopLevelWindow& window) {
  return ScreenRectOf(window.GetTitle());
}

std::vector<wxRect> ScreenRectsOf(const wxString& title, long pid) {
  std::vector<wxRect> rects;
  for (const Match& m : MappedMatches(title, pid)) {
    if (auto rect = OuterRect(m.outer)) rects.push_back(*rect);
  }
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

unsigned long OuterWindowOf(const wxGLCanvas& canvas) {
  Display* d = TheDisplay();
  if (d == nullptr) return None;
  XSync(d, False);
  const Window root = DefaultRootWindow(d);
  Window w = canvas.GetXWindow();
  while (w != None) {
    Window parent = None;
    Children(d, w, &parent);
    if (parent == root) return w;
    w = parent;
  }
  return None;
}

bool SendCloseRequest(const wxString& title, long pid) {
  const auto matches = MappedMatches(title, pid);
  if (matches.empty()) return false;
  Display* d = TheDisplay();
  QueueCloseRequest(d, matches.front().client);
  XSync(d, False);
  return true;
}

bool WindowManagerRunning() {
  Display* d = TheDisplay();
  if (d == nullptr) return false;
  int format = 0;
  return !Property(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &format)
              .empty();
}

}  // namespace gui_test
