/*
 * Builds the lab's main window and keeps it in step with a LabDocument whose training runs on a
 * worker. Menus and views are built once. NewHistory resets every view whenever the document's
 * network or data changes. A one-shot timer, re-armed by OnTimer, calls LookAtTraining to copy new
 * epoch reports into `reports`, move the slider, show the followed epoch and update the status bar
 * and Start/Pause label. ShowEpoch loads one epoch's weights into `shown`, the single network
 * every view draws. Any action that would discard unsaved training asks first through
 * MayDiscardTraining, and document failures arrive as exceptions shown in a dialog.
 */
#include "app/lab/windows/lab_frame.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>

#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include "app/lab/windows/boundary_view.h"
#include "app/lab/windows/error_plot.h"
#include "app/lab/windows/lab_ids.h"
#include "app/lab/windows/label_mnemonics.h"
#include "app/lab/core/layer_outputs.h"
#include "app/lab/windows/network_canvas.h"
#include "app/lab/windows/options_panel.h"
#include "app/lab/windows/rows_table.h"
#include "talvo/files.h"

using talvo::lab::BuiltinChoice;
using talvo::lab::BuiltinSet;
using talvo::lab::WorkerStatus;

namespace {

// How often the window looks at the training when a look is quick: the
// views update 40 times a second.
constexpr int kTimerMilliseconds = 25;

// On opening, one *.net filter covers both formats; only saving needs to tell them apart.
const wxString kNetworkFiles = "Talvo and FANN networks (*.net)|*.net|All files (*)|*";
// The filter chosen says the format: ours, FANN's, ours again for "All".
const wxString kSavedNetworkFiles =
    "Talvo networks (*.net)|*.net|FANN networks (*.net)|*.net|All files (*)|*";
// Index of the FANN entry in kSavedNetworkFiles: 0 is Talvo, 1 FANN, 2 all files.
constexpr int kFannFilter = 1;
// FANN's examples name their data *.data, *.train and *.test.
const wxString kDataFiles =
    "Data files (*.data;*.csv;*.train;*.test)|*.data;*.csv;*.train;*.test|All files (*)|*";

// The "&Data" menu's radio items and what they stand for.
struct NoiseItem {
  int id;
  const char* label;
  double noise;
};
// The ids must stay within ID_NoiseNone .. ID_NoiseHigh, the range the event table routes to
// OnNoise. CheckMenuChoice matches the noise values exactly against the document's choice.
constexpr NoiseItem kNoiseItems[] = {{ID_NoiseNone, "&None", 0.0},
                                     {ID_NoiseLow, "&Low (0.05)", 0.05},
                                     {ID_NoiseMedium, "&Medium (0.1)", 0.1},
                                     {ID_NoiseHigh, "&High (0.2)", 0.2}};
struct RowsItem {
  int id;
  const char* label;
  std::size_t rows;
};
// The ids form the ID_Rows4 .. ID_Rows4096 range that OnRows handles; the counts are matched
// exactly by CheckMenuChoice.
constexpr RowsItem kRowsItems[] = {{ID_Rows4, "&4", 4},       {ID_Rows16, "&16", 16},
                                   {ID_Rows64, "&64", 64},    {ID_Rows256, "&256", 256},
                                   {ID_Rows1024, "1&024", 1024}, {ID_Rows4096, "40&96", 4096}};
struct SetItem {
  int id;
  const char* label;
  BuiltinSet set;
};
// The ids form the ID_DataXor .. ID_DataSpiral range routed to OnBuiltinSet.
constexpr SetItem kSetItems[] = {{ID_DataXor, "&XOR", BuiltinSet::kXor},
                                 {ID_DataCircles, "&Circles", BuiltinSet::kCircles},
                                 {ID_DataTwoMoons, "Two &Moons", BuiltinSet::kTwoMoons},
                                 {ID_DataSpiral, "&Spiral", BuiltinSet::kSpiral}};

// Both labels carry F5, so the one key toggles whichever label is showing.
const wxString kStartLabel = "&Start\tF5";
const wxString kPauseLabel = "&Pause\tF5";

// Converts to the file-name encoding for the document's std::string paths.
std::string PathOf(const wxString& path) { return std::string(path.fn_str()); }

wxString ErrorText(double error) {
  // A NaN error shows as a dash rather than as "nan".
  return std::isnan(error) ? wxString::FromUTF8("—") : wxString::Format("%.6g", error);
}

}  // namespace

