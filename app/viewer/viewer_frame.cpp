#include "app/viewer/viewer_frame.h"

#include <wx/menu.h>

#include "app/viewer/menu_accelerators.h"
#include "app/viewer/settings_window.h"
#include "app/viewer/viewer_ids.h"
#include "scene/scene_canvas.h"

wxBEGIN_EVENT_TABLE(ViewerFrame, wxFrame)
  EVT_MENU(wxID_EXIT, ViewerFrame::OnExit)
  EVT_MENU(ID_Settings, ViewerFrame::OnSettings)
wxEND_EVENT_TABLE()

ViewerFrame::ViewerFrame(wxWindow* parent, const wxString& title, const wxPoint& pos,
                         const wxSize& size, long style)
    : wxFrame(parent, wxID_ANY, title, pos, size, style, wxFrameNameStr), canvas(nullptr) {}

void ViewerFrame::OnExit(wxCommandEvent&) {
  // Deferred to idle time by the toolkit; the Settings windows, shown or
  // hidden, go with the frame, and with no top-level window left the event
  // loop ends.
  Destroy();
}

void ViewerFrame::OnSettings(wxCommandEvent&) { OpenSettingsWindow(this); }

namespace {

// The "&Window" menu: "&Close" first, then "&Settings"; plain items, no
// help text, no accelerator.
wxMenuBar* NewMenuBar() {
  auto* windowMenu = new wxMenu;
  windowMenu->Append(wxID_EXIT, "&Close");
  windowMenu->Append(ID_Settings, "&Settings");
  auto* menuBar = new wxMenuBar;
  menuBar->Append(windowMenu, "&Window");
  return menuBar;
}

}  // namespace

ViewerFrame* OpenViewerWindow() {
  auto* frame = new ViewerFrame(nullptr, "Orbelt OpenGL Demo", wxPoint(50, 50), wxSize(400, 300),
                                wxDEFAULT_FRAME_STYLE);
  // The frame's only child window (Settings windows are top-level and do
  // not count), so the frame sizes it to its whole client area on every
  // resize.
  frame->canvas = new SceneCanvas(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0,
                                  "TestGLCanvas");
  frame->SetMenuBar(NewMenuBar());
  // "&Close" has the stock id wxID_EXIT but is to have no accelerator.
  RemoveStockAccelerator(frame->GetMenuBar()->FindItem(wxID_EXIT));
  frame->Show(true);
  return frame;
}
