#ifndef TALVO_TESTS_VIEWER_X11_WINDOW_INFO_H
#define TALVO_TESTS_VIEWER_X11_WINDOW_INFO_H

// What the X server and a window manager learn about one particular
// top-level window of this process (several Settings windows share one
// title, so a lookup by title cannot tell them apart). Asks through GTK's
// own X connection; wxGTK only.

#include <optional>
#include <string>
#include <vector>

#include <wx/gdicmn.h>

class wxMenuItem;
class wxTopLevelWindow;

namespace viewer_test {

// Screen rectangle of the window's outer X window (the window manager's
// frame, or the window itself on bare Xvfb). Empty while it is not mapped.
std::optional<wxRect> OuterRectOf(const wxTopLevelWindow& window);

// Place of the window's outer X window in the screen's stacking order,
// counted from the bottom; -1 when it is not mapped.
int StackingLevelOf(const wxTopLevelWindow& window);

// The size limits the window gives the window manager (WM_NORMAL_HINTS);
// a limit not given reads as wxDefaultSize.
struct SizeLimits {
  wxSize min = wxDefaultSize;
  wxSize max = wxDefaultSize;
};
std::optional<SizeLimits> SizeLimitsOf(const wxTopLevelWindow& window);

// The window's Motif hints (_MOTIF_WM_HINTS), which tell a window manager
// which decorations to draw and which functions to offer.
struct MotifHints {
  unsigned long functions = 0;
  unsigned long decorations = 0;
};
std::optional<MotifHints> MotifHintsOf(const wxTopLevelWindow& window);

// Motif hint bits (MwmUtil.h).
enum : unsigned long {
  kFuncAll = 1, kFuncResize = 2, kFuncMove = 4, kFuncMinimize = 8, kFuncMaximize = 16,
  kFuncClose = 32,
  kDecorAll = 1, kDecorBorder = 2, kDecorResizeH = 4, kDecorTitle = 8, kDecorMenu = 16,
  kDecorMinimize = 32, kDecorMaximize = 64,
};

// The keyboard accelerators GTK has for a menu item: those it answers to,
// as GTK's accelerator names ("<Primary>q"), and whether the item's label
// is tied to one to show beside the text.
struct GtkAccelerators {
  std::vector<std::string> active;
  bool shown = false;
};
GtkAccelerators GtkAcceleratorsOf(const wxMenuItem& item);

}  // namespace viewer_test

#endif
