#ifndef TALVO_TRAINING_SESSION_H
#define TALVO_TRAINING_SESSION_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "talvo/data_set.h"
#include "talvo/feed_forward_net.h"
#include "talvo/network.h"
#include "talvo/training.h"

namespace talvo {

// What one call of TrainingSession::RunEpoch gave.
struct EpochOutcome {
  // Whether an epoch ran. When none did, `report` is the last epoch's
  // (epoch 0 with NaN errors before the first) and `stop` says why.
  bool ran = false;
  // The epoch's own errors, as onEpoch sees them.
  EpochReport report{0, 0.0, 0.0};
  // Why Train would stop after this epoch; empty while training goes on.
  std::optional<StopReason> stop;
  std::optional<NonFiniteOrigin> nonFinite;  // with kNonFinite
};

// Train, one epoch at a time: Train(net, data, options) is exactly
//
//   TrainingSession session(net, data, options);
//   while (!session.RunEpoch().stop) {}
//   return session.Result();
//
// bit for bit, with every rule of talvo/training.h. Between epochs the
// network's weights may be read, and the options changed for the epochs
// still to come. The session carries what training keeps from epoch to
// epoch: each algorithm's state (incremental training's last changes,
// iRPROP-'s previous slopes and steps, kept for every algorithm so that a
// change of algorithm and back resumes where it was), the order of the
// rows and the shuffling generator, and the best validation epoch.
//
// The session holds references: `net` and `data` must outlive it, and
// nothing else may change the network while it lives. It is meant for one
// thread at a time.
class TrainingSession {
public:
  // Checks as Train does (std::invalid_argument, changing nothing, for
  // counts that do not match, options it refuses or no rows to train on)
  // and readies the first epoch. The network is not touched.
  TrainingSession(FeedForwardNet& net, const DataSet& data, const TrainingOptions& options);
  TrainingSession(Network& net, const DataSet& data, const TrainingOptions& options);
  ~TrainingSession();
  TrainingSession(const TrainingSession&) = delete;
  TrainingSession& operator=(const TrainingSession&) = delete;

  // Runs the next epoch and says whether training stops after it, as
  // Train decides (calling onEpoch as Train does). Runs none when training
  // cannot go on:
  //   - a weight of the network is not finite at the first call (kNonFinite,
  //     epoch 0, as Train reports it);
  //   - a value became NaN or infinite in an earlier epoch (kNonFinite
  //     again: the network holds the last finite epoch's weights, and the
  //     state of that epoch is lost);
  //   - maxEpochs epochs have run (kMaxEpochs; raise it to go on).
  // After any other stop the next call runs the next epoch from the state
  // the session holds: after kEarlyStop the network holds the best epoch's
  // weights, which the next epoch starts from.
  EpochOutcome RunEpoch();

  // The options for the epochs from the next one on, checked as Train
  // checks them (std::invalid_argument, changing nothing). What a change
  // does beyond taking the new values:
  //   - a new seed starts the shuffling generator afresh from it;
  //   - a new validationFraction splits the rows afresh (the training rows
  //     back in data order) and forgets the best validation epoch.
  void SetOptions(const TrainingOptions& options);
  const TrainingOptions& Options() const;

  // Epochs completed so far.
  int64_t Epochs() const;
  // The rows each epoch trains on (the rest are held out for validation).
  std::size_t TrainingRowCount() const;

  // What Train returns when it stops where the session is now: the last
  // stop's reason (kMaxEpochs before any), the epochs completed, and the
  // errors of the epoch whose weights the network holds.
  TrainingResult Result() const;

private:
  class State;
  struct Adapted;
  std::unique_ptr<Adapted> adapted;  // a FeedForwardNet's Network, trained in its place
  std::unique_ptr<State> state;
};

}  // namespace talvo

#endif
