#ifndef TALVO_APP_COMMON_COMPACT_CONTROLS_H
#define TALVO_APP_COMMON_COMPACT_CONTROLS_H

#include <vector>

#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxWindow;

// Texts made readable in controls placed at fixed positions and sizes that
// are smaller than the toolkit's own (the simulator's Perceptron Simulator
// panel, the viewer's Settings window), without moving or resizing any
// control. Under GTK 3's own style a 70 x 17 button leaves its text 36 x 7
// pixels and GTK asks 114 x 34 to draw "Delete Input" (it shows "Delete
// Inpu"); an entry asks to be 34 high, so two entries 20 pixels apart
// overlap. Elsewhere than GTK 3 the controls are left as they are.
namespace compact {

// The smallest font a text is given: below it a text is not readable.
constexpr double kSmallestPoints = 7.0;

// Takes GTK's padding (but 2 pixels a side) and least sizes off a button
// or an entry, through a style provider of its own: the size wx gives it is
// then all the room its text has, less its border and that padding.
void TrimPadding(wxWindow& control);

// The room around a control's text that is not the text's: GTK's padding
// and border, on both sides together (0 by 0 outside GTK 3).
wxSize FrameOf(const wxWindow& control);

// A control and the room its text may take.
struct TextRoom {
  wxWindow* control;
  wxString text;
  wxSize room;
};

// The largest font, in half points from the first control's font down to
// kSmallestPoints, at which every text fits its room; kSmallestPoints when
// none does. One font for them all, so that a row of controls reads alike.
wxFont FittingFont(const std::vector<TextRoom>& texts);

// Gives each control FittingFont(texts); returns whether every text fits.
bool FitTexts(const std::vector<TextRoom>& texts);

// The control's font at kSmallestPoints.
wxFont SmallestFont(const wxWindow& control);

// Gives a control of the toolkit's default size that size afresh. wx
// measures an entry's default size from GTK's, which holds a style or font
// set since its creation only once the window is shown (before, it comes out
// short of the text's line): so an entry trimmed or given a font is called
// here once shown.
void TakeDefaultSize(wxWindow& control);

}  // namespace compact

#endif
