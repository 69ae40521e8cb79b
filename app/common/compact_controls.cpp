/*
 * Fits texts into controls smaller than the toolkit's defaults by trimming GTK padding and
 * shrinking one shared font. On GTK 3, TrimPadding attaches a single stylesheet to a control's
 * style context, and FrameOf reads back the padding and border that remain around the text;
 * outside GTK 3 both do nothing. FittingFont steps a font down half a point at a time until every
 * TextRoom's text measures within its room, and FitTexts gives that one font to every control in
 * the list.
 */
#include "app/common/compact_controls.h"

#include <wx/window.h>

#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

namespace compact {
namespace {

// Only the two nodes that carry the sizes: a button's label is a widget of
// its own and keeps its style; an entry's inner nodes keep theirs.
constexpr const char* kTrimmedStyle =
    "button, entry { padding: 0 2px; min-height: 0; min-width: 0; }";

// Measures with the candidate font passed to GetTextExtent, not the control's present font, so
// sizes can be tried before any is set; width and height must both fit.
bool Fits(const TextRoom& t, const wxFont& font) {
  int width = 0;
  int height = 0;
  t.control->GetTextExtent(t.text, &width, &height, nullptr, nullptr, &font);
  return width <= t.room.x && height <= t.room.y;
}

}  // namespace

#ifdef __WXGTK3__

void TrimPadding(wxWindow& control) {
  // Built on the first call and shared by every trimmed control, so each later call only adds the
  // same stylesheet to another widget.
  static GtkCssProvider* const provider = [] {
    GtkCssProvider* p = gtk_css_provider_new();
    gtk_css_provider_load_from_data(p, kTrimmedStyle, -1, nullptr);
    return p;
  }();
  GtkStyleContext* style = gtk_widget_get_style_context(control.GetHandle());
  // Above the application's own styles, which is where wx puts a font.
  gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

wxSize FrameOf(const wxWindow& control) {
  GtkStyleContext* style = gtk_widget_get_style_context(control.GetHandle());
  // Reads padding and border for the widget's present state, because CSS may give states different
  // values.
  const GtkStateFlags state = gtk_style_context_get_state(style);
  GtkBorder padding;
  GtkBorder border;
  gtk_style_context_get_padding(style, state, &padding);
  gtk_style_context_get_border(style, state, &border);
  // Both sides summed: with the trimmed padding of 0 by 2px and a 1-pixel border, this gives
  // 2+2+1+1 = 6 wide and 0+0+1+1 = 2 high.
  return wxSize(padding.left + padding.right + border.left + border.right,
                padding.top + padding.bottom + border.top + border.bottom);
}

#else

void TrimPadding(wxWindow&) {}
wxSize FrameOf(const wxWindow&) { return wxSize(0, 0); }

#endif

wxFont FittingFont(const std::vector<TextRoom>& texts) {
  // texts must not be empty (front()); FitTexts checks for that. Only the first control's font is
  // the starting point.
  wxFont font = texts.front().control->GetFont();
  // From 9 points this tries 9, 8.5, 8 and 7.5; 7 is never tried inside the loop, and a start at
  // or below 7 skips the loop altogether.
  for (double points = font.GetFractionalPointSize(); points > kSmallestPoints;
       points -= 0.5) {
    font.SetFractionalPointSize(points);
    bool all = true;
    for (const TextRoom& t : texts) all = all && Fits(t, font);
    if (all) return font;
  }
  // Reached when nothing fit: the text is then given 7 points even if it still overflows, or even
  // if the start was smaller.
  font.SetFractionalPointSize(kSmallestPoints);
  return font;
}

bool FitTexts(const std::vector<TextRoom>& texts) {
  if (texts.empty()) return true;
  const wxFont font = FittingFont(texts);
  bool all = true;
  for (const TextRoom& t : texts) {
    // Each control gets the font whether it fits or not, so a false result still leaves every
    // control at kSmallestPoints.
    t.control->SetFont(font);
    all = all && Fits(t, font);
  }
  return all;
}

wxFont SmallestFont(const wxWindow& control) {
  wxFont font = control.GetFont();
  font.SetFractionalPointSize(kSmallestPoints);
  return font;
}

void TakeDefaultSize(wxWindow& control) {
  // Drops wx's cached best size, so the default size is measured afresh with the present font and
  // style.
  control.InvalidateBestSize();
  control.SetInitialSize(wxDefaultSize);
}

}  // namespace compact