wxBEGIN_EVENT_TABLE(LabFrame, wxFrame)
  EVT_MENU(ID_OpenNetwork, LabFrame::OnOpenNetwork)
  EVT_MENU(ID_OpenData, LabFrame::OnOpenData)
  EVT_MENU(ID_SaveNetwork, LabFrame::OnSave)
  EVT_MENU(ID_SaveNetworkAs, LabFrame::OnSaveAs)
  EVT_MENU(ID_Quit, LabFrame::OnQuit)
  EVT_MENU_RANGE(ID_DataXor, ID_DataSpiral, LabFrame::OnBuiltinSet)
  EVT_MENU_RANGE(ID_NoiseNone, ID_NoiseHigh, LabFrame::OnNoise)
  EVT_MENU_RANGE(ID_Rows4, ID_Rows4096, LabFrame::OnRows)
  EVT_MENU(ID_StartPause, LabFrame::OnStartPause)
  EVT_MENU(ID_Step, LabFrame::OnStep)
  EVT_MENU(ID_Reset, LabFrame::OnReset)
  EVT_TIMER(ID_Timer, LabFrame::OnTimer)
  EVT_SLIDER(ID_EpochSlider, LabFrame::OnSlider)
  EVT_SPINCTRL(ID_ActivationRow, LabFrame::OnActivationRow)
wxEND_EVENT_TABLE()

LabFrame::LabFrame()
    : wxFrame(nullptr, wxID_ANY, "Talvo Lab", wxPoint(0, 0), wxSize(1120, 780),
              wxDEFAULT_FRAME_STYLE),
      document(std::make_unique<talvo::lab::LabDocument>()),
      timer(this, ID_Timer) {
  // The menus and views must exist before NewHistory, which checks menu items and fills the views.
  BuildMenus();
  BuildViews();
  // Five fields: epoch, training error, validation error, rows per second, and the state and
  // messages; the last field takes the remaining width.
  CreateStatusBar(5);
  const int widths[] = {110, 210, 220, 150, -1};
  SetStatusWidths(5, widths);
  // Fills every view from the document's starting network and data.
  NewHistory();
  // No smaller than the views' least sizes: below them GTK's controls
  // would be given less room than they can draw in.
  SetMinSize(ClientToWindowSize(boundary->GetParent()->GetBestSize()));
  // The first look; each later one is armed by OnTimer.
  timer.StartOnce(kTimerMilliseconds);
}

// The worker ends (after the epoch in hand) before the views go.
LabFrame::~LabFrame() {
  // Stopped first so no look runs against a destroyed document.
  timer.Stop();
  // Ending the document while the views still exist, as the comment above says.
  document.reset();
}

// The labels hold U+2026 (…), so they are read as UTF-8 whatever the C
// locale, which a narrow literal's conversion would follow.
void LabFrame::BuildMenus() {
  auto* file = new wxMenu;
  file->Append(ID_OpenNetwork, wxString::FromUTF8("&Open Network…\tCtrl+O"));
  file->Append(ID_OpenData, wxString::FromUTF8("Open &Data…\tCtrl+D"));
  file->Append(ID_SaveNetwork, "&Save Network\tCtrl+S");
  file->Append(ID_SaveNetworkAs, wxString::FromUTF8("Save Network &As…"));
  file->AppendSeparator();
  file->Append(ID_Quit, "&Quit\tCtrl+Q");

  auto* data = new wxMenu;
  for (const SetItem& item : kSetItems) data->Append(item.id, item.label);
  data->AppendSeparator();
  auto* noise = new wxMenu;
  for (const NoiseItem& item : kNoiseItems) noise->AppendRadioItem(item.id, item.label);
  data->AppendSubMenu(noise, "&Noise");
  auto* rows = new wxMenu;
  for (const RowsItem& item : kRowsItems) rows->AppendRadioItem(item.id, item.label);
  data->AppendSubMenu(rows, "&Rows");

  auto* train = new wxMenu;
  train->Append(ID_StartPause, kStartLabel);
  train->Append(ID_Step, "S&tep\tF10");
  train->Append(ID_Reset, "&Reset\tCtrl+R");

  auto* bar = new wxMenuBar;
  bar->Append(file, "&File");
  bar->Append(data, "&Data");
  bar->Append(train, "&Train");
  SetMenuBar(bar);
}

