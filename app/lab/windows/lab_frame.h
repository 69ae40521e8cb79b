#ifndef TALVO_APP_LAB_LAB_FRAME_H
#define TALVO_APP_LAB_LAB_FRAME_H

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/frame.h>
#include <wx/timer.h>

#include "app/lab/core/builtin_data.h"
#include "app/lab/core/lab_document.h"
#include "talvo/fann_network.h"
#include "talvo/network.h"
#include "talvo/training.h"

class BoundaryView;
class ErrorPlot;
class NetworkCanvas;
class OptionsPanel;
class RowsTable;
class wxSlider;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;

// "Talvo Lab": trains a network and shows it learning. Its menus open and
// save networks and data, choose built-in data and drive the training;
// the options panel on the left sets the network's layers and activations
// and the training options;
// on the right the decision boundary (or, for data whose inputs are not a
// plane, a table of the rows), the network in 3-D shaded for a chosen
// row, and the error plot; below them a slider over the epochs trained so
// far, and the status bar's epoch, errors and rows a second.
//
// Training runs on the document's worker thread. A timer, 40 times a second
// (less often when the views are slow to draw), looks at it and brings the
// views up to date when the epoch shown has changed; the slider at its
// right end follows the last epoch, elsewhere it holds the epoch it shows,
// whose weights, boundary and curves come from the history exactly as they
// were. A change that would throw away unsaved training (opening a file, a
// built-in set, a new shape, Reset) asks first (Yes/No); a file that does
// not read, or a network that does not fit the data, is named in a message
// box and changes nothing.
class LabFrame : public wxFrame {
public:
  // The window at (0, 0), 1120 x 780, with the document's start (XOR and
  // a 2-3-1 network); the caller shows it.
  LabFrame();
  ~LabFrame() override;

  // What the menu commands do once their file dialog has given a path:
  // each asks before discarding unsaved training, and says what went
  // wrong in a message box; true when done.
  bool OpenNetworkFile(const wxString& path);
  bool OpenDataFile(const wxString& path);
  // The command line's `talvo-lab NET DATA`: both, read as talvo train
  // reads them.
  bool OpenNetworkAndDataFiles(const wxString& network, const wxString& data);
  // Writes the network of the epoch shown, in `format`.
  bool SaveNetworkFile(const wxString& path,
                       talvo::NetworkFormat format = talvo::NetworkFormat::kTalvo);

  talvo::lab::LabDocument& Document() { return *document; }
  // The epoch whose network, boundary and curves the views show.
  int64_t ShownEpoch() const { return shownEpoch; }
  // The network the views show, at ShownEpoch().
  const talvo::Network& ShownNetwork() const { return *shown; }

private:
  void OnOpenNetwork(wxCommandEvent& event);
  void OnOpenData(wxCommandEvent& event);
  void OnSave(wxCommandEvent& event);
  void OnSaveAs(wxCommandEvent& event);
  void OnQuit(wxCommandEvent& event);
  void OnBuiltinSet(wxCommandEvent& event);
  void OnNoise(wxCommandEvent& event);
  void OnRows(wxCommandEvent& event);
  void OnStartPause(wxCommandEvent& event);
  void OnStep(wxCommandEvent& event);
  void OnReset(wxCommandEvent& event);
  void OnTimer(wxTimerEvent& event);
  void LookAtTraining();
  void OnSlider(wxCommandEvent& event);
  void OnActivationRow(wxSpinEvent& event);

  void BuildMenus();
  void BuildViews();
  // Whether unsaved training may go: true without any, else the user's
  // answer.
  bool MayDiscardTraining();
  // Shows a fault in a message box.
  void Complain(const wxString& message);
  // After the document began a new history: every view afresh, epoch 0.
  void NewHistory();
  // Takes in the epochs the history gained since the last look.
  void TakeInEpochs();
  // Shows epoch `epoch` of the history in every view.
  void ShowEpoch(int64_t epoch);
  // The 3-D view's activations for the chosen row of the data.
  void ShowActivations();
  void ShowStatus(const talvo::lab::WorkerStatus& status);
  // The built-in choice the "&Data" menu's radio items say.
  talvo::lab::BuiltinChoice MenuChoice(talvo::lab::BuiltinSet set) const;
  // The radio items showing the document's built-in choice.
  void CheckMenuChoice();
  // Loads `choice`, asking first; false when declined.
  bool UseBuiltin(const talvo::lab::BuiltinChoice& choice);
  // Does `change` of the network (asking first), saying what was refused;
  // true when done.
  template <class Change>
  bool ChangeNetwork(Change change);

  std::unique_ptr<talvo::lab::LabDocument> document;
  std::unique_ptr<talvo::Network> shown;  // the network of the epoch shown
  // Every epoch's report so far, reports[e - 1] epoch e's.
  std::vector<talvo::EpochReport> reports;
  // Each input's least and greatest value in the data, for shading the
  // input neurons.
  std::vector<float> inputLow;
  std::vector<float> inputHigh;
  bool menuShowsRunning = false;  // "&Pause" rather than "&Start"
  int64_t shownEpoch = 0;
  bool followLast = true;  // the slider follows the last epoch
  bool stopReported = false;  // the present history's non-finite stop, told once

  OptionsPanel* options = nullptr;
  BoundaryView* boundary = nullptr;
  RowsTable* rowsTable = nullptr;
  NetworkCanvas* canvas = nullptr;
  wxSpinCtrl* activationRow = nullptr;
  ErrorPlot* plot = nullptr;
  wxSlider* slider = nullptr;
  wxStaticText* epochText = nullptr;
  wxTimer timer;

  wxDECLARE_EVENT_TABLE();
};

#endif
