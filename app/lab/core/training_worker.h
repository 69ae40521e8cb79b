#ifndef TALVO_APP_LAB_TRAINING_WORKER_H
#define TALVO_APP_LAB_TRAINING_WORKER_H

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/lab/core/epoch_history.h"
#include "talvo/data_set.h"
#include "talvo/network.h"
#include "talvo/training.h"

// Training on a thread of its own, an epoch at a time, so that the window
// stays responsive. The window gives commands and looks at the status; it
// never waits for an epoch (but in the destructor, which finishes the
// epoch in hand), and the worker never calls the toolkit: every epoch goes
// into the problem's EpochHistory, which the window reads when it likes.
namespace talvo::lab {

// What to train: the network as training starts, the rows, the options,
// and the history to fill, which holds epoch 0 already.
struct Problem {
  Network net;
  std::shared_ptr<const DataSet> data;
  TrainingOptions options;
  std::shared_ptr<EpochHistory> history;
  // Stands for the data in a refusal of it: its file, or the built-in set.
  std::string dataName;
};

// The worker as it was after the last command it took or epoch it ran.
struct WorkerStatus {
  uint64_t problem = 0;   // the Load it belongs to; 0 before the first
  int64_t epochs = 0;     // epochs run and in the history
  bool running = false;   // epochs follow one another until a stop or Pause
  // The last epoch's stop, or why the last request ran none.
  std::optional<StopReason> stop;
  std::optional<NonFiniteOrigin> nonFinite;
  EpochReport last{0, 0.0, 0.0};  // the last epoch's report
  // Training rows a second over the last stretch of epochs (at least a
  // quarter of a second of them, or all since Start when fewer); 0 before.
  double rowsPerSecond = 0.0;
  // Commands that decide whether epochs run (Load, Start, Pause, Step)
  // given and not yet taken.
  std::size_t pending = 0;
  // Why the last command was refused (an option the session refused), if
  // it was.
  std::string refusal;
};

class TrainingWorker {
public:
  // Starts the thread, at a lower scheduling priority than the caller's
  // where the system has one per thread (Linux), so that the window keeps
  // its core; it waits for a problem.
  TrainingWorker();
  // Finishes the epoch in hand, drops the rest, and ends the thread.
  ~TrainingWorker();
  TrainingWorker(const TrainingWorker&) = delete;
  TrainingWorker& operator=(const TrainingWorker&) = delete;

  // Each returns at once; the worker takes the commands in order, between
  // epochs.
  //
  // A new problem, paused; returns its number, which the status names once
  // the worker has taken it. The problem must be one TrainingSession
  // accepts (else the worker reports the refusal and has no problem).
  uint64_t Load(Problem problem);
  // Epochs one after another until one stops (StopReason) or Pause.
  void Start();
  void Pause();
  // One epoch more, then paused: while running, the epoch after the one in
  // hand; each Step not yet taken adds one.
  void Step();
  // Options from the next epoch on, recorded in the history from it.
  void SetOptions(const TrainingOptions& options);

  WorkerStatus Status() const;

private:
  enum class Kind { kLoad, kStart, kPause, kStep, kOptions };
  struct Command {
    Kind kind;
    std::shared_ptr<Problem> problem;  // kLoad
    uint64_t number = 0;               // kLoad
    TrainingOptions options;           // kOptions
  };
  class Training;

  void Give(Command command);
  void Loop();
  // On the worker's thread, without the lock.
  void Take(Command& command);
  void RunOneEpoch();

  mutable std::mutex mutex;
  std::condition_variable wake;
  std::deque<Command> commands;
  bool quit = false;
  uint64_t lastNumber = 0;
  // Whether epochs are to run: on the worker's thread, under the lock.
  bool runOn = false;
  int pendingSteps = 0;
  std::size_t runCommandsPending = 0;  // see WorkerStatus::pending
  WorkerStatus status;
  // The problem in hand: touched by the worker's thread alone.
  std::unique_ptr<Training> training;
  std::thread thread;
};

}  // namespace talvo::lab

#endif
