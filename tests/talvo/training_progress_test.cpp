// The progress bar drawn on a pseudo-terminal of a set size: each drawing
// fits in the terminal's width less one column, read again at every
// drawing, so that a resized terminal keeps the bar on one line.
#include "app/talvo/training_progress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

using talvo::EpochReport;
using talvo::cli::ProgressStyle;
using talvo::cli::TerminalColumns;
using talvo::cli::TrainingProgress;

// A pseudo-terminal in raw mode (what is written arrives unchanged) whose
// size a test sets; the progress writes to its slave end.
class Terminal {
public:
  Terminal() {
    EXPECT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0) << errno;
    termios mode{};
    ::tcgetattr(slave_, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(slave_, TCSANOW, &mode);
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  ~Terminal() {
    ::close(slave_);
    ::close(master_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  int slave() const { return slave_; }
  void Resize(int columns) const {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    EXPECT_EQ(::ioctl(master_, TIOCSWINSZ, &size), 0) << errno;
  }
  // What has been written since the last call.
  std::string Take() const {
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = ::read(master_, chunk, sizeof chunk)) > 0;) text.append(chunk, n);
    return text;
  }

private:
  int master_ = -1;
  int slave_ = -1;
};

// One drawing, "\r<line>\033[K": the line, or a failure naming what came.
std::string LineOf(const std::string& drawing) {
  const std::string start = "\r", end = "\033[K";
  const bool framed = drawing.size() >= start.size() + end.size() && drawing.rfind(start, 0) == 0 &&
                      drawing.compare(drawing.size() - end.size(), end.size(), end) == 0;
  EXPECT_TRUE(framed) << testing::PrintToString(drawing);
  if (!framed) return drawing;
  return drawing.substr(start.size(), drawing.size() - start.size() - end.size());
}

constexpr int64_t kEpochs = 400;
// Epoch 399 of 400 a moment after the start: the time left rounds to 0 s.
const EpochReport kReport{399, 0.25, 0.5};

// The fields at epoch 399 are "epoch 399/400" (13 columns), "training
// error 0.25" (19), "validation error 0.5" (20) and "0s left" (7): 65
// columns with two spaces between them. A bar of width w takes w + 3
// columns with its space and shows 399 * w / 400 marks (rounded down).
struct WidthCase {
  int columns;
  const char* line;
};
const WidthCase kWidths[] = {
    // 0: a terminal that does not say; the full bar and every field.
    {0, "[#######################.] epoch 399/400  training error 0.25  validation error 0.5  0s left"},
    {200, "[#######################.] epoch 399/400  training error 0.25  validation error 0.5  0s left"},
    // 79 columns: the fields' 65 leave 14, a bar of 11.
    {80, "[##########.] epoch 399/400  training error 0.25  validation error 0.5  0s left"},
    // 65 columns: the fields exactly, no room for a bar.
    {66, "epoch 399/400  training error 0.25  validation error 0.5  0s left"},
    // 39 columns: two fields (34), too few left for the least bar (8 + 3).
    {40, "epoch 399/400  training error 0.25"},
    // 29 columns: one field (13) leaves 16, a bar of 13.
    {30, "[############.] epoch 399/400"},
    // 11 columns: the count alone.
    {12, "399/400"},
    // 4 columns: a bar of 2 marks, one filled.
    {5, "[#.]"},
    {3, ""},
    {1, ""},
};

TEST(TrainingProgressBar, FitsInTheTerminalLessOneColumn) {
  for (const WidthCase& c : kWidths) {
    Terminal terminal;
    terminal.Resize(c.columns);
    ASSERT_EQ(TerminalColumns(terminal.slave()), c.columns);
    TrainingProgress progress(ProgressStyle::kBar, kEpochs, terminal.slave());
    progress.Report(kReport);
    const std::string line = LineOf(terminal.Take());
    EXPECT_EQ(line, c.line) << c.columns << " columns";
    if (c.columns > 0) {
      EXPECT_LT(line.size(), static_cast<std::size_t>(c.columns));
    }
  }
}

// Narrowed between two drawings, as a user resizing the window does: the
// next drawing fits the new width, and the line ends once, at Finish.
TEST(TrainingProgressBar, ReadsTheWidthAgainAtEachDrawing) {
  Terminal terminal;
  terminal.Resize(200);
  TrainingProgress progress(ProgressStyle::kBar, kEpochs, terminal.slave());
  progress.Report(kReport);
  EXPECT_EQ(LineOf(terminal.Take()).size(), 92u);
  terminal.Resize(30);
  progress.Report({400, 0.125, 0.5});
  progress.Finish();
  const std::string end = terminal.Take();
  ASSERT_FALSE(end.empty());
  EXPECT_EQ(end.back(), '\n');
  // The last epoch and the time taken: "epoch 400/400" (13) and a full
  // bar of 13, as at 30 columns above.
  EXPECT_EQ(LineOf(end.substr(0, end.size() - 1)), "[#############] epoch 400/400");
}

TEST(TrainingProgressBar, NotATerminalHasNoWidth) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_EQ(TerminalColumns(ends[1]), 0);
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
