#include "app/simulator/perceptron_dialog.h"

#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/common/compact_controls.h"
#include "app/common/modeless_dialog.h"
#include "app/simulator/diagram_frame.h"
#include "app/simulator/simulator_ids.h"

wxBEGIN_EVENT_TABLE(PerceptronDialog, wxDialog)
  EVT_BUTTON(ID_NewInput, PerceptronDialog::OnNewInput)
  EVT_BUTTON(ID_DeleteInput, PerceptronDialog::OnDeleteInput)
  EVT_BUTTON(ID_SetWeights, PerceptronDialog::OnSetWeights)
  EVT_BUTTON(ID_Train, PerceptronDialog::OnTrain)
  EVT_BUTTON(ID_Run, PerceptronDialog::OnRun)
  EVT_BUTTON(ID_SetDesired, PerceptronDialog::OnSetDesired)
  EVT_BUTTON(ID_ShowDiag, PerceptronDialog::OnShowDiag)
  EVT_BUTTON(ID_PerceptronQuit, PerceptronDialog::OnQuit)
wxEND_EVENT_TABLE()

// The base starts at the default position; ReadyModelessDialog moves the
// panel where asked and gives its close requests wxID_CANCEL.
//
// Creation order is Tab order; it differs from the top-to-bottom order in
// two places ("Set Desired" after "Run", the bias row before the squash
// row).
PerceptronDialog::PerceptronDialog(wxWindow* parent, int id, const wxString& title,
                                   const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, wxDefaultPosition, size, style, wxDialogNameStr),
      newInputButton(Button(ID_NewInput, "New Input", 10)),
      deleteInputButton(Button(ID_DeleteInput, "Delete Input", 30)),
      setWeightsButton(Button(ID_SetWeights, "Set Weights", 50)),
      trainButton(Button(ID_Train, "Train", 90)),
      runButton(Button(ID_Run, "Run", 110)),
      setDesiredButton(Button(ID_SetDesired, "Set Desired", 70)),
      showDiagButton(Button(ID_ShowDiag, "Show Diag", 170)),
      quitButton(Button(ID_PerceptronQuit, "Quit", 200)),
      biasValueText(Field(ID_BiasValue, 150)),
      squashValueText(Field(ID_SquashValue, 130)),
      biasValueLabel(Label("Bias Value", 150)),
      squashValueLabel(Label("Squash Value", 130)) {
  FitTexts();
  ReadyModelessDialog(*this, pos);
}

// The buttons' and fields' padding trimmed, then one font for the buttons
// and one for the labels, each the largest at which all of them fit: a
// button's text within its border and padding, a label's before its field
// (kLabelGap short of it) and within the field's height. No control moves
// or changes size but a label, sized to its text, which takes the new size
// once shown.
void PerceptronDialog::FitTexts() {
  std::vector<compact::TextRoom> buttons;
  for (wxButton* b : {newInputButton, deleteInputButton, setWeightsButton, trainButton, runButton,
                      setDesiredButton, showDiagButton, quitButton}) {
    compact::TrimPadding(*b);
    buttons.push_back({b, b->GetLabel(), b->GetSize() - compact::FrameOf(*b)});
  }
  compact::FitTexts(buttons);
  std::vector<compact::TextRoom> labels;
  for (auto [label, field] : {std::pair{biasValueLabel, biasValueText},
                              std::pair{squashValueLabel, squashValueText}}) {
    compact::TrimPadding(*field);
    const int width = field->GetPosition().x - label->GetPosition().x - kLabelGap;
    labels.push_back({label, label->GetLabel(), wxSize(width, field->GetSize().y)});
  }
  compact::FitTexts(labels);
}

// The labels' default sizes are GTK's, which follow their new font only
// once shown.
bool PerceptronDialog::Show(bool show) {
  const bool changed = wxDialog::Show(show);
  if (show) {
    compact::TakeDefaultSize(*biasValueLabel);
    compact::TakeDefaultSize(*squashValueLabel);
  }
  return changed;
}

// Buttons are 17 high, less than the toolkit's default button height.
wxButton* PerceptronDialog::Button(int id, const wxString& label, int y) {
  return new wxButton(this, id, label, wxPoint(10, y), wxSize(70, 17), 0, wxDefaultValidator,
                      wxButtonNameStr);
}

wxTextCtrl* PerceptronDialog::Field(int id, int y) {
  return new wxTextCtrl(this, id, wxEmptyString, wxPoint(90, y), wxSize(25, 22), 0,
                        wxDefaultValidator, wxTextCtrlNameStr);
}

wxStaticText* PerceptronDialog::Label(const wxString& text, int y) {
  return new wxStaticText(this, wxID_ANY, text, wxPoint(10, y), wxDefaultSize, 0,
                          wxStaticTextNameStr);
}

void PerceptronDialog::OnNewInput(wxCommandEvent&) {}
void PerceptronDialog::OnDeleteInput(wxCommandEvent&) {}
void PerceptronDialog::OnSetWeights(wxCommandEvent&) {}
void PerceptronDialog::OnSetDesired(wxCommandEvent&) {}
void PerceptronDialog::OnTrain(wxCommandEvent&) {}
void PerceptronDialog::OnRun(wxCommandEvent&) {}

void PerceptronDialog::OnShowDiag(wxCommandEvent&) {
  auto* diagram = new DiagramFrame(this, "Network Diagram", wxPoint(50, 50), wxSize(450, 340),
                                   wxDEFAULT_FRAME_STYLE);
  diagram->Show(true);
}

void PerceptronDialog::OnQuit(wxCommandEvent&) { Close(true); }
