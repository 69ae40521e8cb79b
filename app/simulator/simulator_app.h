#ifndef TALVO_APP_SIMULATOR_SIMULATOR_APP_H
#define TALVO_APP_SIMULATOR_SIMULATOR_APP_H

#include <wx/app.h>

// The simulator's application object: opens the main window at start-up.
class SimulatorApp : public wxApp {
public:
  // Creates and shows the main window and makes it the top window; the
  // program takes no command-line arguments, so wxApp's parsing is skipped.
  bool OnInit() override;
};

wxDECLARE_APP(SimulatorApp);

#endif
