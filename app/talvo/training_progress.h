#ifndef TALVO_APP_TALVO_TRAINING_PROGRESS_H
#define TALVO_APP_TALVO_TRAINING_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "talvo/training.h"

namespace talvo::cli {

// How `talvo train` shows its progress on standard error.
enum class ProgressStyle {
  kSilent,  // --quiet
  kBar,     // a terminal: one line redrawn in place
  kLines,   // a pipe or a file: a plain line now and then
};

// kSilent when quiet, else kBar when `fd` is a terminal, else kLines.
ProgressStyle ProgressStyleFor(bool quiet, int fd);

// The progress of one training run, told epoch by epoch. A bar is redrawn
// at most ten times a second, plain lines are written every few seconds
// (and for the first epoch), and Finish() shows the last epoch either way.
class TrainingProgress {
public:
  TrainingProgress(ProgressStyle style, int64_t maxEpochs, int fd);

  // After each epoch.
  void Report(const EpochReport& report);
  // After the last epoch: shows it if it was not shown, and ends the bar's
  // line so that what follows starts on a line of its own.
  void Finish();

private:
  using Clock = std::chrono::steady_clock;

  void Show(const EpochReport& report, bool last);
  // The epoch, the errors, and the time left (or, for the last, taken),
  // most wanted first.
  std::vector<std::string> Fields(const EpochReport& report, bool last) const;
  std::string EpochText(int64_t epoch) const;  // "epoch 7/400"
  std::string EpochCount(int64_t epoch) const;  // "7/400"
  // The bar's line for a terminal `columns` wide (0: of unknown width),
  // in at most columns - 1 columns: the bar narrows, then goes, and the
  // fields go from the last, down to the epoch count alone or a bare bar.
  std::string Drawing(int64_t epoch, const std::vector<std::string>& fields, int columns) const;
  // `width` marks between brackets, filled in proportion to `epoch`.
  std::string Bar(int64_t epoch, int width) const;

  ProgressStyle style_;
  int64_t maxEpochs_;
  int fd_;
  Clock::time_point start_;
  Clock::time_point shownAt_;
  std::optional<EpochReport> latest_;
  bool latestShown_ = false;
  bool anyShown_ = false;
};

// The width of the terminal on `fd` in columns; 0 when `fd` is not a
// terminal or the terminal does not say.
int TerminalColumns(int fd);

// How long `seconds` is, to the second: "42s", "3m05s", "2h07m".
std::string DurationText(double seconds);

}  // namespace talvo::cli

#endif
