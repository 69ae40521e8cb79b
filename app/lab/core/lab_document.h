#ifndef TALVO_APP_LAB_LAB_DOCUMENT_H
#define TALVO_APP_LAB_LAB_DOCUMENT_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/lab/core/builtin_data.h"
#include "app/lab/core/epoch_history.h"
#include "app/lab/core/network_design.h"
#include "app/lab/core/training_worker.h"
#include "talvo/data_set.h"
#include "talvo/fann_network.h"
#include "talvo/network.h"
#include "talvo/training.h"

// What the lab works on: a network, the data it trains on, the training
// options and the history of the training so far, and the files they came
// from. The window's thread owns it; the training runs on the worker's
// thread (TrainingWorker), which it drives.
//
// The network always matches the data: its inputs and outputs are the
// data's. Every change of network or data starts a new history, whose
// epoch 0 is the network as it then is, with training paused; a change
// that is refused (a file that does not read, a shape beyond the limits)
// changes nothing.
namespace talvo::lab {

// The weights a change of data carries over to a network that keeps its
// counts: those of the history's last epoch, or those last read or saved
// (epoch 0 when never saved), the training after them thrown away.
enum class KeptWeights { kLastEpoch, kSaved };

// Throws std::invalid_argument naming the limit (lab_limits.h) that the
// shape goes beyond, or the size that is not positive.
void RequireShapeWithinLimits(const NetworkShape& shape);
// The same for a network of any layers: its inputs, outputs, the count of
// its hidden layers and each one's width.
void RequireLayersWithinLimits(const Network& net);
void RequireLayersWithinLimits(int32_t inputs, const std::vector<Layer>& layers);

class LabDocument {
public:
  // The start: XOR's four rows and a network of one hidden layer of 3
  // neurons, its weights the process's next draws, default options.
  LabDocument();
  ~LabDocument();
  LabDocument(const LabDocument&) = delete;
  LabDocument& operator=(const LabDocument&) = delete;

  // --- What there is -----------------------------------------------
  const DataSet& Data() const { return *data; }
  std::shared_ptr<const DataSet> SharedData() const { return data; }
  // The file the data came from, or empty for a built-in set.
  const std::string& DataPath() const { return dataPath; }
  // The warning of a desired output that no network output reaches in
  // the data file (UnreachableOutputWarning: "FILE:LINE: warning: ..."),
  // or empty: the built-in sets have none.
  // Said only while the network's outputs run from 0 to 1
  // (OutputsFromZeroToOne): other output layers reach such values.
  const std::string& DataWarning() const;
  // The built-in set the data is, if it is one.
  const std::optional<BuiltinChoice>& Builtin() const { return builtin; }
  // "XOR, 4 rows" or the data file's name.
  std::string DataDescription() const;
  // The four sizes, for a network of FeedForwardNet's form; none else.
  std::optional<NetworkShape> Shape() const { return start.Shape(); }
  // The network's layers (the output layer last) and what the panel
  // shows of them.
  const std::vector<Layer>& Layers() const { return start.Layers(); }
  NetworkDesign Design() const { return DesignOf(start, weightSeed); }
  const TrainingOptions& Options() const { return options; }
  const EpochHistory& History() const { return *history; }
  // The file the network was last read from or saved to; empty before.
  const std::string& NetworkPath() const { return networkPath; }

  // The network after `epoch` of the history (0 .. its last).
  Network NetworkAt(int64_t epoch) const;
  // The same weights into `net`, which must have the document's layers.
  void WeightsInto(int64_t epoch, Network& net) const;

  // --- Training ----------------------------------------------------
  // The worker's status for the present history: a fresh, paused one
  // until the worker has taken it up.
  WorkerStatus Status() const;
  // Whether epochs follow one another: what Start and Pause last asked for
  // until the worker has taken it, then the worker's word (false once a
  // stop ended the run).
  bool Running() const;
  void Start();
  void Pause();
  void Step();
  // Options from the next epoch on (the thread count is the document's own
  // choice, whatever `next` says). Throws std::invalid_argument, changing
  // nothing, for options Train refuses or an epoch limit beyond
  // kMaxEpochLimit.
  void SetOptions(const TrainingOptions& next);
  // Whether the history holds epochs trained since the network was last
  // read or saved: what a change of network or data would throw away.
  bool HasUnsavedTraining() const;

