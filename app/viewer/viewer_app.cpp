// The viewer program's entry point. Kept apart from the windows so that
// tests link the windows with an application object of their own.
#include "app/viewer/viewer_app.h"

#include "app/viewer/viewer_frame.h"

wxIMPLEMENT_APP(ViewerApp);

// The frame is the only top-level window start-up creates; it is not made
// the top window explicitly, the toolkit takes the first one it finds.
bool ViewerApp::OnInit() {
  OpenViewerWindow();
  return true;
}
