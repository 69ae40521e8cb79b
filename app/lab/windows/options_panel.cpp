/*
 * Builds the lab's panel of network design and training option controls and turns edits into calls
 * of its callbacks (onShape, onDesign, onOptions, onFault). ShowNetwork and ShowOptions fill the
 * controls from what the window accepted and remember it in shownNet, shownDesign and
 * shownOptions. Every read starts from those remembered values, and a refused design puts the
 * shown network back through ShowShownNetwork. Training options are read and sent at every edit,
 * with bad fields shaded. Design text is taken on Enter or when its field loses the focus, with
 * the `sending` flag stopping a send from starting inside another.
 */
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

// The index follows TrainingAlgorithms' order, which is the order Build appends the choice's
// items. An unknown algorithm gives 0.
int AlgorithmIndex(TrainingAlgorithm a) {
  int index = 0;
  for (const talvo::AlgorithmInfo& info : talvo::TrainingAlgorithms()) {
    if (info.algorithm == a) return index;
    ++index;
  }
  return 0;
}

// The lookup is dereferenced unchecked, so `name` must be one the option table holds.
const OptionInfo& Option(const char* name) { return *talvo::TrainingOptionNamed(name); }

// An option's tooltip: the table's help, then where talvo train takes it
// and its default, then `more` (the lab's own words).
wxString Tip(const char* name, const char* more = "") {
  const OptionInfo& option = Option(name);
  std::string where = std::string("talvo train --") + name;
  // Flags get no default in the tip. The result reads as the help, then "(talvo train --rate,
  // default …)", then `more`.
  if (option.kind != talvo::OptionKind::kFlag) where += ", default " + talvo::DefaultText(option);
  return wxString::FromUTF8(talvo::HelpText(option) + "\n(" + where + ")" + more);
}

// The background of a field whose text was refused.
const wxColour kFaultColour(255, 214, 214);

// The activations the model's table offers for hidden (output) layers.
std::vector<talvo::Activation> OfferedActivations(bool outputLayer) {
  // Kept in the table's order, the same order the choice's items are appended. A selection index
  // therefore maps straight back through hiddenChoices or outputChoices.
  std::vector<talvo::Activation> offered;
  for (const talvo::ActivationInfo& a : talvo::Activations()) {
    if (outputLayer ? a.offeredOutput : a.offeredHidden) offered.push_back(a.activation);
  }
  return offered;
}

// An activation choice's tooltip: what it sets, where talvo new takes it,
// and each offered activation's help from the model's table.
wxString ActivationTip(bool outputLayer) {
  std::string tip = outputLayer ? "The output layer's activation" : "Every hidden layer's activation";
  tip += std::string(", as talvo new --") + (outputLayer ? "output" : "hidden") +
         "-activation. A change starts afresh from new weights.";
  for (const talvo::ActivationInfo& a : talvo::Activations()) {
    if (outputLayer ? a.offeredOutput : a.offeredHidden) {
      tip += std::string("\n") + a.name + ": " + a.help;
    }
  }
  return wxString::FromUTF8(tip);
}

int IndexIn(const std::vector<talvo::Activation>& list, talvo::Activation a) {
  const auto at = std::find(list.begin(), list.end(), a);
  // wxNOT_FOUND leaves the choice showing no selection.
  return at == list.end() ? wxNOT_FOUND : static_cast<int>(at - list.begin());
}

// Whether every hidden layer of `net` has `a` at steepness 1.
bool HiddenLayersAre(const talvo::Network& net, talvo::Activation a) {
  const std::vector<talvo::Layer>& layers = net.Layers();
  // The last layer is the output and is skipped. With no hidden layers the answer is true. A
  // steepness other than 1 counts as a mismatch, because the choice cannot show it.
  for (std::size_t l = 0; l + 1 < layers.size(); ++l) {
    if (layers[l].activation != a || layers[l].steepness != 1.0f) return false;
  }
  return true;
}

}  // namespace

// Spin changes go to OnShape and design text goes on Enter (plus focus loss, bound below).
// Training options go on every keystroke, spin change, choice or tick.
wxBEGIN_EVENT_TABLE(OptionsPanel, wxPanel)
  EVT_SPINCTRL(ID_HiddenLayers, OptionsPanel::OnShape)
  EVT_SPINCTRL(ID_Width, OptionsPanel::OnShape)
  EVT_TEXT_ENTER(ID_HiddenWidths, OptionsPanel::OnDesignText)
  EVT_CHOICE(ID_HiddenActivation, OptionsPanel::OnActivation)
  EVT_CHOICE(ID_OutputActivation, OptionsPanel::OnActivation)
  EVT_TEXT_ENTER(ID_WeightSeed, OptionsPanel::OnDesignText)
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

