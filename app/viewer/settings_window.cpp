#include "app/viewer/settings_window.h"

#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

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
void AddScaleField(wxDialog* dialog, float scale, int y) {
  new wxTextCtrl(dialog, static_cast<int>(scale), "0.01", wxPoint(50, y), wxDefaultSize, 0,
                 wxDefaultValidator, wxTextCtrlNameStr);
}

}  // namespace

// Creation order is Tab order: both labels, then both fields.
wxDialog* OpenSettingsWindow(wxWindow* parent) {
  wxDialog* dialog = NewSettingsDialog(parent);
  AddLabel(dialog, "X Dragging Scale", 10);
  AddLabel(dialog, "Y Dragging Scale", 30);
  AddScaleField(dialog, sceneState.panScaleX, 10);
  AddScaleField(dialog, sceneState.panScaleY, 30);
  dialog->Show(true);
  return dialog;
}
