#ifndef TALVO_TESTS_GUI_SUPPORT_GTK_TOOLKIT_H
#define TALVO_TESTS_GUI_SUPPORT_GTK_TOOLKIT_H

// What GTK, below wx, holds and says: a menu item's keyboard accelerators,
// and the warnings it logs. wxGTK only.

#include <string>
#include <vector>

#include <wx/gdicmn.h>

class wxMenuItem;
class wxWindow;

namespace gui_test {

// The keyboard accelerators GTK has for a menu item: those it answers to,
// as GTK's accelerator names ("<Primary>q"), and whether the item's label
// is tied to one to show beside the text.
struct GtkAccelerators {
  std::vector<std::string> active;
  bool shown = false;
};
GtkAccelerators GtkAcceleratorsOf(const wxMenuItem& item);

// While it exists, every critical message or warning that GTK, GDK or
// GLib log fails the running test (and still reaches stderr as before).
class ToolkitComplaintsFail {
public:
  ToolkitComplaintsFail();
  ~ToolkitComplaintsFail();
  ToolkitComplaintsFail(const ToolkitComplaintsFail&) = delete;
  ToolkitComplaintsFail& operator=(const ToolkitComplaintsFail&) = delete;

private:
  unsigned handlers[4];
};

// How GTK sizes a control's widget, from GTK itself: the room its style
// keeps round the content (padding and border, both sides together), the
// least size it can draw in (its size request from wx set aside), and the
// size it was given.
struct GtkSizing {
  wxSize frame;
  wxSize least;
  wxSize allocated;
};
GtkSizing GtkSizingOf(const wxWindow& control);

}  // namespace gui_test

#endif