// Adds the label and then the control to a two-column grid; the label is created first, which
// gives the Tab order. Returns the control as its own type, so callers keep a typed pointer.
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
  // Two columns with gaps of 4 and 6 pixels; only the control column grows.
  auto* grid = new wxFlexGridSizer(2, 4, 6);
  grid->AddGrowableCol(1);
  return grid;
}

}  // namespace

wxSpinCtrl* OptionsPanel::NewSpin(int id, int low, int high) {
  // The spin starts at its least value.
  return new wxSpinCtrl(this, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                        wxSP_ARROW_KEYS, low, high, low);
}

wxTextCtrl* OptionsPanel::NewField(int id, long style) {
  return new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxSize(110, -1), style);
}

// The network's rows of the panel, in Tab order.
void OptionsPanel::BuildNetworkRows(wxSizer* network) {
  const auto spin = [&](int id, int low, int high) { return NewSpin(id, low, high); };
  // Taken on Enter or when the focus leaves.
  const auto field = [&](int id) {
    wxTextCtrl* f = NewField(id, wxTE_PROCESS_ENTER);
    // Focus loss is bound so that a field is also taken when the user tabs away.
    f->Bind(wxEVT_KILL_FOCUS, &OptionsPanel::OnDesignFocus, this);
    return f;
  };
  const auto choice = [&](int id, const std::vector<talvo::Activation>& offered) {
    auto* c = new wxChoice(this, id);
    for (const talvo::Activation a : offered) c->Append(talvo::ActivationName(a));
    return c;
  };
  const int mostLayers = talvo::lab::kMaxHiddenLayers;
  const int mostWidth = talvo::lab::kMaxHiddenWidth;
  // Filled before the choice lambdas run, because those capture these members by reference and Row
  // calls them at once.
  hiddenChoices = OfferedActivations(false);
  outputChoices = OfferedActivations(true);

  const auto layersSpin = [&] { return spin(ID_HiddenLayers, 0, mostLayers); };
  hiddenLayers = Row(network, "&Hidden layers:", layersSpin,
      "Hidden layers between the inputs and the outputs (0: the outputs read the "
      "inputs), as talvo new --hidden-layers. A change starts afresh from new weights.");
  width = Row(network, "&Width:", [&] { return spin(ID_Width, 1, mostWidth); },
              "Neurons in each hidden layer, as talvo new --width. A change starts afresh from "
              "new weights.");
  hiddenWidths = Row(network, "La&yer widths:", [&] { return field(ID_HiddenWidths); },
      wxString::Format("Neurons in each hidden layer, first to last, as 16, 8 (talvo new "
                       "--layers without the inputs and outputs); up to %d layers of 1 to %d. "
                       "Taken on Enter; it starts afresh from new weights.",
                       mostLayers, mostWidth));
  hiddenActivation = Row(network, "Hidde&n activation:",
                         [&] { return choice(ID_HiddenActivation, hiddenChoices); },
                         ActivationTip(false));
  outputActivation = Row(network, "O&utput activation:",
                         [&] { return choice(ID_OutputActivation, outputChoices); },
                         ActivationTip(true));
  weightSeed = Row(network, "We&ight seed:", [&] { return field(ID_WeightSeed); },
      "The seed the new weights are drawn from, as talvo new --seed: the same seed, the same "
      "weights. Empty: logistic layers of one width take fresh draws at every new network or "
      "Reset, as talvo new's four-size form makes them; any other network seed 0. Taken on "
      "Enter.");
}