  // --- Changing the network or the data ------------------------------
  // Fresh weights for the present layers, drawn as FreshNetwork draws
  // them with the design's seed (the process's next draws for
  // FeedForwardNet's form without one); the scaling is kept.
  void Reset();
  // A network of `hiddenLayers` layers of `width` with fresh weights, the
  // activations and seed kept. Throws std::invalid_argument beyond the
  // limits.
  void Reshape(int32_t hiddenLayers, int32_t width);
  // The network `design` asks for, for the data's counts, with fresh
  // weights and no scaling (a file's scaling was made for its output
  // activation). Throws std::invalid_argument, changing nothing, beyond
  // the limits or for softmax in a hidden layer.
  void Redesign(const NetworkDesign& design);
  // A built-in set; the network keeps its weights (`kept`) when it has two
  // inputs and one output, else gets those counts and fresh weights in its
  // present hidden shape.
  void UseBuiltin(const BuiltinChoice& choice, KeptWeights kept = KeptWeights::kLastEpoch);
  // The network in `path`, ours of either version or FANN's (read by
  // NetworkFromFile, its layers, activations and scaling as the file has
  // them, the design's seed none), which must have the data's counts and keep to the limits:
  // FileError from the loader, std::invalid_argument naming both counts or
  // the limit. A FANN network leaves NetworkPath() empty, so that a save
  // never writes our format over FANN's file unasked.
  void OpenNetwork(const std::string& path);
  // The data in `path`: FANN data with counts of its own, CSV rows split
  // by the network's counts (as talvo train reads it). The network follows
  // the data's counts as UseBuiltin says. FileError from the loader,
  // std::invalid_argument for counts beyond the limits.
  void OpenData(const std::string& path, KeptWeights kept = KeptWeights::kLastEpoch);
  // Both, read as `talvo train NET DATA` reads them: the data with the
  // network's counts. Either fault changes nothing.
  void OpenNetworkAndData(const std::string& networkPath, const std::string& dataPath);
  // Writes the network after `epoch` to `path` as SaveNetworkFile does, in
  // `format` (ours: the network file's version 2), FileError leaving any
  // old file; the file then holds the training up to `epoch`, and what
  // comes after it is unsaved. A FANN file leaves NetworkPath() empty, as
  // OpenNetwork does. The data's file, the input the network trains on, is
  // refused as `path` (FileError, nothing written); the network's own file
  // is where it is meant to go.
  void SaveNetwork(const std::string& path, int64_t epoch,
                   NetworkFormat format = NetworkFormat::kTalvo);

private:
  // Starts a new history for `net` and `rows`, paused.
  void Begin(Network net, std::shared_ptr<const DataSet> rows);
  // The network for data of `inputs` and `outputs`: the present one with
  // the `kept` weights when the counts are its own, else fresh weights in
  // its hidden layers.
  Network NetworkFor(int32_t inputs, int32_t outputs, KeptWeights kept) const;
  // Fresh weights for `inputs` and the present layers, the last of
  // `outputs` neurons.
  Network FreshFor(int32_t inputs, int32_t outputs) const;

  std::shared_ptr<const DataSet> data;
  std::string dataPath;
  std::string dataWarning;
  std::optional<BuiltinChoice> builtin;
  Network start;  // the network at epoch 0 of the history
  std::optional<uint64_t> weightSeed;  // the design's seed
  TrainingOptions options;
  std::shared_ptr<EpochHistory> history;
  std::string networkPath;
  // The epoch of the history whose weights a file holds, last read or
  // written (0 for a network just read or made).
  int64_t savedEpoch = 0;
  uint64_t problem = 0;  // the worker's number for the present history
  bool wantRunning = false;  // what the last of Start, Pause, Step and Begin asked
  std::unique_ptr<TrainingWorker> worker;
};

}  // namespace talvo::lab

#endif
