#include "app/lab/core/training_worker.h"

#include <chrono>
#include <stdexcept>
#include <utility>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "talvo/training_session.h"

namespace talvo::lab {
namespace {

using Clock = std::chrono::steady_clock;

// The stretch of epochs over which rows a second are measured.
constexpr std::chrono::milliseconds kRateWindow(250);

// Lowers the calling thread's priority by 10 nice levels (Linux keeps one
// per thread; threads it starts inherit it). The training then yields its
// core to the window's thread whenever both want one.
void LowerThisThreadsPriority() {
#ifdef __linux__
  const auto self = static_cast<id_t>(::syscall(SYS_gettid));
  const int now = ::getpriority(PRIO_PROCESS, self);
  ::setpriority(PRIO_PROCESS, self, now + 10 > 19 ? 19 : now + 10);
#endif
}

}  // namespace

// The problem in hand and its session, which refers to the problem's
// network and data; only the worker's thread touches it.
class TrainingWorker::Training {
public:
  explicit Training(Problem given)
      : problem(std::move(given)), session(problem.net, *problem.data, problem.options) {}

  Problem problem;
  TrainingSession session;
  // The rows-a-second window: rows trained and time spent in it, and
  // whether a full window has been measured since the last Start.
  int64_t windowRows = 0;
  Clock::duration windowTime{};
  bool windowFull = false;
};

TrainingWorker::TrainingWorker() : thread([this] { Loop(); }) {}

TrainingWorker::~TrainingWorker() {
  {
    const std::lock_guard<std::mutex> lock(mutex);
    quit = true;
  }
  wake.notify_all();
  thread.join();
}

uint64_t TrainingWorker::Load(Problem problem) {
  Command command{Kind::kLoad, std::make_shared<Problem>(std::move(problem)), 0, {}};
  {
    const std::lock_guard<std::mutex> lock(mutex);
    command.number = ++lastNumber;
    commands.push_back(command);
    ++runCommandsPending;
  }
  wake.notify_all();
  return command.number;
}

void TrainingWorker::Start() { Give({Kind::kStart, nullptr, 0, {}}); }
void TrainingWorker::Pause() { Give({Kind::kPause, nullptr, 0, {}}); }
void TrainingWorker::Step() { Give({Kind::kStep, nullptr, 0, {}}); }

void TrainingWorker::SetOptions(const TrainingOptions& options) {
  TrainingOptions kept = options;
  kept.onEpoch = nullptr;  // the window's callbacks must not run on this thread
  Give({Kind::kOptions, nullptr, 0, std::move(kept)});
}

WorkerStatus TrainingWorker::Status() const {
  const std::lock_guard<std::mutex> lock(mutex);
  WorkerStatus s = status;
  s.pending = runCommandsPending;
  return s;
}

void TrainingWorker::Give(Command command) {
  {
    const std::lock_guard<std::mutex> lock(mutex);
    if (command.kind != Kind::kOptions) ++runCommandsPending;
    commands.push_back(std::move(command));
  }
  wake.notify_all();
}

void TrainingWorker::Loop() {
  LowerThisThreadsPriority();
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    wake.wait(lock, [&] {
      return quit || !commands.empty() || (training && (runOn || pendingSteps > 0));
    });
    if (quit) return;
    if (!commands.empty()) {
      Command command = std::move(commands.front());
      commands.pop_front();
      Take(command);
      continue;
    }
    lock.unlock();
    RunOneEpoch();
    lock.lock();
  }
}

// Runs under the lock: every command is quick (a session's set-up at most).
void TrainingWorker::Take(Command& command) {
  if (command.kind != Kind::kOptions) --runCommandsPending;
  switch (command.kind) {
    case Kind::kLoad: {
      training.reset();
      status = WorkerStatus{};
      status.problem = command.number;
      runOn = false;
      pendingSteps = 0;
      const std::string dataName = command.problem->dataName;  // the move below takes it
      try {
        training = std::make_unique<Training>(std::move(*command.problem));
      } catch (const DataRefusal& e) {
        status.refusal = dataName + ": " + e.what();
      } catch (const std::invalid_argument& e) {
        status.refusal = e.what();
      }
      break;
    }
    case Kind::kStart:
      if (!training) break;
      runOn = true;
      training->windowRows = 0;
      training->windowTime = {};
      training->windowFull = false;
      break;
    case Kind::kPause:
      runOn = false;
      pendingSteps = 0;
      break;
    case Kind::kStep:
      if (!training) break;
      runOn = false;
      ++pendingSteps;
      break;
    case Kind::kOptions:
      if (!training) break;
      try {
        training->session.SetOptions(command.options);
        training->problem.history->RecordOptions(training->session.Epochs() + 1, command.options);
        status.refusal.clear();
      } catch (const DataRefusal& e) {
        status.refusal = training->problem.dataName + ": " + e.what();
      } catch (const std::invalid_argument& e) {
        status.refusal = e.what();
      }
      break;
  }
  status.running = runOn;
}

void TrainingWorker::RunOneEpoch() {
  const Clock::time_point begin = Clock::now();
  const EpochOutcome outcome = training->session.RunEpoch();
  const Clock::duration spent = Clock::now() - begin;
  // The history first: once the status counts an epoch, its weights are
  // there to read.
  if (outcome.ran) {
    training->problem.history->Append(outcome.report, training->problem.net.Weights());
  }

  const std::lock_guard<std::mutex> lock(mutex);
  if (pendingSteps > 0) --pendingSteps;
  if (outcome.stop) {
    runOn = false;
    pendingSteps = 0;
  }
  status.running = runOn;
  status.stop = outcome.stop;
  status.nonFinite = outcome.nonFinite;
  status.last = outcome.report;
  if (!outcome.ran) return;
  status.epochs = outcome.report.epoch;
  Training& t = *training;
  t.windowRows += static_cast<int64_t>(t.session.TrainingRowCount());
  t.windowTime += spent;
  const double seconds = std::chrono::duration<double>(t.windowTime).count();
  if (seconds > 0.0 && (t.windowTime >= kRateWindow || !t.windowFull)) {
    status.rowsPerSecond = static_cast<double>(t.windowRows) / seconds;
  }
  if (t.windowTime >= kRateWindow) {
    t.windowFull = true;
    t.windowRows = 0;
    t.windowTime = {};
  }
}

}  // namespace talvo::lab