// Creation order is Tab order: each label just before its control.
void OptionsPanel::Build() {
  auto* column = new wxBoxSizer(wxVERTICAL);
  const auto box = [&](const wxString& title, wxSizer* grid) {
    auto* sizer = new wxStaticBoxSizer(wxVERTICAL, this, title);
    sizer->Add(grid, 0, wxEXPAND | wxALL, 4);
    column->Add(sizer, 0, wxEXPAND | wxBOTTOM, 6);
    return sizer;
  };
  const auto spin = [&](int id, int low, int high) { return NewSpin(id, low, high); };
  const auto field = [&](int id) { return NewField(id, 0); };
  // A cap on the two epoch spins (limit and patience); a wxSpinCtrl holds an int.
  const int mostEpochs = static_cast<int>(talvo::lab::kMaxEpochLimit);

  wxFlexGridSizer* network = Grid();
  wxStaticBoxSizer* networkBox = box("Network", network);
  BuildNetworkRows(network);
  layersText = new wxStaticText(this, wxID_ANY, wxEmptyString);
  networkBox->Add(layersText, 0, wxLEFT | wxRIGHT, 4);
  countsText = new wxStaticText(this, wxID_ANY, wxEmptyString);
  networkBox->Add(countsText, 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);

  wxFlexGridSizer* training = Grid();
  box("Training", training);
  algorithm = Row(training, "&Algorithm:", [&] { return new wxChoice(this, ID_Algorithm); },
                  Tip("algorithm"));
  // Appended in table order, which AlgorithmIndex and ReadOptions rely on to map selections.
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
  // Inserted above the seed grid but created before the seed row, so Tab visits the checkbox
  // first.
  orderBox->Insert(0, shuffle, 0, wxALL, 4);
  seed = Row(order, "S&eed:", [&] { return field(ID_Seed); },
             Tip("seed", "; a new seed starts the shuffling afresh"));
  // Each text field paired with its option entry. ShowOptions, ReadOptions and SendOptions walk
  // the pairs in this order, so ReadOptions reports the first bad field here.
  textFields = {{&Option("rate"), rate},
                {&Option("momentum"), momentum},
                {&Option("target-error"), targetError},
                {&Option("validation"), validation},
                {&Option("seed"), seed}};

  SetSizer(column);
}

void OptionsPanel::ShowNetwork(const talvo::Network& net,
                               const talvo::lab::NetworkDesign& design) {
  if (!shownNet) shownNet = std::make_unique<talvo::Network>(net);
  else *shownNet = net;
  shownDesign = design;
  const std::vector<int32_t>& widths = design.hiddenWidths;
  hiddenLayers->SetValue(static_cast<int>(widths.size()));
  // With no hidden layers the width spin keeps its last value and is greyed. For [16, 8] it shows
  // 16.
  width->SetValue(widths.empty() ? width->GetValue() : widths.front());
  width->Enable(!widths.empty());
  hiddenWidths->ChangeValue(wxString::FromUTF8(talvo::lab::HiddenWidthsText(widths)));
  // ChangeValue sends no text event, so filling the fields does not send the design back.
  Mark(hiddenWidths, true);
  const bool sameHidden = HiddenLayersAre(net, design.hidden);
  // No selection when the hidden layers differ or have another steepness, as a network read from a
  // file may.
  hiddenActivation->SetSelection(sameHidden ? IndexIn(hiddenChoices, design.hidden) : wxNOT_FOUND);
  hiddenActivation->Enable(!widths.empty());
  // An output steepness other than 1 likewise leaves the output choice blank.
  const bool plainOutput = net.Layers().back().steepness == 1.0f;
  outputActivation->SetSelection(plainOutput ? IndexIn(outputChoices, design.output)
                                             : wxNOT_FOUND);
  weightSeed->ChangeValue(wxString::FromUTF8(talvo::lab::SeedText(design.seed)));
  // What an empty seed draws, greyed in the empty field.
  weightSeed->SetHint(talvo::lab::FeedForwardForm(net.Layers()) ? "fresh draws" : "0");
  Mark(weightSeed, true);
  layersText->SetLabel(wxString::FromUTF8(talvo::lab::LayersText(net)));
  const int32_t inputs = net.InputCount();
  const int32_t outputs = net.OutputCount();
  // For example "1 input and 2 outputs, as the data has".
  countsText->SetLabel(wxString::Format("%d %s and %d %s, as the data has", inputs,
                                        inputs == 1 ? "input" : "inputs", outputs,
                                        outputs == 1 ? "output" : "outputs"));
}

void OptionsPanel::ShowShownNetwork() {
  // Does nothing before the first ShowNetwork.
  if (shownNet) ShowNetwork(*shownNet, shownDesign);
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
  // Starts from the last accepted options, so any field this panel does not show keeps its value.
  // A choice with no selection (−1) counts as the first algorithm.
  talvo::TrainingOptions o = shownOptions;
  const int chosen = std::max(0, algorithm->GetSelection());
  o.algorithm = talvo::TrainingAlgorithms().first[chosen].algorithm;
  o.maxEpochs = epochLimit->GetValue();
  o.patience = patience->GetValue();
  o.shuffle = shuffle->GetValue();
  for (const auto& [option, f] : textFields) {
    // Stops at the first text that fails, reporting it as "rate: …" when `fault` is given.
    const talvo::OptionCheck check = talvo::SetOption(o, *option, FieldText(f));
    if (check.ok()) continue;
    if (fault != nullptr) *fault = std::string(option->name) + ": " + check.message;
    return std::nullopt;
  }
  return o;
}

