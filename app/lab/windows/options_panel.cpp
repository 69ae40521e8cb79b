#include "app/lab/windows/options_panel.h"

#include <algorithm>
#include <string>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/lab/windows/lab_ids.h"
#include "app/lab/core/lab_limits.h"
#include "app/lab/windows/label_mnemonics.h"
#include "talvo/training_options.h"

namespace {

using talvo::OptionInfo;
using talvo::TrainingAlgorithm;

int AlgorithmIndex(TrainingAlgorithm a) {
  int index = 0;
  for (const talvo::AlgorithmInfo& info : talvo::TrainingAlgorithms()) {
    if (info.algorithm == a) return index;
    ++index;
  }
  return 0;
}

const OptionInfo& Option(const char* name) { return *talvo::TrainingOptionNamed(name); }

// An option's tooltip: the table's help, then where talvo train takes it
// and its default, then `more` (the lab's own words).
wxString Tip(const char* name, const char* more = "") {
  const OptionInfo& option = Option(name);
  std::string where = std::string("talvo train --") + name;
  if (option.kind != talvo::OptionKind::kFlag) where += ", default " + talvo::DefaultText(option);
  return wxString::FromUTF8(talvo::HelpText(option) + "\n(" + where + ")" + more);
}

const wxColour kFaultColour(255, 214, 214);

}  // namespace

wxBEGIN_EVENT_TABLE(OptionsPanel, wxPanel)
  EVT_SPINCTRL(ID_HiddenLayers, OptionsPanel::OnShape)
  EVT_SPINCTRL(ID_Width, OptionsPanel::OnShape)
  EVT_CHOICE(ID_Algorithm, OptionsPanel::OnOption)
  EVT_TEXT(ID_Rate, OptionsPanel::OnOption)
  EVT_TEXT(ID_Momentum, OptionsPanel::OnOption)
  EVT_SPINCTRL(ID_EpochLimit, OptionsPanel::OnOptionSpin)
  EVT_TEXT(ID_TargetError, OptionsPanel::OnOption)
  EVT_TEXT(ID_Validation, OptionsPanel::OnOption)
  EVT_SPINCTRL(ID_Patience, OptionsPanel::OnOptionSpin)
  EVT_CHECKBOX(ID_Shuffle, OptionsPanel::OnOption)
  EVT_TEXT(ID_Seed, OptionsPanel::OnOption)
wxEND_EVENT_TABLE()

OptionsPanel::OptionsPanel(wxWindow* parent, wxWindowID id) : wxPanel(parent, id) { Build(); }

template <class Make>
auto OptionsPanel::Row(wxSizer* grid, const wxString& label, Make make, const wxString& tip) {
  auto* text = new wxStaticText(this, wxID_ANY, label);
  auto* control = make();
  grid->Add(text, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(control, 1, wxEXPAND);
  control->SetToolTip(tip);
  text->SetToolTip(tip);
  TieLabelToControl(text, control);
  return control;
}

namespace {

wxFlexGridSizer* Grid() {
  auto* grid = new wxFlexGridSizer(2, 4, 6);
  grid->AddGrowableCol(1);
  return grid;
}

}  // namespace

// Creation order is Tab order: each label just before its control.
void OptionsPanel::Build() {
  auto* column = new wxBoxSizer(wxVERTICAL);
  const auto box = [&](const wxString& title, wxSizer* grid) {
    auto* sizer = new wxStaticBoxSizer(wxVERTICAL, this, title);
    sizer->Add(grid, 0, wxEXPAND | wxALL, 4);
    column->Add(sizer, 0, wxEXPAND | wxBOTTOM, 6);
    return sizer;
  };
  const auto spin = [&](int id, int low, int high) {
    return new wxSpinCtrl(this, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                          wxSP_ARROW_KEYS, low, high, low);
  };
  const auto field = [&](int id) {
    return new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxSize(110, -1));
  };
  const int mostEpochs = static_cast<int>(talvo::lab::kMaxEpochLimit);
  const int mostLayers = talvo::lab::kMaxHiddenLayers;
  const int mostWidth = talvo::lab::kMaxHiddenWidth;

  wxFlexGridSizer* network = Grid();
  wxStaticBoxSizer* networkBox = box("Network", network);
  const auto layersSpin = [&] { return spin(ID_HiddenLayers, 0, mostLayers); };
  hiddenLayers = Row(network, "&Hidden layers:", layersSpin,
      "Hidden layers between the inputs and the outputs (0: the outputs read the "
      "inputs), as talvo new --hidden-layers. A change starts afresh from new weights.");
  width = Row(network, "&Width:", [&] { return spin(ID_Width, 1, mostWidth); },
              "Neurons in each hidden layer, as talvo new --width. A change starts afresh from "
              "new weights.");
  countsText = new wxStaticText(this, wxID_ANY, wxEmptyString);
  networkBox->Add(countsText, 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);

  wxFlexGridSizer* training = Grid();
  box("Training", training);
  algorithm = Row(training, "&Algorithm:", [&] { return new wxChoice(this, ID_Algorithm); },
                  Tip("algorithm"));
  for (const talvo::AlgorithmInfo& a : talvo::TrainingAlgorithms()) algorithm->Append(a.name);
  rate = Row(training, "&Rate:", [&] { return field(ID_Rate); }, Tip("rate"));
  momentum = Row(training, "&Momentum:", [&] { return field(ID_Momentum); }, Tip("momentum"));
  epochLimit = Row(training, "Epoch &limit:", [&] { return spin(ID_EpochLimit, 0, mostEpochs); },
                   Tip("epochs", "; raise it to train on after reaching it"));
  targetError = Row(training, "Tar&get error:", [&] { return field(ID_TargetError); },
                    Tip("target-error"));

  wxFlexGridSizer* held = Grid();
  box("Validation", held);
  validation = Row(held, "&Validation share:", [&] { return field(ID_Validation); },
                   Tip("validation"));
  patience = Row(held, "&Patience:", [&] { return spin(ID_Patience, 0, mostEpochs); },
                 Tip("patience"));

  wxFlexGridSizer* order = Grid();
  wxStaticBoxSizer* orderBox = box("Order of the rows", order);
  shuffle = new wxCheckBox(this, ID_Shuffle, "&Shuffle before every epoch");
  shuffle->SetToolTip(Tip("shuffle"));
  orderBox->Insert(0, shuffle, 0, wxALL, 4);
  seed = Row(order, "S&eed:", [&] { return field(ID_Seed); },
             Tip("seed", "; a new seed starts the shuffling afresh"));
  textFields = {{&Option("rate"), rate},
                {&Option("momentum"), momentum},
                {&Option("target-error"), targetError},
                {&Option("validation"), validation},
                {&Option("seed"), seed}};

  SetSizer(column);
}

