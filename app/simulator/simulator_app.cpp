// The simulator program's entry point. Kept apart from the windows so that
// tests link the windows with an application object of their own.
#include "app/simulator/simulator_app.h"

#include "app/simulator/simulator_frame.h"

wxIMPLEMENT_APP(SimulatorApp);

bool SimulatorApp::OnInit() {
  // 45 high, not 450: a strip along the top of the screen.
  auto* frame = new SimulatorFrame("Talvo Simulator", wxPoint(0, 0), wxSize(450, 45),
                                   wxDEFAULT_FRAME_STYLE);
  frame->Show(true);
  SetTopWindow(frame);
  return true;
}