std::string OptionsPanel::FieldText(const wxTextCtrl* field) {
  // Surrounding spaces are trimmed before parsing.
  return field->GetValue().Strip(wxString::both).ToStdString();
}

void OptionsPanel::Mark(wxTextCtrl* field, bool good) {
  // wxNullColour returns the field to its default background.
  field->SetBackgroundColour(good ? wxNullColour : kFaultColour);
  field->Refresh();
}

void OptionsPanel::SendOptions() {
  for (const auto& [option, f] : textFields) {
    // Each field is checked alone against a copy of the accepted options, so every bad field is
    // shaded and not only the first.
    talvo::TrainingOptions scratch = shownOptions;
    Mark(f, talvo::SetOption(scratch, *option, FieldText(f)).ok());
  }
  const std::optional<talvo::TrainingOptions> o = ReadOptions(nullptr);
  // Nothing is sent while any field is bad.
  if (!o || !onOptions) return;
  // An empty answer means accepted. Otherwise shownOptions stays as it was, so the next read again
  // starts from the last accepted options.
  if (onOptions(*o).empty()) shownOptions = *o;
}

void OptionsPanel::OnOption(wxCommandEvent&) { SendOptions(); }
void OptionsPanel::OnOptionSpin(wxSpinEvent&) { SendOptions(); }

// A network taken is shown by the window; one refused goes back.
void OptionsPanel::OnShape(wxSpinEvent&) {
  const int32_t layers = hiddenLayers->GetValue();
  const int32_t neurons = width->GetValue();
  // Without a callback, or when it answers false, the controls go back to the network shown.
  if (!(onShape && onShape(layers, neurons))) ShowShownNetwork();
}

std::optional<talvo::lab::NetworkDesign> OptionsPanel::ReadDesign() {
  // Widths are parsed before the seed, and the first failure shades its field, reports it with a
  // prefix ("layer widths: …") and returns, so the seed is not checked while the widths are bad.
  talvo::lab::NetworkDesign design = shownDesign;
  for (wxTextCtrl* f : {hiddenWidths, weightSeed}) {
    try {
      const std::string text = std::string(f->GetValue().utf8_str());
      if (f == hiddenWidths) design.hiddenWidths = talvo::lab::ParseHiddenWidths(text);
      else design.seed = talvo::lab::ParseSeed(text);
      Mark(f, true);
    } catch (const std::invalid_argument& e) {
      Mark(f, false);
      if (onFault) onFault(std::string(f == hiddenWidths ? "layer widths: " : "weight seed: ") +
                           e.what());
      return std::nullopt;
    }
  }
  const int hidden = hiddenActivation->GetSelection();
  // A blank choice keeps the shown design's activation.
  if (hidden != wxNOT_FOUND) design.hidden = hiddenChoices[static_cast<std::size_t>(hidden)];
  const int output = outputActivation->GetSelection();
  if (output != wxNOT_FOUND) design.output = outputChoices[static_cast<std::size_t>(output)];
  return design;
}

void OptionsPanel::SendDesign(bool chosen) {
  // A message box the window shows takes the focus from the field, whose
  // leaving would send the same design again from within the box's loop.
  if (sending) return;
  // The flag is cleared only when SendReadDesign returns normally.
  sending = true;
  SendReadDesign(chosen);
  sending = false;
}

void OptionsPanel::SendReadDesign(bool chosen) {
  const std::optional<talvo::lab::NetworkDesign> design = ReadDesign();
  if (!design) return;
  const talvo::lab::NetworkDesign& d = *design;
  const talvo::lab::NetworkDesign& was = shownDesign;
  // Every field of the design takes part in the comparison.
  const bool same = d.hiddenWidths == was.hiddenWidths && d.hidden == was.hidden &&
                    d.output == was.output && d.seed == was.seed;
  // Unchanged text sent by Enter or by leaving a field does nothing. A choice made (`chosen`) is
  // sent even when it matches.
  if (same && !chosen) return;
  if (!(onDesign && onDesign(d))) ShowShownNetwork();
}

void OptionsPanel::OnDesignText(wxCommandEvent&) { SendDesign(false); }
// A choice made applies even when it names the activation the design
// already has: a network read from a file may have others in some layers.
void OptionsPanel::OnActivation(wxCommandEvent&) { SendDesign(true); }

void OptionsPanel::OnDesignFocus(wxFocusEvent& event) {
  // Skip lets the toolkit's own focus handling go on.
  event.Skip();
  // Leaving a field whose text reads as the design shown changes nothing.
  CallAfter([this] { SendDesign(false); });
}
