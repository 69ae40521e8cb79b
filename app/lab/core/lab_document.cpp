/*
 * Holds the lab's network, data, options and training history, and hands each combination to the
 * TrainingWorker. Every change of network or data reads and checks everything first, before
 * touching any field. Only then does it set the data fields and call Begin. Begin makes a new
 * EpochHistory from the network's weights and loads it into the worker, which returns a problem
 * number. Status and Running compare that number with the worker's, so reports about an earlier
 * history are ignored. Size limits are checked before weights are drawn.
 */
#include "app/lab/core/lab_document.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/lab/core/lab_limits.h"
#include "talvo/cores.h"
#include "talvo/fann_network.h"
#include "talvo/files.h"
#include "talvo/network_files.h"
#include "talvo/reachable_outputs.h"

namespace talvo::lab {
namespace {

// The start's network: the README's first network for XOR.
constexpr int32_t kStartHiddenLayers = 1;
constexpr int32_t kStartWidth = 3;

// Training threads: all usable cores but the one the window needs, at
// least one.
int32_t TrainingThreads() {
  // With 8 cores, training gets 7 threads; with 1 or 2 cores it gets 1.
  const int32_t cores = UsableCores();
  return cores > 2 ? cores - 1 : 1;
}

// For example "1 input and 3 outputs", used in refusal messages.
std::string CountsText(int32_t inputs, int32_t outputs) {
  return std::to_string(inputs) + (inputs == 1 ? " input and " : " inputs and ") +
         std::to_string(outputs) + (outputs == 1 ? " output" : " outputs");
}

std::string FileName(const std::string& path) {
  // Only '/' separates the name; a path without one is returned whole.
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void RequireDataWithinLimits(const DataSet& data, const std::string& path) {
  // Counts are checked before rows, so a file with bad counts and no rows names the counts.
  if (data.inputCount < 1 || data.inputCount > kMaxInputs || data.outputCount < 1 ||
      data.outputCount > kMaxOutputs) {
    throw std::invalid_argument(path + " has " + CountsText(data.inputCount, data.outputCount) +
                                "; the lab takes 1 to " + std::to_string(kMaxInputs) +
                                " inputs and 1 to " + std::to_string(kMaxOutputs) + " outputs");
  }
  if (data.rowCount == 0) throw std::invalid_argument(path + " holds no rows");
}

}  // namespace

void RequireShapeWithinLimits(const NetworkShape& s) {
  // fail throws, so only the first limit broken is named, checked in the order inputs, outputs,
  // hidden layers, width.
  const auto fail = [](const std::string& what) { throw std::invalid_argument(what); };
  if (s.inputs < 1 || s.inputs > kMaxInputs) {
    fail("the lab takes 1 to " + std::to_string(kMaxInputs) + " inputs");
  }
  if (s.outputs < 1 || s.outputs > kMaxOutputs) {
    fail("the lab takes 1 to " + std::to_string(kMaxOutputs) + " outputs");
  }
  if (s.hidden < 0 || s.hidden > kMaxHiddenLayers) {
    fail("the lab takes at most " + std::to_string(kMaxHiddenLayers) + " hidden layers");
  }
  // Width is checked only when there are hidden layers; with none, any width passes.
  if (s.hidden > 0 && (s.width < 1 || s.width > kMaxHiddenWidth)) {
    fail("the lab takes hidden layers of 1 to " + std::to_string(kMaxHiddenWidth) + " neurons");
  }
}

void RequireLayersWithinLimits(const Network& net) {
  RequireLayersWithinLimits(net.InputCount(), net.Layers());
}

void RequireLayersWithinLimits(int32_t inputs, const std::vector<Layer>& layers) {
  if (layers.empty()) throw std::invalid_argument("a network needs an output layer");
  // Every layer but the last is hidden; the last layer's width is the output count.
  const auto hidden = static_cast<int32_t>(layers.size()) - 1;
  NetworkShape s{inputs, layers.back().width, hidden, hidden > 0 ? layers[0].width : 0};
  RequireShapeWithinLimits(s);
  for (int32_t l = 0; l < hidden; ++l) {
    // Each hidden layer's width goes through the shape check in turn, so one oversized layer among
    // narrow ones is still refused.
    s.width = layers[static_cast<std::size_t>(l)].width;
    RequireShapeWithinLimits(s);
  }
}

LabDocument::LabDocument()
    : start(2, 1, kStartHiddenLayers, kStartWidth), worker(std::make_unique<TrainingWorker>()) {
  // Set before Begin, so the first history and the worker both get it.
  options.threads = TrainingThreads();
  const BuiltinChoice xor4;
  // Set before Begin, so the worker's data name describes the built-in set.
  builtin = xor4;
  Begin(start, std::make_shared<const DataSet>(MakeBuiltinData(xor4)));
}

LabDocument::~LabDocument() = default;

const std::string& LabDocument::DataWarning() const {
  static const std::string none;
  // The warning is kept even while hidden, so a network whose outputs run from 0 to 1 shows it
  // again without rereading the data.
  return OutputsFromZeroToOne(start) ? dataWarning : none;
}

std::string LabDocument::DataDescription() const {
  return builtin ? BuiltinDescription(*builtin) : FileName(dataPath);
}

Network LabDocument::NetworkAt(int64_t epoch) const {
  Network net = start;
  WeightsInto(epoch, net);
  return net;
}

void LabDocument::WeightsInto(int64_t epoch, Network& net) const {
  // Weights are laid out by layers, so only a network with start's inputs and layers can take
  // them.
  if (net.InputCount() != start.InputCount() || net.Layers() != start.Layers()) {
    throw std::invalid_argument("a network of other layers");
  }
  net.ImportWeights(history->WeightsAt(epoch));
}

WorkerStatus LabDocument::Status() const {
  WorkerStatus status = worker->Status();
  // A status carrying another problem number belongs to an earlier history. A default status with
  // the present number is returned instead.
  if (status.problem == problem) return status;
  WorkerStatus fresh;
  fresh.problem = problem;
  return fresh;
}

bool LabDocument::Running() const {
  const WorkerStatus s = worker->Status();
  // While commands are pending or the worker has not loaded this history, its running flag is
  // stale, so the last request is reported.
  if (s.pending > 0 || s.problem != problem) return wantRunning;
  return s.running;
}

void LabDocument::Start() {
  wantRunning = true;
  worker->Start();
}

void LabDocument::Pause() {
  wantRunning = false;
  worker->Pause();
}

void LabDocument::Step() {
  wantRunning = false;
  worker->Step();
}

void LabDocument::SetOptions(const TrainingOptions& next) {
  TrainingOptions checked = next;
  // The thread count and callback are overwritten before validation, so the caller's values for
  // them are never used.
  checked.threads = TrainingThreads();
  checked.onEpoch = nullptr;
  // All checks come before the options are assigned, so a refused call leaves both the document
  // and the worker as they were.
  if (checked.maxEpochs > kMaxEpochLimit) {
    throw std::invalid_argument("the lab runs at most " + std::to_string(kMaxEpochLimit) +
                                " epochs");
  }
  RequireValidTrainingOptions(checked);
  options = checked;
  worker->SetOptions(options);
}

// Epochs after savedEpoch are the ones a change of network or data would discard.
bool LabDocument::HasUnsavedTraining() const { return history->LastEpoch() > savedEpoch; }

void LabDocument::Begin(Network net, std::shared_ptr<const DataSet> rows) {
  data = std::move(rows);
  start = std::move(net);
  // The history starts from the start network's weights under the present options. The worker
  // shares it, appending while the document reads.
  history = std::make_shared<EpochHistory>(start.Weights(), options);
  savedEpoch = 0;
  wantRunning = false;
  const std::string dataName =
      builtin ? "the built-in data (" + BuiltinDescription(*builtin) + ")" : dataPath;
  // The returned number identifies this history in later worker statuses.
  problem = worker->Load({start, data, options, history, dataName});
}

Network LabDocument::NetworkFor(int32_t inputs, int32_t outputs, KeptWeights kept) const {
  if (start.InputCount() == inputs && start.OutputCount() == outputs) {
    // When the counts match, the chosen epoch's weights carry over; the new history's epoch 0 is
    // that network.
    return NetworkAt(kept == KeptWeights::kSaved ? savedEpoch : history->LastEpoch());
  }
  return FreshFor(inputs, outputs);
}

Network LabDocument::FreshFor(int32_t inputs, int32_t outputs) const {
  std::vector<Layer> layers = start.Layers();
  // The hidden layers are kept and only the output width changes. weightSeed may be empty, as
  // after opening a file.
  layers.back().width = outputs;
  return FreshNetwork(inputs, layers, weightSeed);
}

void LabDocument::Reset() {
  Network net = FreshFor(start.InputCount(), start.OutputCount());
  // Reset alone keeps the scaling; Redesign draws a network without it.
  net.SetScaling(start.GetScaling());
  Begin(std::move(net), data);
}

void LabDocument::Reshape(int32_t hiddenLayers, int32_t width) {
  // A shape with no hidden layers is given width 0, so the width argument is ignored.
  const NetworkShape s{start.InputCount(), start.OutputCount(), hiddenLayers,
                       hiddenLayers > 0 ? width : 0};
  RequireShapeWithinLimits(s);
  NetworkDesign design = Design();
  // Only the hidden widths change; the design's activations and seed stay.
  design.hiddenWidths.assign(static_cast<std::size_t>(hiddenLayers), width);
  Redesign(design);
}

void LabDocument::Redesign(const NetworkDesign& design) {
  // The limits before the weights: a width typed in may ask for billions.
  const std::vector<Layer> layers = DesignLayers(design, start.OutputCount());
  RequireLayersWithinLimits(start.InputCount(), layers);
  Network net = FreshNetwork(start.InputCount(), layers, design.seed);
  // The seed is recorded only after FreshNetwork succeeded, so a refused design leaves the old
  // seed.
  weightSeed = design.seed;
  Begin(std::move(net), data);
}

void LabDocument::UseBuiltin(const BuiltinChoice& choice, KeptWeights kept) {
  // The rows and network are built before any field changes, so a throw here changes nothing.
  auto rows = std::make_shared<const DataSet>(MakeBuiltinData(choice));
  Network net = NetworkFor(rows->inputCount, rows->outputCount, kept);
  builtin = choice;
  dataPath.clear();
  dataWarning.clear();
  Begin(std::move(net), std::move(rows));
}

void LabDocument::OpenNetwork(const std::string& path) {
  ReadNetwork loaded = NetworkFromFile(path);
  Network& net = loaded.net;
  // The data is not replaced here, so the file's network must already match its counts.
  if (net.InputCount() != data->inputCount || net.OutputCount() != data->outputCount) {
    throw std::invalid_argument(path + " has " + CountsText(net.InputCount(), net.OutputCount()) +
                                "; the data has " +
                                CountsText(data->inputCount, data->outputCount) +
                                ": open data with as many first");
  }
  RequireLayersWithinLimits(net);
  networkPath = loaded.format == NetworkFormat::kTalvo ? path : std::string();
  weightSeed.reset();  // the file's weights were drawn from no seed the lab knows
  Begin(std::move(net), data);
}

void LabDocument::OpenData(const std::string& path, KeptWeights kept) {
  // CSV rows carry no counts, so the present network's are passed to split them; FANN data carries
  // its own, so -1 is passed.
  const bool csv = DataFormatOf(path) == DataFormat::kCsv;
  auto rows = std::make_shared<const DataSet>(
      LoadData(path, csv ? start.InputCount() : -1, csv ? start.OutputCount() : -1));
  RequireDataWithinLimits(*rows, path);
  Network net = NetworkFor(rows->inputCount, rows->outputCount, kept);
  // The warning is computed before any field is set, keeping a refusal free of changes.
  std::string warning = UnreachableOutputWarning(*rows, path).value_or("");
  builtin.reset();
  dataPath = path;
  dataWarning = std::move(warning);
  Begin(std::move(net), std::move(rows));
}

void LabDocument::OpenNetworkAndData(const std::string& netPath, const std::string& rowsPath) {
  // The network is read first, because its counts split the data file's rows.
  Network net = NetworkFromFile(netPath).net;
  RequireLayersWithinLimits(net);
  auto rows =
      std::make_shared<const DataSet>(LoadData(rowsPath, net.InputCount(), net.OutputCount()));
  RequireDataWithinLimits(*rows, rowsPath);
  std::string warning = UnreachableOutputWarning(*rows, rowsPath).value_or("");
  builtin.reset();
  dataPath = rowsPath;
  dataWarning = std::move(warning);
  networkPath = netPath;
  weightSeed.reset();
  Begin(std::move(net), std::move(rows));
}

void LabDocument::SaveNetwork(const std::string& path, int64_t epoch, NetworkFormat format) {
  // The data file cannot be overwritten by a save; a document on built-in data has no path to
  // protect.
  if (!dataPath.empty()) RequireDifferentFiles(path, dataPath);
  SaveNetworkFile(NetworkAt(epoch), path, format);
  networkPath = format == NetworkFormat::kTalvo ? path : std::string();
  // Set only after SaveNetworkFile returned, so a failed write leaves the earlier saved epoch.
  savedEpoch = epoch;
}

}  // namespace talvo::lab
