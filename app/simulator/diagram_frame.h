#ifndef TALVO_APP_SIMULATOR_DIAGRAM_FRAME_H
#define TALVO_APP_SIMULATOR_DIAGRAM_FRAME_H

#include <wx/frame.h>

class SceneCanvas;

// "Network Diagram": a top-level frame whose whole client area is one
// SceneCanvas. The frame, as any frame with a single child, keeps the
// canvas sized to its client area.
class DiagramFrame : public wxFrame {
public:
  // Creates the frame (id -1) and its canvas; the caller shows it.
  DiagramFrame(wxWindow* parent, const wxString& title, const wxPoint& pos, const wxSize& size,
               long style);

private:
  // A wxID_EXIT menu command destroys the window (at the next idle time).
  void OnExit(wxCommandEvent& event);

  // The frame's only child, owned by the toolkit; kept, never read.
  [[maybe_unused]] SceneCanvas* canvas;

  wxDECLARE_EVENT_TABLE();
};

#endif
