#ifndef TALVO_APP_VIEWER_VIEWER_FRAME_H
#define TALVO_APP_VIEWER_VIEWER_FRAME_H

#include <wx/frame.h>

class SceneCanvas;

// The viewer's main window: the scene canvas over the whole client area and
// a "&Window" menu with "&Close" and "&Settings". Every other window of the
// program is its child, so destroying it ends the program.
class ViewerFrame : public wxFrame {
public:
  // Creates the frame window only (id -1); the canvas and the menu bar are
  // added by the caller (OpenViewerWindow).
  ViewerFrame(wxWindow* parent, const wxString& title, const wxPoint& pos, const wxSize& size,
              long style);

  // The frame's scene canvas, a child window owned by the toolkit; null
  // until start-up stores it, never read by the program afterwards.
  SceneCanvas* canvas;

private:
  // "&Close": destroys the frame, its canvas and every Settings window at
  // the next idle time, which ends the program.
  void OnExit(wxCommandEvent& event);
  // "&Settings": opens a new Settings window.
  void OnSettings(wxCommandEvent& event);

  wxDECLARE_EVENT_TABLE();
};

// The viewer's start-up: creates the frame "Orbelt OpenGL Demo" at (50, 50),
// 400 x 300, its scene canvas and its menu bar, and shows it. Returns the
// frame, which belongs to the toolkit.
ViewerFrame* OpenViewerWindow();

#endif
