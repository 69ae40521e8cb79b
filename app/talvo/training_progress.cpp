#include "app/talvo/training_progress.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "app/talvo/output_buffer.h"

namespace talvo::cli {
namespace {

constexpr std::chrono::milliseconds kBarInterval{100};
constexpr std::chrono::seconds kLineInterval{5};
constexpr int kBarWidth = 24;

// An error as the progress shows it: six significant digits are plenty
// for watching it fall.
std::string ErrorText(double error) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", error);
  return text;
}

}  // namespace

ProgressStyle ProgressStyleFor(bool quiet, int fd) {
  if (quiet) return ProgressStyle::kSilent;
  return ::isatty(fd) ? ProgressStyle::kBar : ProgressStyle::kLines;
}

std::string DurationText(double seconds) {
  const auto total = static_cast<long long>(std::llround(std::max(seconds, 0.0)));
  char text[48];
  if (total < 60) {
    std::snprintf(text, sizeof text, "%llds", total);
  } else if (total < 3600) {
    std::snprintf(text, sizeof text, "%lldm%02llds", total / 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%lldh%02lldm", total / 3600, total / 60 % 60);
  }
  return text;
}

TrainingProgress::TrainingProgress(ProgressStyle style, int64_t maxEpochs, int fd)
    : style_(style), maxEpochs_(maxEpochs), fd_(fd), start_(Clock::now()), shownAt_(start_) {}

void TrainingProgress::Report(const EpochReport& report) {
  latest_ = report;
  latestShown_ = false;
  if (style_ == ProgressStyle::kSilent) return;
  const auto interval = style_ == ProgressStyle::kBar
                            ? std::chrono::duration_cast<Clock::duration>(kBarInterval)
                            : std::chrono::duration_cast<Clock::duration>(kLineInterval);
  // The epoch limit's epoch is the last: Finish() shows it, with the time
  // training took.
  if (report.epoch == maxEpochs_) return;
  if (!anyShown_ || Clock::now() - shownAt_ >= interval) Show(report, false);
}

void TrainingProgress::Finish() {
  if (style_ == ProgressStyle::kSilent || !latest_) return;
  // The bar is drawn once more even when it is current, to say how long
  // training took instead of how long is left.
  if (style_ == ProgressStyle::kBar || !latestShown_) Show(*latest_, true);
  if (style_ == ProgressStyle::kBar) WriteAll(fd_, "\n");
}

void TrainingProgress::Show(const EpochReport& report, bool last) {
  shownAt_ = Clock::now();
  latestShown_ = true;
  anyShown_ = true;
  const std::string text = Describe(report, last);
  // \r returns to the start of the bar's line and \033[K clears what a
  // longer earlier drawing left beyond this one.
  if (style_ == ProgressStyle::kBar) {
    WriteAll(fd_, "\r" + Bar(report.epoch) + " " + text + "\033[K");
  } else {
    WriteAll(fd_, text + "\n");
  }
}

std::string TrainingProgress::Describe(const EpochReport& report, bool last) const {
  std::string text = "epoch " + std::to_string(report.epoch) + "/" + std::to_string(maxEpochs_) +
                     "  training error " + ErrorText(report.trainingError);
  if (!std::isnan(report.validationError)) {
    text += "  validation error " + ErrorText(report.validationError);
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
  if (last) {
    text += "  took " + DurationText(elapsed);
  } else {
    const double perEpoch = elapsed / static_cast<double>(report.epoch);
    text += "  " + DurationText(perEpoch * static_cast<double>(maxEpochs_ - report.epoch)) +
            " left";
  }
  return text;
}

std::string TrainingProgress::Bar(int64_t epoch) const {
  const int64_t filled = maxEpochs_ > 0 ? epoch * kBarWidth / maxEpochs_ : kBarWidth;
  return "[" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "]";
}

}  // namespace talvo::cli
