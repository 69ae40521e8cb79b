#ifndef TALVO_APP_VIEWER_VIEWER_APP_H
#define TALVO_APP_VIEWER_VIEWER_APP_H

#include <wx/app.h>

// The viewer's application object: opens the viewer window at start-up.
class ViewerApp : public wxApp {
public:
  // Creates and shows the frame with its canvas and menu; always true. The
  // program takes no command-line arguments, so wxApp's parsing is skipped.
  bool OnInit() override;
};

wxDECLARE_APP(ViewerApp);

#endif
