#ifndef TALVO_APP_LAB_OPTIONS_PANEL_H
#define TALVO_APP_LAB_OPTIONS_PANEL_H

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wx/panel.h>

#include "app/lab/core/lab_document.h"
#include "talvo/training.h"
#include "talvo/training_options.h"

class wxCheckBox;
class wxChoice;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;
class wxTextCtrl;

// The controls of the network's shape (its hidden layers and their width;
// the inputs and outputs follow the data) and of every training option of
// `talvo train`, each with its label, mnemonic and tooltip, in the order
// Tab visits them. The window says what they show and is told what the
// user changes; a change the window does not take goes back.
class OptionsPanel : public wxPanel {
public:
  OptionsPanel(wxWindow* parent, wxWindowID id);

  // Shows `shape` (and the inputs and outputs in words) and `options`,
  // sending nothing.
  void ShowShape(const talvo::NetworkShape& shape);
  void ShowOptions(const talvo::TrainingOptions& options);

  // A new hidden shape the user asks for; returns whether the window took
  // it, else the controls show the old shape again.
  std::function<bool(int32_t hiddenLayers, int32_t width)> onShape;
  // New options, sent once every field reads as a value in its range;
  // returns why they were refused, or nothing when taken. A field that
  // does not read is shown marked, and nothing is sent.
  std::function<std::string(const talvo::TrainingOptions&)> onOptions;

  // The options the fields show; empty, naming the first field that does
  // not read in `fault`, when one does not.
  std::optional<talvo::TrainingOptions> ReadOptions(std::string* fault) const;

private:
  void OnShape(wxSpinEvent& event);
  void OnOption(wxCommandEvent& event);
  void OnOptionSpin(wxSpinEvent& event);

  // Creates the label, then the control `make` makes, in a row of `grid`,
  // the label's mnemonic tied to the control; returns the control.
  template <class Make>
  auto Row(wxSizer* grid, const wxString& label, Make make, const wxString& tip);
  void Build();
  // Sends the fields' options when they all read; marks those that do not.
  void SendOptions();
  void Mark(wxTextCtrl* field, bool good);
  // The field's text without the white space around it.
  static std::string FieldText(const wxTextCtrl* field);

  talvo::NetworkShape shownShape;
  talvo::TrainingOptions shownOptions;
  wxStaticText* countsText = nullptr;
  wxSpinCtrl* hiddenLayers = nullptr;
  wxSpinCtrl* width = nullptr;
  wxChoice* algorithm = nullptr;
  wxTextCtrl* rate = nullptr;
  wxTextCtrl* momentum = nullptr;
  wxSpinCtrl* epochLimit = nullptr;
  wxTextCtrl* targetError = nullptr;
  wxTextCtrl* validation = nullptr;
  wxSpinCtrl* patience = nullptr;
  wxCheckBox* shuffle = nullptr;
  wxTextCtrl* seed = nullptr;
  // The fields typed into, each with the option of the model's table it
  // shows, read and checked by that table.
  std::vector<std::pair<const talvo::OptionInfo*, wxTextCtrl*>> textFields;

  wxDECLARE_EVENT_TABLE();
};

#endif
