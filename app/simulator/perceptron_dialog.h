#ifndef TALVO_APP_SIMULATOR_PERCEPTRON_DIALOG_H
#define TALVO_APP_SIMULATOR_PERCEPTRON_DIALOG_H

#include <wx/dialog.h>

class wxButton;
class wxStaticText;
class wxTextCtrl;

// "Perceptron Simulator": a modeless control panel of eight buttons, two
// text fields and their labels, at fixed positions. "Show Diag" opens a
// Network Diagram window, "Quit" and the close box hide the panel with
// return code wxID_CANCEL; the other buttons do nothing and the fields are
// never read.
class PerceptronDialog : public wxDialog {
public:
  // Creates the dialog at `pos` on the screen and its twelve controls, in
  // the order the Tab key visits them; the caller shows it. Every close
  // request hides it with return code wxID_CANCEL (ReadyModelessDialog).
  PerceptronDialog(wxWindow* parent, int id, const wxString& title, const wxPoint& pos,
                   const wxSize& size, long style);

  bool Show(bool show = true) override;

private:
  // The six commands that are present but do nothing.
  void OnNewInput(wxCommandEvent& event);
  void OnDeleteInput(wxCommandEvent& event);
  void OnSetWeights(wxCommandEvent& event);
  void OnSetDesired(wxCommandEvent& event);
  void OnTrain(wxCommandEvent& event);
  void OnRun(wxCommandEvent& event);
  // "Show Diag": opens a new Network Diagram window, a child of this panel.
  void OnShowDiag(wxCommandEvent& event);
  // "Quit": closes the panel by force, which hides it.
  void OnQuit(wxCommandEvent& event);

  // Pixels a label's text keeps clear of its field.
  static constexpr int kLabelGap = 2;

  // Makes every text readable within its control's fixed size.
  void FitTexts();
  wxButton* Button(int id, const wxString& label, int y);
  wxTextCtrl* Field(int id, int y);
  wxStaticText* Label(const wxString& text, int y);

  // Children owned by the toolkit; kept, never read after construction.
  [[maybe_unused]] wxButton* newInputButton;
  [[maybe_unused]] wxButton* deleteInputButton;
  [[maybe_unused]] wxButton* setWeightsButton;
  [[maybe_unused]] wxButton* trainButton;
  [[maybe_unused]] wxButton* runButton;
  [[maybe_unused]] wxButton* setDesiredButton;
  [[maybe_unused]] wxButton* showDiagButton;
  [[maybe_unused]] wxButton* quitButton;
  [[maybe_unused]] wxTextCtrl* biasValueText;
  [[maybe_unused]] wxTextCtrl* squashValueText;
  [[maybe_unused]] wxStaticText* biasValueLabel;
  [[maybe_unused]] wxStaticText* squashValueLabel;

  wxDECLARE_EVENT_TABLE();
};

#endif