// Creation order is Tab order: the options, the data's view, the 3-D view
// and its row, the plot, the slider.
void LabFrame::BuildViews() {
  auto* root = new wxPanel(this);
  options = new OptionsPanel(root, wxID_ANY);
  boundary = new BoundaryView(root, ID_BoundaryView);
  rowsTable = new RowsTable(root, ID_RowsTable);
  canvas = new NetworkCanvas(root, ID_NetworkCanvas);
  auto* rowLabel = new wxStaticText(root, wxID_ANY, "R&ow:");
  // The range 0 .. 0 holds until NewHistory sets it to the data's rows.
  activationRow = new wxSpinCtrl(root, ID_ActivationRow, wxEmptyString, wxDefaultPosition,
                                 wxDefaultSize, wxSP_ARROW_KEYS, 0, 0, 0);
  activationRow->SetToolTip("The row of the data whose activations shade the neurons");
  rowLabel->SetToolTip(activationRow->GetToolTipText());
  TieLabelToControl(rowLabel, activationRow);
  plot = new ErrorPlot(root, ID_ErrorPlot);
  auto* sliderLabel = new wxStaticText(root, wxID_ANY, "Epo&ch:");
  // Disabled with range 0 .. 1 until epochs arrive; NewHistory puts it back to this state.
  slider = new wxSlider(root, ID_EpochSlider, 0, 0, 1);
  slider->SetToolTip("The epoch the views show: at the right end they follow the training");
  sliderLabel->SetToolTip(slider->GetToolTipText());
  TieLabelToControl(sliderLabel, slider);
  // Of a fixed size: a label that sized itself to its text would lay the
  // window out again at every epoch.
  epochText = new wxStaticText(root, ID_EpochText, wxEmptyString, wxDefaultPosition,
                               wxSize(180, -1), wxST_NO_AUTORESIZE);

  auto* top = new wxBoxSizer(wxHORIZONTAL);
  // The boundary view and the rows table fill the same place; NewHistory shows exactly one of
  // them.
  top->Add(boundary, 1, wxEXPAND);
  top->Add(rowsTable, 1, wxEXPAND);
  auto* network = new wxBoxSizer(wxVERTICAL);
  network->Add(canvas, 1, wxEXPAND);
  auto* rowLine = new wxBoxSizer(wxHORIZONTAL);
  rowLine->Add(rowLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  rowLine->Add(activationRow, 0);
  network->Add(rowLine, 0, wxTOP, 4);
  top->Add(network, 1, wxEXPAND | wxLEFT, 8);

  auto* sliderLine = new wxBoxSizer(wxHORIZONTAL);
  sliderLine->Add(sliderLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  sliderLine->Add(slider, 1, wxEXPAND);
  sliderLine->Add(epochText, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);

  auto* right = new wxBoxSizer(wxVERTICAL);
  // The upper views get three shares of the height to the plot's two.
  right->Add(top, 3, wxEXPAND);
  right->Add(plot, 2, wxEXPAND | wxTOP, 8);
  right->Add(sliderLine, 0, wxEXPAND | wxTOP, 6);

  auto* main = new wxBoxSizer(wxHORIZONTAL);
  main->Add(options, 0, wxEXPAND | wxALL, 8);
  main->Add(right, 1, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, 8);
  root->SetSizer(main);

  // Shape and design changes go through ChangeNetwork, so the user may refuse them; the returned
  // bool tells the panel whether the change took effect.
  options->onShape = [this](int32_t hiddenLayers, int32_t width) {
    return ChangeNetwork([&] { document->Reshape(hiddenLayers, width); });
  };
  options->onDesign = [this](const talvo::lab::NetworkDesign& design) {
    return ChangeNetwork([&] { document->Redesign(design); });
  };
  // Panel faults go to the status bar's message field.
  options->onFault = [this](const std::string& fault) {
    SetStatusText(wxString::FromUTF8(fault), 4);
  };
  // An empty string means the options were accepted; otherwise the reason goes both to the status
  // bar and back to the panel.
  options->onOptions = [this](const talvo::TrainingOptions& o) -> std::string {
    try {
      document->SetOptions(o);
    } catch (const std::invalid_argument& e) {
      SetStatusText(e.what(), 4);
      return e.what();
    }
    return {};
  };
}

template <class Change>
bool LabFrame::ChangeNetwork(Change change) {
  // The change runs only once the user agrees to drop unsaved training.
  if (!MayDiscardTraining()) return false;
  try {
    change();
  } catch (const std::invalid_argument& e) {
    // On a rejected change, NewHistory is not called, so the views keep what they showed.
    Complain(wxString::FromUTF8(e.what()));
    return false;
  }
  NewHistory();
  return true;
}

bool LabFrame::MayDiscardTraining() {
  if (!document->HasUnsavedTraining()) return true;
  // The prompt names the last epoch reached, which is what would be lost.
  wxMessageDialog ask(this,
                      wxString::Format("The training up to epoch %lld is not saved. Discard it?",
                                       static_cast<long long>(document->History().LastEpoch())),
                      "Talvo Lab", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
  // wxNO_DEFAULT makes Enter answer No, so discarding takes a deliberate Yes.
  return ask.ShowModal() == wxID_YES;
}

void LabFrame::Complain(const wxString& message) {
  wxMessageDialog box(this, message, "Talvo Lab", wxOK | wxICON_ERROR);
  box.ShowModal();
}

void LabFrame::NewHistory() {
  const talvo::lab::LabDocument& d = *document;
  const talvo::DataSet& data = d.Data();
  // A copy of epoch 0's network. ShowEpoch overwrites its weights in place, so every view shares
  // this one object.
  shown = std::make_unique<talvo::Network>(d.NetworkAt(0));
  reports.clear();
  shownEpoch = 0;
  followLast = true;
  stopReported = false;
  // Each input's range over all rows, used by ShowActivations to scale the inputs. Row 0 is read
  // unconditionally, so the data must have at least one row.
  inputLow.assign(static_cast<std::size_t>(data.inputCount), 0.0f);
  inputHigh.assign(static_cast<std::size_t>(data.inputCount), 0.0f);
  for (std::size_t i = 0; i < inputLow.size(); ++i) {
    inputLow[i] = inputHigh[i] = data.InputsOf(0)[i];
    for (std::size_t r = 1; r < data.rowCount; ++r) {
      inputLow[i] = std::min(inputLow[i], data.InputsOf(r)[i]);
      inputHigh[i] = std::max(inputHigh[i], data.InputsOf(r)[i]);
    }
  }

  options->ShowNetwork(*shown, d.Design());
  options->ShowOptions(d.Options());
  // Data of two inputs gets the plane view; any other input count gets the rows table.
  const bool plane = data.inputCount == 2;
  boundary->Show(plane);
  rowsTable->Show(!plane);
  if (plane) boundary->SetData(d.SharedData());
  else rowsTable->SetData(d.SharedData());
  // The spinner is limited to the row indices, and the present value is clamped so a row chosen on
  // larger data stays in range.
  activationRow->SetRange(0, static_cast<int>(data.rowCount) - 1);
  activationRow->SetValue(std::min(activationRow->GetValue(), static_cast<int>(data.rowCount) - 1));
  slider->SetRange(0, 1);
  slider->SetValue(0);
  slider->Enable(false);
  CheckMenuChoice();
  ShowEpoch(0);
  ShowStatus(d.Status());
  // Showing and hiding views changes the sizer, so the panel lays out again.
  if (wxWindow* root = boundary->GetParent()) root->Layout();
}

void LabFrame::TakeInEpochs() {
  // reports holds epochs 1 .. had, so only had + 1 .. last are copied: with 40 held and 43
  // reached, epochs 41, 42 and 43 come across.
  const int64_t last = document->History().LastEpoch();
  const auto had = static_cast<int64_t>(reports.size());
  if (last == had) return;
  document->History().CopyReports(had + 1, last, reports);
  // The top is kept at least 1 so the range is never empty, even at epoch 0.
  slider->SetRange(0, static_cast<int>(std::max<int64_t>(last, 1)));
  slider->Enable(last > 0);
  // At the right end, the views follow the newest epoch; otherwise only the text changes, so the
  // epoch the user chose stays shown.
  if (followLast) {
    slider->SetValue(static_cast<int>(last));
    ShowEpoch(last);
  } else {
    epochText->SetLabel(wxString::Format("epoch %lld of %lld", static_cast<long long>(shownEpoch),
                                         static_cast<long long>(last)));
  }
}

void LabFrame::ShowEpoch(int64_t epoch) {
  shownEpoch = epoch;
  // Loads that epoch's weights into the existing network, which keeps its shape.
  document->WeightsInto(epoch, *shown);
  // Only the visible data view is evaluated, sparing the hidden one.
  if (boundary->IsShown()) boundary->ShowNetwork(*shown);
  else rowsTable->ShowNetwork(*shown);
  ShowActivations();
  // The plot keeps the address of the member vector, which lives as long as the frame.
  plot->ShowErrors(&reports, epoch);
  epochText->SetLabel(wxString::Format("epoch %lld of %lld", static_cast<long long>(epoch),
                                       static_cast<long long>(reports.size())));
}

void LabFrame::ShowActivations() {
  const talvo::DataSet& data = document->Data();
  // A negative value is treated as row 0; a row past the data shows nothing new.
  const auto row = static_cast<std::size_t>(std::max(0, activationRow->GetValue()));
  if (row >= data.rowCount) return;
  const float* inputs = data.InputsOf(row);
  std::vector<std::vector<float>> columns;
  columns.emplace_back();
  // The first column is the inputs scaled to 0 .. 1 by their range: for a range of -2 .. 2, input
  // 1 becomes 0.75. A constant input shows as 0.5.
  for (std::size_t i = 0; i < inputLow.size(); ++i) {
    const float span = inputHigh[i] - inputLow[i];
    columns.back().push_back(span > 0.0f ? (inputs[i] - inputLow[i]) / span : 0.5f);
  }
  std::vector<std::vector<float>> layers = talvo::lab::LayerOutputs(*shown, inputs);
  for (std::size_t l = 0; l < layers.size(); ++l) {
    // Layers that reach -1 are shaded from there; the others from 0 (to
    // 1, beyond which the unbounded ones shade as 1).
    if (talvo::lab::ReachesMinusOne(shown->Layers()[l].activation)) {
      // Maps -1 .. 1 onto 0 .. 1: a tanh output of -0.5 becomes 0.25.
      for (float& y : layers[l]) y = (y + 1.0f) / 2.0f;
    }
    columns.push_back(std::move(layers[l]));
  }
  canvas->ShowNetwork(*shown, std::move(columns));
}

namespace {

// Sets a field of the status bar only when its text changes, sparing the
// toolkit a relayout at every look of the timer.
void SetField(wxStatusBar* bar, const wxString& text, int field) {
  if (bar->GetStatusText(field) != text) bar->SetStatusText(text, field);
}

}  // namespace

void LabFrame::ShowStatus(const WorkerStatus& status) {
  const talvo::lab::LabDocument& d = *document;
  // reports[e - 1] is epoch e's report, so epoch 0 has no entry there and comes from the history.
  const talvo::EpochReport report =
      shownEpoch > 0 ? reports[static_cast<std::size_t>(shownEpoch - 1)] : d.History().ReportAt(0);
  wxStatusBar* bar = GetStatusBar();
  SetField(bar, wxString::Format("epoch %lld", static_cast<long long>(shownEpoch)), 0);
  SetField(bar, "training error " + ErrorText(report.trainingError), 1);
  SetField(bar, "validation error " + ErrorText(report.validationError), 2);
  SetField(bar,
           status.rowsPerSecond > 0.0 ? wxString::Format("%.0f rows/s", status.rowsPerSecond)
                                      : wxString::FromUTF8("— rows/s"),
           3);
  // A refusal replaces "training" or "paused"; once paused with a stop reason, the stop text
  // replaces both.
  wxString state = d.Running() ? "training" : "paused";
  if (!status.refusal.empty()) state = status.refusal;
  if (!d.Running() && status.stop) {
    state = wxString::Format("%s after %lld epochs", talvo::StopReasonText(*status.stop),
                             static_cast<long long>(status.epochs));
    if (status.nonFinite) state += ": " + talvo::NonFiniteOriginText(*status.nonFinite);
  }
  // Said for as long as the data is the document's; an ellipsized field
  // shows all of it as its tooltip.
  if (!d.DataWarning().empty()) state += "; " + wxString::FromUTF8(d.DataWarning());
  SetField(bar, state, 4);
}

// Each look arms the next, kTimerMilliseconds after it began; a look that
// took longer than that waits as long as it took. A repeating timer whose
// work outlasts its interval is due again the moment it returns, and GLib
// runs due timers before repaints, input and idle time: on a slow machine
// (or under a sanitizer) the window would freeze. So a slow window spends
// at least half of its time with the user.
void LabFrame::OnTimer(wxTimerEvent&) {
  using std::chrono::steady_clock;
  const steady_clock::time_point began = steady_clock::now();
  LookAtTraining();
  const auto took = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - began).count());
  // Waits the rest of the period or as long as the look took: a 10 ms look waits 15 ms, a 40 ms
  // look waits 40 ms.
  timer.StartOnce(took < kTimerMilliseconds ? kTimerMilliseconds - took : took);
}

void LabFrame::LookAtTraining() {
  TakeInEpochs();
  const WorkerStatus status = document->Status();
  ShowStatus(status);
  const bool running = document->Running();
  // The label changes only when the running state flips, which can happen without the menu, such
  // as when the worker stops by itself.
  if (running != menuShowsRunning) {
    menuShowsRunning = running;
    GetMenuBar()->SetLabel(ID_StartPause, running ? kPauseLabel : kStartLabel);
  }
  // stopReported limits the dialog to once per history; NewHistory clears it.
  if (status.stop == talvo::StopReason::kNonFinite && status.nonFinite && !stopReported) {
    stopReported = true;
    const wxString text = wxString::Format(
        "Training %s.\n%s.\nThe network holds the weights of epoch %lld, the last finite one.",
        talvo::StopReasonText(talvo::StopReason::kNonFinite),
        talvo::NonFiniteOriginText(*status.nonFinite), static_cast<long long>(status.epochs));
    // Shown from the event loop rather than inside the timer handler, so OnTimer re-arms the timer
    // before the modal dialog runs.
    CallAfter([this, text] { Complain(text); });
  }
}

void LabFrame::OnSlider(wxCommandEvent&) {
  const int64_t epoch = slider->GetValue();
  // Dragging to the right end resumes following; any other position freezes the views on that
  // epoch.
  followLast = epoch == static_cast<int64_t>(reports.size());
  ShowEpoch(epoch);
  ShowStatus(document->Status());
}

void LabFrame::OnActivationRow(wxSpinEvent&) { ShowActivations(); }

bool LabFrame::OpenNetworkFile(const wxString& path) {
  // If the user keeps the training, nothing is opened; after a failure, NewHistory is skipped, so
  // the views stay as they were.
  if (!MayDiscardTraining()) return false;
  try {
    document->OpenNetwork(PathOf(path));
  } catch (const std::exception& e) {  // FileError, or counts or limits
    Complain(wxString::FromUTF8(e.what()));
    return false;
  }
  NewHistory();
  return true;
}

bool LabFrame::OpenDataFile(const wxString& path) {
  // Same pattern as OpenNetworkFile: ask, try, complain on failure, and reset the views only after
  // success.
  if (!MayDiscardTraining()) return false;
  try {
    document->OpenData(PathOf(path), talvo::lab::KeptWeights::kSaved);
  } catch (const std::exception& e) {
    Complain(wxString::FromUTF8(e.what()));
    return false;
  }
  NewHistory();
  return true;
}

bool LabFrame::OpenNetworkAndDataFiles(const wxString& network, const wxString& data) {
  if (!MayDiscardTraining()) return false;
  try {
    // Both files are handed over in one call.
    document->OpenNetworkAndData(PathOf(network), PathOf(data));
  } catch (const std::exception& e) {
    Complain(wxString::FromUTF8(e.what()));
    return false;
  }
  NewHistory();
  return true;
}

bool LabFrame::SaveNetworkFile(const wxString& path, talvo::NetworkFormat format) {
  try {
    // Saves the epoch the views show, not necessarily the last one trained.
    document->SaveNetwork(PathOf(path), shownEpoch, format);
  } catch (const talvo::FileError& e) {
    Complain(wxString::FromUTF8(e.what()));
    return false;
  }
  SetStatusText(
      wxString::Format("saved epoch %lld to %s", static_cast<long long>(shownEpoch), path), 4);
  return true;
}

void LabFrame::OnOpenNetwork(wxCommandEvent&) {
  wxFileDialog dialog(this, "Open Network", wxEmptyString, wxEmptyString, kNetworkFiles,
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() == wxID_OK) OpenNetworkFile(dialog.GetPath());
}

void LabFrame::OnOpenData(wxCommandEvent&) {
  wxFileDialog dialog(this, "Open Data", wxEmptyString, wxEmptyString, kDataFiles,
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() == wxID_OK) OpenDataFile(dialog.GetPath());
}

void LabFrame::OnSave(wxCommandEvent& event) {
  // Without a path from an earlier open or save, Save acts as Save As.
  if (document->NetworkPath().empty()) {
    OnSaveAs(event);
  } else {
    SaveNetworkFile(wxString(document->NetworkPath().c_str(), wxConvFile));
  }
}

void LabFrame::OnSaveAs(wxCommandEvent&) {
  wxFileDialog dialog(this, "Save Network As", wxEmptyString, "network.net", kSavedNetworkFiles,
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() != wxID_OK) return;
  // The chosen filter decides the format, and "All files" saves in Talvo's.
  SaveNetworkFile(dialog.GetPath(), dialog.GetFilterIndex() == kFannFilter
                                        ? talvo::NetworkFormat::kFann
                                        : talvo::NetworkFormat::kTalvo);
}

void LabFrame::OnQuit(wxCommandEvent&) {
  // The default close handling destroys the frame at the next idle time;
  // its destructor ends the training thread.
  Close(true);
}

BuiltinChoice LabFrame::MenuChoice(BuiltinSet set) const {
  // The set comes from the item clicked; noise and row count come from whichever radio items are
  // checked.
  BuiltinChoice choice;
  choice.set = set;
  const wxMenuBar* bar = GetMenuBar();
  for (const NoiseItem& item : kNoiseItems) {
    if (bar->IsChecked(item.id)) choice.noise = item.noise;
  }
  for (const RowsItem& item : kRowsItems) {
    if (bar->IsChecked(item.id)) choice.rows = item.rows;
  }
  return choice;
}

void LabFrame::CheckMenuChoice() {
  const std::optional<BuiltinChoice>& builtin = document->Builtin();
  // With data from a file there is no built-in choice, so the checks stay as they are.
  if (!builtin) return;
  wxMenuBar* bar = GetMenuBar();
  for (const NoiseItem& item : kNoiseItems) {
    // A value with no matching item leaves that submenu's check unchanged.
    if (item.noise == builtin->noise) bar->Check(item.id, true);
  }
  for (const RowsItem& item : kRowsItems) {
    if (item.rows == builtin->rows) bar->Check(item.id, true);
  }
}

bool LabFrame::UseBuiltin(const BuiltinChoice& choice) {
  // Returns false only when the user declines; no exception is caught here.
  if (!MayDiscardTraining()) return false;
  document->UseBuiltin(choice, talvo::lab::KeptWeights::kSaved);
  NewHistory();
  return true;
}

void LabFrame::OnBuiltinSet(wxCommandEvent& event) {
  for (const SetItem& item : kSetItems) {
    // Looks up the clicked id in the table to find its set.
    if (item.id == event.GetId()) UseBuiltin(MenuChoice(item.set));
  }
}

// A new noise level or row count reloads a built-in set with it; with
// data from a file it waits for the next set chosen.
void LabFrame::OnNoise(wxCommandEvent&) {
  const std::optional<BuiltinChoice>& builtin = document->Builtin();
  // If the user declines, the radio checks go back to the document's values. With file data the
  // new check stays and is read by MenuChoice when the next set is chosen.
  if (builtin && !UseBuiltin(MenuChoice(builtin->set))) CheckMenuChoice();
}

void LabFrame::OnRows(wxCommandEvent& event) { OnNoise(event); }

void LabFrame::OnStartPause(wxCommandEvent&) {
  if (document->Running()) document->Pause();
  else document->Start();
  // Relabelled at once, not at the next look, and menuShowsRunning is kept in step so
  // LookAtTraining does not relabel it again.
  menuShowsRunning = document->Running();
  GetMenuBar()->SetLabel(ID_StartPause, menuShowsRunning ? kPauseLabel : kStartLabel);
}

// Any new epoch appears at the timer's next look.
void LabFrame::OnStep(wxCommandEvent&) { document->Step(); }

void LabFrame::OnReset(wxCommandEvent&) {
  // Reset discards the training, so it asks like the other actions do.
  if (!MayDiscardTraining()) return;
  document->Reset();
  NewHistory();
}
