#include "x11_windows.h"

#include <unistd.h>

#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <wx/toplevel.h>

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

bool IsOurs(Display* d, Window w) {
  int format = 0;
  const auto pid = Property(d, w, "_NET_WM_PID", XA_CARDINAL, &format);
  if (format != 32 || pid.size() < sizeof(long)) return false;
  return *reinterpret_cast<const long*>(pid.data()) == static_cast<long>(getpid());
}

bool HasTitle(Display* d, Window w, const std::string& title) {
  int format = 0;
  const auto name = Property(d, w, "_NET_WM_NAME", XInternAtom(d, "UTF8_STRING", False), &format);
  return format == 8 && std::string(name.begin(), name.end()) == title;
}

// The client window of ours titled `title` at or below `w`, searched a few
// levels deep (a window manager nests clients in frames), or None.
Window FindClient(Display* d, Window w, const std::string& title, int depth) {
  if (IsOurs(d, w) && HasTitle(d, w, title)) return w;
  if (depth == 0) return None;
  Window root = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  Window found = None;
  if (XQueryTree(d, w, &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count && found == None; ++i) {
      found = FindClient(d, children[i], title, depth - 1);
    }
    if (children != nullptr) XFree(children);
  }
  return found;
}

struct Match {
  Window outer;   // child of the root: the window manager's frame or the client
  Window client;  // the toolkit's own window
};

// Mapped matches, topmost first (XQueryTree lists the root's children in
// stacking order, bottom first).
std::vector<Match> MappedMatches(const wxString& title) {
  std::vector<Match> matches;
  Display* d = TheDisplay();
  if (d == nullptr) return matches;
  XSync(d, False);
  const std::string utf8(title.utf8_str());
  Window root = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return matches;
  for (unsigned int i = count; i-- > 0;) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, children[i], &attributes) ||
        attributes.map_state != IsViewable) {
      continue;
    }
    const Window client = FindClient(d, children[i], utf8, 3);
    if (client != None) matches.push_back({children[i], client});
  }
  if (children != nullptr) XFree(children);
  return matches;
}

}  // namespace

std::optional<wxRect> ScreenRectOf(const wxString& title) {
  const auto matches = MappedMatches(title);
  if (matches.empty()) return std::nullopt;
  XWindowAttributes a;
  if (!XGetWindowAttributes(TheDisplay(), matches.front().outer, &a)) return std::nullopt;
  // A child of the root has its position in root (screen) coordinates.
  return wxRect(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width);
}

std::optional<wxRect> ScreenRectOf(const wxTopLevelWindow& window) {
  return ScreenRectOf(window.GetTitle());
}

bool SendCloseRequest(const wxString& title) {
  const auto matches = MappedMatches(title);
  if (matches.empty()) return false;
  Display* d = TheDisplay();
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = matches.front().client;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, matches.front().client, False, NoEventMask, &event);
  XSync(d, False);
  return true;
}

int CountMappedWindows(const wxString& title) {
  return static_cast<int>(MappedMatches(title).size());
}

}  // namespace gui_test
