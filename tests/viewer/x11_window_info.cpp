/*
 * Reads, through GTK's own Xlib connection, what the X server holds about one top-level window of
 * this process: its outer window's screen rectangle and stacking place, its WM_NORMAL_HINTS size
 * limits and _MOTIF_WM_HINTS, and the GTK accelerators of a menu item. Each window query starts
 * from the client X window GTK realised for the wx window. Position and stacking then climb to the
 * root's child and count it only while it is viewable. An unrealised window, a failed Xlib call or
 * an absent property comes back as nullopt or -1 rather than failing the test.
 */
#include "x11_window_info.h"

#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/menuitem.h>
#include <wx/toplevel.h>

namespace viewer_test {

namespace {

// Using GDK's default display keeps these queries on the connection GTK itself sends its requests
// through.
Display* TheDisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

// The client X window of a realised top-level window, or None.
Window ClientOf(const wxTopLevelWindow& window) {
  GtkWidget* widget = window.GetHandle();
  GdkWindow* gdk = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
  return gdk != nullptr ? gdk_x11_window_get_xid(gdk) : None;
}

// The ancestor of `w` that is a child of the root: the window manager's
// frame, or `w` itself without one.
Window OuterOf(Display* d, Window w) {
  while (w != None) {
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    // A failing XQueryTree, for instance on a destroyed window, ends the climb with None.
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return None;
    if (children != nullptr) XFree(children);
    // On bare Xvfb the client's parent is already the root, so the first pass returns the client
    // itself.
    if (parent == root) return w;
    w = parent;
  }
  return None;
}

// The outer window while it is mapped, else None.
Window MappedOuterOf(const wxTopLevelWindow& window) {
  Display* d = TheDisplay();
  // Flushing first lets the server handle the map and configure requests GTK has queued before the
  // state is read.
  XSync(d, False);
  const Window outer = OuterOf(d, ClientOf(window));
  XWindowAttributes a;
  // IsViewable needs the window and every ancestor mapped, so IsUnmapped and IsUnviewable both
  // give None.
  if (outer == None || !XGetWindowAttributes(d, outer, &a) || a.map_state != IsViewable) {
    return None;
  }
  return outer;
}

}  // namespace

std::optional<wxRect> OuterRectOf(const wxTopLevelWindow& window) {
  const Window outer = MappedOuterOf(window);
  XWindowAttributes a;
  if (outer == None || !XGetWindowAttributes(TheDisplay(), outer, &a)) return std::nullopt;
  // A child of the root has its position in screen coordinates.
  return wxRect(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width);
}

int StackingLevelOf(const wxTopLevelWindow& window) {
  const Window outer = MappedOuterOf(window);
  if (outer == None) return -1;
  Display* d = TheDisplay();
  Window root = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  int level = -1;
  // XQueryTree lists the root's children bottom first.
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      // With the root's children {a, outer, b}, level ends as 1.
      if (children[i] == outer) level = static_cast<int>(i);
    }
    if (children != nullptr) XFree(children);
  }
  return level;
}

std::optional<SizeLimits> SizeLimitsOf(const wxTopLevelWindow& window) {
  const Window client = ClientOf(window);
  XSizeHints hints = {};
  long supplied = 0;
  if (client == None || !XGetWMNormalHints(TheDisplay(), client, &hints, &supplied)) {
    return std::nullopt;
  }
  SizeLimits limits;
  // Only fields whose flag is set are valid; the others keep wxDefaultSize.
  if (hints.flags & PMinSize) limits.min = wxSize(hints.min_width, hints.min_height);
  if (hints.flags & PMaxSize) limits.max = wxSize(hints.max_width, hints.max_height);
  return limits;
}

std::optional<MotifHints> MotifHintsOf(const wxTopLevelWindow& window) {
  Display* d = TheDisplay();
  const Window client = ClientOf(window);
  const Atom atom = XInternAtom(d, "_MOTIF_WM_HINTS", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  // Asking for the property's own atom as type means a property of another type comes back with
  // zero items and builds no hints.
  if (client == None || XGetWindowProperty(d, client, atom, 0, 5, False, atom, &type, &format,
                                           &count, &remaining, &data) != Success) {
    return std::nullopt;
  }
  std::optional<MotifHints> hints;
  // flags, functions, decorations, input mode, status; 32-bit items come
  // as longs.
  if (data != nullptr && format == 32 && count >= 3) {
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    // Flag bit 1 marks the functions field valid and bit 2 the decorations field; an unmarked
    // field reads as kFuncAll or kDecorAll.
    hints = MotifHints{(items[0] & 1) ? items[1] : kFuncAll, (items[0] & 2) ? items[2] : kDecorAll};
  }
  if (data != nullptr) XFree(data);
  return hints;
}

namespace {

gboolean IsClosure(GtkAccelKey*, GClosure* closure, gpointer wanted) {
  // Picks out the one key in the group bound to the closure passed as data.
  return closure == static_cast<GClosure*>(wanted);
}

}  // namespace

GtkAccelerators GtkAcceleratorsOf(const wxMenuItem& item) {
  GtkAccelerators result;
  GtkWidget* widget = item.GetMenuItem();
  GList* closures = gtk_widget_list_accel_closures(widget);
  for (GList* node = closures; node != nullptr; node = node->next) {
    auto* closure = static_cast<GClosure*>(node->data);
    GtkAccelGroup* group = gtk_accel_group_from_accel_closure(closure);
    GtkAccelKey* key = group != nullptr ? gtk_accel_group_find(group, IsClosure, closure) : nullptr;
    // A closure found in no group, or with no key bound, adds nothing.
    if (key == nullptr) continue;
    // gtk_accelerator_name allocates the name, so it is copied into the vector before g_free.
    gchar* name = gtk_accelerator_name(key->accel_key, key->accel_mods);
    result.active.emplace_back(name);
    g_free(name);
  }
  g_list_free(closures);
  GtkWidget* label = gtk_bin_get_child(GTK_BIN(widget));
  if (label != nullptr && GTK_IS_ACCEL_LABEL(label)) {
    GClosure* shown = nullptr;
    // g_object_get hands back its own reference to the closure, released on the next line.
    g_object_get(label, "accel-closure", &shown, nullptr);
    result.shown = shown != nullptr;
    if (shown != nullptr) g_closure_unref(shown);
  }
  return result;
}

}  // namespace viewer_test
