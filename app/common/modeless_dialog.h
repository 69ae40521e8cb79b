#ifndef TALVO_APP_COMMON_MODELESS_DIALOG_H
#define TALVO_APP_COMMON_MODELESS_DIALOG_H

// What a modeless dialog of either program needs from wx 3.2 on GTK. Header
// only, so that each program's window library takes it in without a target
// of its own.

#include <wx/dialog.h>

// Readies `dialog`, created at wxDefaultPosition and not shown yet:
//
// - Moves it to `pos` on the screen. wxGTK gives every dialog GTK's
//   centre-on-parent placement and skips the position it was created with,
//   and a Move() to that same position is dropped as no change; GTK
//   honours a move made before the window is first shown.
// - Makes every close request (close box, system menu, Close) record
//   wxID_CANCEL, then lets the toolkit's own close handling run, which
//   hides a modeless dialog that has no cancel button but, unlike
//   EndModal, leaves its return code alone.
inline void ReadyModelessDialog(wxDialog& dialog, const wxPoint& pos) {
  dialog.Move(pos);
  dialog.Bind(wxEVT_CLOSE_WINDOW, [&dialog](wxCloseEvent& event) {
    dialog.SetReturnCode(wxID_CANCEL);
    event.Skip();
  });
}

#endif
