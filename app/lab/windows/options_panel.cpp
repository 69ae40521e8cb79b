#include "app/lab/windows/options_panel.h"

#include <charconv>
#include <cmath>
#include <system_error>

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

namespace {

using talvo::TrainingAlgorithm;

// The algorithms in the order of the choice's items.
constexpr TrainingAlgorithm kAlgorithms[] = {TrainingAlgorithm::kIncremental,
                                             TrainingAlgorithm::kBatch, TrainingAlgorithm::kRprop};

int AlgorithmIndex(TrainingAlgorithm a) {
  for (int i = 0; i < 3; ++i) {
    if (kAlgorithms[i] == a) return i;
  }
  return 2;
}

// The shortest decimal that reads back to the same value, in any locale.
template <class T>
wxString Shortest(T value) {
  char text[64];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
  return wxString::FromAscii(text, static_cast<size_t>(end.ptr - text));
}

// The whole of `field` as a number of type T, in any locale; empty when
// it is not one.
template <class T>
std::optional<T> Parse(const wxTextCtrl* field) {
  const std::string text = field->GetValue().Strip(wxString::both).ToStdString();
  T value{};
  const char* end = text.data() + text.size();
  const std::from_chars_result read = std::from_chars(text.data(), end, value);
  if (text.empty() || read.ec != std::errc() || read.ptr != end) return std::nullopt;
  return value;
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
                  "incremental: weights change after every row (rate, momentum);\n"
                  "batch: after every epoch, by the summed slopes (rate);\n"
                  "rprop: iRPROP-, after every epoch, by steps of their own.\n"
                  "talvo train --algorithm, default rprop");
  algorithm->Append("incremental");
  algorithm->Append("batch");
  algorithm->Append("rprop");
  rate = Row(training, "&Rate:", [&] { return field(ID_Rate); },
             "Learning rate of incremental and batch training (talvo train --rate, default 0.7)");
  momentum = Row(training, "&Momentum:", [&] { return field(ID_Momentum); },
                 "Momentum of incremental training (talvo train --momentum, default 0)");
  epochLimit = Row(training, "Epoch &limit:", [&] { return spin(ID_EpochLimit, 0, mostEpochs); },
      "The most epochs to run (talvo train --epochs, default 1000); raise it to "
      "train on after reaching it");
  targetError = Row(training, "Tar&get error:", [&] { return field(ID_TargetError); },
                    "Stop after an epoch whose mean squared error over the training rows is at "
                    "most this (talvo train --target-error, default 0)");

  wxFlexGridSizer* held = Grid();
  box("Validation", held);
  validation = Row(held, "&Validation share:", [&] { return field(ID_Validation); },
                   "The share of the rows, taken from the end, held out to measure the "
                   "validation error after every epoch, at least 0 and below 1 (talvo train "
                   "--validation, default 0)");
  patience = Row(held, "&Patience:", [&] { return spin(ID_Patience, 0, mostEpochs); },
      "With validation rows: stop after this many epochs without a better validation "
      "error, keeping the best epoch's weights; 0 never stops early (talvo train "
      "--patience, default 10)");

  wxFlexGridSizer* order = Grid();
  wxStaticBoxSizer* orderBox = box("Order of the rows", order);
  shuffle = new wxCheckBox(this, ID_Shuffle, "&Shuffle before every epoch");
  shuffle->SetToolTip("Shuffle the training rows before every epoch (talvo train --shuffle)");
  orderBox->Insert(0, shuffle, 0, wxALL, 4);
  seed = Row(order, "S&eed:", [&] { return field(ID_Seed); },
             "Seed of the shuffling (talvo train --seed, default 0); a new seed starts the "
             "shuffling afresh");

  SetSizer(column);
}

void OptionsPanel::ShowShape(const talvo::lab::NetShape& shape) {
  shownShape = shape;
  hiddenLayers->SetValue(shape.hiddenLayers);
  width->SetValue(shape.hiddenLayers > 0 ? shape.width : width->GetValue());
  width->Enable(shape.hiddenLayers > 0);
  countsText->SetLabel(wxString::Format("%d %s and %d %s, as the data has", shape.inputs,
                                        shape.inputs == 1 ? "input" : "inputs", shape.outputs,
                                        shape.outputs == 1 ? "output" : "outputs"));
}

void OptionsPanel::ShowOptions(const talvo::TrainingOptions& o) {
  shownOptions = o;
  algorithm->SetSelection(AlgorithmIndex(o.algorithm));
  rate->ChangeValue(Shortest(o.rate));
  momentum->ChangeValue(Shortest(o.momentum));
  epochLimit->SetValue(static_cast<int>(o.maxEpochs));
  targetError->ChangeValue(Shortest(o.targetError));
  validation->ChangeValue(Shortest(o.validationFraction));
  patience->SetValue(static_cast<int>(o.patience));
  shuffle->SetValue(o.shuffle);
  seed->ChangeValue(wxString::Format("%llu", static_cast<unsigned long long>(o.seed)));
  for (wxTextCtrl* f : {rate, momentum, targetError, validation, seed}) Mark(f, true);
}

std::optional<talvo::TrainingOptions> OptionsPanel::ReadOptions(std::string* fault) const {
  talvo::TrainingOptions o = shownOptions;
  o.algorithm = kAlgorithms[std::max(0, algorithm->GetSelection())];
  const std::optional<float> r = Parse<float>(rate);
  const std::optional<float> m = Parse<float>(momentum);
  const std::optional<double> t = Parse<double>(targetError);
  const std::optional<double> v = Parse<double>(validation);
  const std::optional<unsigned long long> s = Parse<unsigned long long>(seed);
  const auto failed = [&](const char* what) {
    if (fault != nullptr) *fault = what;
    return std::nullopt;
  };
  if (!r || !std::isfinite(*r)) return failed("the rate must be a number");
  if (!m || !std::isfinite(*m)) return failed("the momentum must be a number");
  if (!t || !(*t >= 0.0)) return failed("the target error must be a number, at least 0");
  if (!v || !(*v >= 0.0 && *v < 1.0))
    return failed("the validation share must be at least 0 and below 1");
  if (!s) return failed("the seed must be a whole number, at least 0");
  o.rate = *r;
  o.momentum = *m;
  o.maxEpochs = epochLimit->GetValue();
  o.targetError = *t;
  o.validationFraction = *v;
  o.patience = patience->GetValue();
  o.shuffle = shuffle->GetValue();
  o.seed = *s;
  return o;
}

void OptionsPanel::Mark(wxTextCtrl* field, bool good) {
  field->SetBackgroundColour(good ? wxNullColour : kFaultColour);
  field->Refresh();
}

void OptionsPanel::SendOptions() {
  Mark(rate, Parse<float>(rate).has_value());
  Mark(momentum, Parse<float>(momentum).has_value());
  Mark(targetError, Parse<double>(targetError).value_or(-1.0) >= 0.0);
  const double share = Parse<double>(validation).value_or(-1.0);
  Mark(validation, share >= 0.0 && share < 1.0);
  Mark(seed, Parse<unsigned long long>(seed).has_value());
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
  talvo::lab::NetShape shape = shownShape;
  if (taken) {
    shape.hiddenLayers = layers;
    shape.width = layers > 0 ? neurons : 0;
  }
  ShowShape(shape);
}
