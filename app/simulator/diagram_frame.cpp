/*
 * Builds the "Network Diagram" frame around one SceneCanvas child and routes the wxID_EXIT menu
 * command to destroying the frame.
 */
#include "app/simulator/diagram_frame.h"

#include "scene/scene_canvas.h"

// Only wxID_EXIT is bound; the constructor adds no menu bar, so the command must come from
// elsewhere.
wxBEGIN_EVENT_TABLE(DiagramFrame, wxFrame)
  EVT_MENU(wxID_EXIT, DiagramFrame::OnExit)
wxEND_EVENT_TABLE()

DiagramFrame::DiagramFrame(wxWindow* parent, const wxString& title, const wxPoint& pos,
                           const wxSize& size, long style)
    : wxFrame(parent, wxID_ANY, title, pos, size, style, wxFrameNameStr),
      canvas(new SceneCanvas(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0,
                             "TestGLCanvas")) {}

void DiagramFrame::OnExit(wxCommandEvent&) { Destroy(); }
