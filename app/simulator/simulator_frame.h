#ifndef TALVO_APP_SIMULATOR_SIMULATOR_FRAME_H
#define TALVO_APP_SIMULATOR_SIMULATOR_FRAME_H

#include <wx/frame.h>

// The simulator's main window: a "&File" and a "&New" menu and a two-field
// status bar. Every other window of the program descends from it, so
// destroying it ends the program.
class SimulatorFrame : public wxFrame {
public:
  // Creates the top-level frame (no parent, id -1) with its menus and
  // status bar; the caller shows it.
  SimulatorFrame(const wxString& title, const wxPoint& pos, const wxSize& size, long style);

private:
  // "&Quit": closes the main window by force.
  void OnQuit(wxCommandEvent& event);
  // "&Perceptron": opens a new Perceptron Simulator panel.
  void OnPerceptron(wxCommandEvent& event);
  // "&Multi Layer Perceptron": does nothing.
  void OnMultiLayerPerceptron(wxCommandEvent& event);

  wxDECLARE_EVENT_TABLE();
};

#endif
