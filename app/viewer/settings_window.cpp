#include "app/viewer/settings_window.h"

#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/common/compact_controls.h"
#include "app/common/modeless_dialog.h"
#include "scene/scene_state.h"

namespace {

// The bare window, at (100, 100) on the screen, closing with wxID_CANCEL.
wxDialog* NewSettingsDialog(wxWindow* parent) {
  auto* dialog = new wxDialog(parent, wxID_ANY, "Settings", wxDefaultPosition, wxSize(200, 300),
                              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, wxDialogNameStr);
  ReadyModelessDialog(*dialog, wxPoint(100, 100));
  return dialog;
}

// Named "message", the toolkit's default name for a label before wx 3
// changed it (to "staticText").
void AddLabel(wxDialog* dialog, const wxString& text, int y) {
  new wxStaticText(dialog, wxID_ANY, text, wxPoint(10, y), wxDefaultSize, 0, "message");
}

// The field's id is the integer part of the scale it stands for (0 for
// 0.05); nothing refers to the field by it, and no event of the field is
// handled, so the text is shown and never read back.
//
// GTK 3 would make the field 34 pixels high, 14 over the field below it.
// Trimmed of its padding and least height and in the smallest font, its
// default size is 21 high (GTK's least, 14, and the 7 pixels wx adds to
// it), 1 over; in its own font it would still be 24.
wxTextCtrl* AddScaleField(wxDialog* dialog, float scale, int y) {
  auto* field = new wxTextCtrl(dialog, static_cast<int>(scale), "0.01", wxPoint(50, y),
                               wxDefaultSize, 0, wxDefaultValidator, wxTextCtrlNameStr);
  compact::TrimPadding(*field);
  field->SetFont(compact::SmallestFont(*field));
  return field;
}

}  // namespace

// Creation order is Tab order: both labels, then both fields.
wxDialog* OpenSettingsWindow(wxWindow* parent) {
  wxDialog* dialog = NewSettingsDialog(parent);
  AddLabel(dialog, "X Dragging Scale", 10);
  AddLabel(dialog, "Y Dragging Scale", 30);
  wxTextCtrl* x = AddScaleField(dialog, sceneState.panScaleX, 10);
  wxTextCtrl* y = AddScaleField(dialog, sceneState.panScaleY, 30);
  dialog->Show(true);
  compact::TakeDefaultSize(*x);
  compact::TakeDefaultSize(*y);
  return dialog;
}
