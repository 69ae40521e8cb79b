#include "app/talvo/training_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/talvo/output_buffer.h"

namespace talvo::cli {
namespace {

constexpr std::chrono::milliseconds kBarInterval{100};
constexpr std::chrono::seconds kLineInterval{5};
constexpr int kBarWidth = 24;
// A bar narrower than this says too little to be worth its columns.
constexpr int kMinBarWidth = 8;

// An error as the progress shows it: six significant digits are plenty
// for watching it fall.
std::string ErrorText(double error) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", error);
  return text;
}

// Joins the first `count` fields, two spaces between them.
std::string Join(const std::vector<std::string>& fields, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += (i == 0 ? "" : "  ") + fields[i];
  return text;
}

}  // namespace

int TerminalColumns(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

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
  const std::vector<std::string> fields = Fields(report, last);
  // \r returns to the start of the bar's line and \033[K clears what a
  // longer earlier drawing left beyond this one. The terminal's width is
  // read at every drawing, so that a resized window gets a bar that fits.
  if (style_ == ProgressStyle::kBar) {
    WriteAll(fd_, "\r" + Drawing(report.epoch, fields, TerminalColumns(fd_)) + "\033[K");
  } else {
    WriteAll(fd_, Join(fields, fields.size()) + "\n");
  }
}

std::vector<std::string> TrainingProgress::Fields(const EpochReport& report, bool last) const {
  std::vector<std::string> fields{EpochText(report.epoch),
                                  "training error " + ErrorText(report.trainingError)};
  if (!std::isnan(report.validationError)) {
    fields.push_back("validation error " + ErrorText(report.validationError));
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
  if (last) {
    fields.push_back("took " + DurationText(elapsed));
  } else {
    const double perEpoch = elapsed / static_cast<double>(report.epoch);
    fields.push_back(DurationText(perEpoch * static_cast<double>(maxEpochs_ - report.epoch)) +
                     " left");
  }
  return fields;
}

std::string TrainingProgress::EpochText(int64_t epoch) const {
  return "epoch " + EpochCount(epoch);
}

std::string TrainingProgress::EpochCount(int64_t epoch) const {
  return std::to_string(epoch) + "/" + std::to_string(maxEpochs_);
}

std::string TrainingProgress::Drawing(int64_t epoch, const std::vector<std::string>& fields,
                                      int columns) const {
  if (columns <= 0) return Bar(epoch, kBarWidth) + " " + Join(fields, fields.size());
  // The last column stays empty: a line that fills the width makes some
  // terminals wrap the cursor to the next line.
  const std::size_t room = static_cast<std::size_t>(columns - 1);
  const auto withBar = [&](const std::string& text) {
    const std::size_t left = room - text.size();
    if (left < kMinBarWidth + 3) return text;
    return Bar(epoch, static_cast<int>(std::min<std::size_t>(kBarWidth, left - 3))) + " " + text;
  };
  // The fields go from the last, the least wanted, until the rest fit.
  for (std::size_t kept = fields.size(); kept > 0; --kept) {
    const std::string text = Join(fields, kept);
    if (text.size() <= room) return withBar(text);
  }
  const std::string count = EpochCount(epoch);
  if (count.size() <= room) return withBar(count);
  // Narrower still: a bar while its brackets and a mark fit, else nothing.
  return room >= 3 ? Bar(epoch, static_cast<int>(std::min<std::size_t>(kBarWidth, room - 2)))
                   : std::string();
}

std::string TrainingProgress::Bar(int64_t epoch, int width) const {
  const int64_t filled = maxEpochs_ > 0 ? epoch * width / maxEpochs_ : width;
  return "[" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(width - filled), '.') + "]";
}

}  // namespace talvo::cli
