#ifndef TALVO_APP_LAB_LAB_APP_H
#define TALVO_APP_LAB_LAB_APP_H

#include <wx/app.h>
#include <wx/string.h>

// Talvo Lab's application object: opens the window, then the files named
// on the command line (talvo-lab [NET] [DATA]), which main() has checked.
class LabApp : public wxApp {
public:
  // Creates and shows the window and makes it the top window; the files,
  // if any, open once the event loop runs, so that a message about one
  // shows over the window.
  bool OnInit() override;

  wxString networkPath;
  wxString dataPath;
};

wxDECLARE_APP(LabApp);

#endif