void OptionsPanel::ShowShape(const talvo::NetworkShape& shape) {
  shownShape = shape;
  hiddenLayers->SetValue(shape.hidden);
  width->SetValue(shape.hidden > 0 ? shape.width : width->GetValue());
  width->Enable(shape.hidden > 0);
  countsText->SetLabel(wxString::Format("%d %s and %d %s, as the data has", shape.inputs,
                                        shape.inputs == 1 ? "input" : "inputs", shape.outputs,
                                        shape.outputs == 1 ? "output" : "outputs"));
}

void OptionsPanel::ShowOptions(const talvo::TrainingOptions& o) {
  shownOptions = o;
  algorithm->SetSelection(AlgorithmIndex(o.algorithm));
  epochLimit->SetValue(static_cast<int>(o.maxEpochs));
  patience->SetValue(static_cast<int>(o.patience));
  shuffle->SetValue(o.shuffle);
  for (const auto& [option, f] : textFields) {
    f->ChangeValue(wxString::FromUTF8(talvo::OptionValueText(o, *option)));
    Mark(f, true);
  }
}

std::optional<talvo::TrainingOptions> OptionsPanel::ReadOptions(std::string* fault) const {
  talvo::TrainingOptions o = shownOptions;
  const int chosen = std::max(0, algorithm->GetSelection());
  o.algorithm = talvo::TrainingAlgorithms().first[chosen].algorithm;
  o.maxEpochs = epochLimit->GetValue();
  o.patience = patience->GetValue();
  o.shuffle = shuffle->GetValue();
  for (const auto& [option, f] : textFields) {
    const talvo::OptionCheck check = talvo::SetOption(o, *option, FieldText(f));
    if (check.ok()) continue;
    if (fault != nullptr) *fault = std::string(option->name) + ": " + check.message;
    return std::nullopt;
  }
  return o;
}

std::string OptionsPanel::FieldText(const wxTextCtrl* field) {
  return field->GetValue().Strip(wxString::both).ToStdString();
}

void OptionsPanel::Mark(wxTextCtrl* field, bool good) {
  field->SetBackgroundColour(good ? wxNullColour : kFaultColour);
  field->Refresh();
}

void OptionsPanel::SendOptions() {
  for (const auto& [option, f] : textFields) {
    talvo::TrainingOptions scratch = shownOptions;
    Mark(f, talvo::SetOption(scratch, *option, FieldText(f)).ok());
  }
  const std::optional<talvo::TrainingOptions> o = ReadOptions(nullptr);
  if (!o || !onOptions) return;
  if (onOptions(*o).empty()) shownOptions = *o;
}

void OptionsPanel::OnOption(wxCommandEvent&) { SendOptions(); }
void OptionsPanel::OnOptionSpin(wxSpinEvent&) { SendOptions(); }

void OptionsPanel::OnShape(wxSpinEvent&) {
  const int32_t layers = hiddenLayers->GetValue();
  const int32_t neurons = width->GetValue();
  const bool taken = onShape && onShape(layers, neurons);
  talvo::NetworkShape shape = shownShape;
  if (taken) {
    shape.hidden = layers;
    shape.width = layers > 0 ? neurons : 0;
  }
  ShowShape(shape);
}
