#include "app/simulator/simulator_frame.h"

#include <wx/menu.h>

#include "app/simulator/perceptron_dialog.h"
#include "app/simulator/simulator_ids.h"

wxBEGIN_EVENT_TABLE(SimulatorFrame, wxFrame)
  EVT_MENU(ID_Quit, SimulatorFrame::OnQuit)
  EVT_MENU(ID_Perceptron, SimulatorFrame::OnPerceptron)
  EVT_MENU(ID_MultiLayerPerceptron, SimulatorFrame::OnMultiLayerPerceptron)
wxEND_EVENT_TABLE()

SimulatorFrame::SimulatorFrame(const wxString& title, const wxPoint& pos, const wxSize& size,
                               long style)
    : wxFrame(nullptr, wxID_ANY, title, pos, size, style, wxFrameNameStr) {
  auto* fileMenu = new wxMenu;
  auto* newMenu = new wxMenu;
  auto* menuBar = new wxMenuBar;
  fileMenu->Append(ID_Quit, "&Quit");
  newMenu->Append(ID_Perceptron, "&Perceptron");
  newMenu->Append(ID_MultiLayerPerceptron, "&Multi Layer Perceptron");
  menuBar->Append(fileMenu, "&File");
  menuBar->Append(newMenu, "&New");
  SetMenuBar(menuBar);
  // At the frame's start height of 45 there is room for little more than
  // the menu bar; the status bar shows once the user makes it taller.
  CreateStatusBar(2, wxST_SIZEGRIP, 0);
  SetStatusText("Welcome To Talvo", 0);
}

void SimulatorFrame::OnQuit(wxCommandEvent&) {
  // The default close handling destroys the frame at the next idle time,
  // and every other window with it.
  Close(true);
}

void SimulatorFrame::OnPerceptron(wxCommandEvent&) {
  auto* panel = new PerceptronDialog(this, wxID_ANY, "Perceptron Simulator", wxPoint(100, 100),
                                     wxSize(125, 250), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
  panel->Show(true);
}

void SimulatorFrame::OnMultiLayerPerceptron(wxCommandEvent&) {}
