#ifndef TALVO_APP_LAB_OPTIONS_PANEL_H
#define TALVO_APP_LAB_OPTIONS_PANEL_H

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wx/panel.h>

#include "app/lab/core/lab_document.h"
#include "app/lab/core/network_design.h"
#include "talvo/activation.h"
#include "talvo/network.h"
#include "talvo/training.h"
#include "talvo/training_options.h"

class wxCheckBox;
class wxChoice;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;
class wxTextCtrl;

// The controls of the network (its hidden layers and their width, or a
// width for each hidden layer, the hidden and output layers' activations
// from the model's table and the seed of its weights; the inputs and
// outputs follow the data) and of every training option of `talvo train`,
// each with its label, mnemonic and tooltip, in the order Tab visits them.
// The window says what they show and is told what the user changes; a
// change the window does not take goes back.
//
// The layer widths ("16, 8") and the seed are taken when the user presses
// Enter or leaves the field; a text that does not read is marked, named
// through onFault, and sends nothing.
class OptionsPanel : public wxPanel {
public:
  OptionsPanel(wxWindow* parent, wxWindowID id);

  // Shows `net` as `design` has it (and its layers, inputs and outputs in
  // words) and `options`, sending nothing.
  void ShowNetwork(const talvo::Network& net, const talvo::lab::NetworkDesign& design);
  void ShowOptions(const talvo::TrainingOptions& options);

  // A new hidden shape the user asks for with the two spin controls (every
  // hidden layer of one width); returns whether the window took it, else
  // the controls show the old network again.
  std::function<bool(int32_t hiddenLayers, int32_t width)> onShape;
  // A new design from the widths, activations or seed, the same way.
  std::function<bool(const talvo::lab::NetworkDesign&)> onDesign;
  // Why a typed width or seed does not read.
  std::function<void(const std::string&)> onFault;
  // New options, sent once every field reads as a value in its range;
  // returns why they were refused, or nothing when taken. A field that
  // does not read is shown marked, and nothing is sent.
  std::function<std::string(const talvo::TrainingOptions&)> onOptions;

  // The options the fields show; empty, naming the first field that does
  // not read in `fault`, when one does not.
  std::optional<talvo::TrainingOptions> ReadOptions(std::string* fault) const;

private:
  void OnShape(wxSpinEvent& event);
  void OnDesignText(wxCommandEvent& event);
  void OnDesignFocus(wxFocusEvent& event);
  void OnActivation(wxCommandEvent& event);
  void OnOption(wxCommandEvent& event);
  void OnOptionSpin(wxSpinEvent& event);

  // Creates the label, then the control `make` makes, in a row of `grid`,
  // the label's mnemonic tied to the control; returns the control.
  template <class Make>
  auto Row(wxSizer* grid, const wxString& label, Make make, const wxString& tip);
  void Build();
  void BuildNetworkRows(wxSizer* grid);
  // A spin control from `low` to `high`, showing `low`; a text field.
  wxSpinCtrl* NewSpin(int id, int low, int high);
  wxTextCtrl* NewField(int id, long style);
  // The design the network controls show; none, marking the field and
  // naming the fault through onFault, when a field does not read.
  std::optional<talvo::lab::NetworkDesign> ReadDesign();
  // Sends ReadDesign's design when it differs from the one shown or the
  // user has `chosen` an activation; shows the old one again when the
  // window does not take it.
  void SendDesign(bool chosen);
  void SendReadDesign(bool chosen);
  // Shows the network again as last shown.
  void ShowShownNetwork();
  // Sends the fields' options when they all read; marks those that do not.
  void SendOptions();
  void Mark(wxTextCtrl* field, bool good);
  // The field's text without the white space around it.
  static std::string FieldText(const wxTextCtrl* field);

  std::unique_ptr<talvo::Network> shownNet;
  talvo::lab::NetworkDesign shownDesign;
  talvo::TrainingOptions shownOptions;
  wxStaticText* layersText = nullptr;
  wxStaticText* countsText = nullptr;
  wxSpinCtrl* hiddenLayers = nullptr;
  wxSpinCtrl* width = nullptr;
  wxTextCtrl* hiddenWidths = nullptr;
  wxChoice* hiddenActivation = nullptr;
  wxChoice* outputActivation = nullptr;
  wxTextCtrl* weightSeed = nullptr;
  // The activations each choice offers, in its order: the model's table's
  // offered ones.
  std::vector<talvo::Activation> hiddenChoices;
  std::vector<talvo::Activation> outputChoices;
  bool sending = false;  // within SendDesign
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
