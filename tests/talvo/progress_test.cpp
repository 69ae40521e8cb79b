// talvo train's progress on standard error: on a terminal one bar redrawn in
// place with \r (at most ten times a second), through a pipe plain lines,
// and with --quiet nothing at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "talvo/files.h"
#include "talvo_process.h"
#include "temp_dir.h"
#include "test_data.h"

namespace {

constexpr int kEpochs = 400;

// A network and 1,000 rows that take a while to train for kEpochs epochs,
// a validation share held out so that both errors show.
class Progress : public testing::Test {
protected:
  void SetUp() override {
    NewNetwork(dir / "net", 4, 2, 2, 12);
    talvo::SaveData(RandomData(4, 2, 1000, 3), dir / "rows.data", talvo::DataFormat::kFann);
  }

  TalvoOutcome Train(bool terminal, bool quiet, int columns = 0) {
    TalvoRun run;
    run.terminalColumns = columns;
    run.args = {"train", dir / "net", dir / "rows.data", "-o", dir / "out", "--epochs",
                std::to_string(kEpochs), "--validation", "0.2", "--patience", "0"};
    if (quiet) run.args.push_back("--quiet");
    run.stderrOnTerminal = terminal;
    return RunTalvo(run);
  }

  TempDir dir;
};

// The epoch a progress text shows: the number after "epoch ".
long EpochOf(const std::string& text) {
  const std::size_t at = text.find("epoch ");
  return at == std::string::npos ? -1 : std::stol(text.substr(at + 6));
}

TEST_F(Progress, OnATerminalIsOneBarRedrawnInPlace) {
  const TalvoOutcome outcome = Train(true, false);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // The bar's line, then the summary on lines of their own.
  const std::size_t barEnd = outcome.err.find('\n');
  ASSERT_NE(barEnd, std::string::npos) << outcome.err;
  const std::string bar = outcome.err.substr(0, barEnd);
  EXPECT_NE(outcome.err.find("reached the epoch limit after 400 epochs\ntraining error "),
            std::string::npos)
      << outcome.err;

  std::vector<std::string> drawings;
  for (std::size_t at = bar.find('\r'); at != std::string::npos;) {
    const std::size_t next = bar.find('\r', at + 1);
    drawings.push_back(bar.substr(at + 1, next == std::string::npos ? next : next - at - 1));
    at = next;
  }
  ASSERT_GE(drawings.size(), 2u) << "the first epoch and the end are always drawn";
  EXPECT_EQ(bar.find('\r'), 0u);
  // One drawing for the first epoch, at most one each tenth of a second
  // after it, and the last again at the end.
  EXPECT_LE(drawings.size(), 3 + static_cast<std::size_t>(outcome.seconds * 10))
      << drawings.size() << " drawings in " << outcome.seconds << " s";
  long previous = 0;
  for (const std::string& d : drawings) {
    EXPECT_EQ(d.rfind("[", 0), 0u) << d;
    EXPECT_NE(d.find("training error "), std::string::npos) << d;
    EXPECT_NE(d.find("validation error "), std::string::npos) << d;
    EXPECT_GE(EpochOf(d), previous) << d;
    previous = EpochOf(d);
  }
  EXPECT_EQ(EpochOf(drawings.front()), 1);
  EXPECT_NE(drawings.front().find(" left"), std::string::npos) << drawings.front();
  EXPECT_NE(drawings.back().find("epoch 400/400"), std::string::npos) << drawings.back();
  EXPECT_NE(drawings.back().find("took "), std::string::npos) << drawings.back();
}

// On a narrow terminal every drawing keeps to the width less one column,
// so none wraps; the bar narrows and the last fields go (the drawing
// itself is tested in training_progress_test.cpp).
TEST_F(Progress, OnANarrowTerminalEveryDrawingFits) {
  for (const int columns : {40, 30, 12}) {
    const TalvoOutcome outcome = Train(true, false, columns);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string bar = outcome.err.substr(0, outcome.err.find('\n'));
    ASSERT_EQ(bar.rfind('\r', 0), 0u) << outcome.err;
    int drawings = 0;
    for (std::size_t at = 0; at != std::string::npos; ++drawings) {
      const std::size_t next = bar.find('\r', at + 1);
      std::string drawing = bar.substr(at + 1, next == std::string::npos ? next : next - at - 1);
      ASSERT_GE(drawing.size(), 3u);
      EXPECT_EQ(drawing.substr(drawing.size() - 3), "\033[K");
      drawing.resize(drawing.size() - 3);
      EXPECT_LT(drawing.size(), static_cast<std::size_t>(columns)) << drawing;
      EXPECT_NE(drawing.find("/400"), std::string::npos) << drawing;
      at = next;
    }
    EXPECT_GE(drawings, 2) << outcome.err;
  }
}

TEST_F(Progress, ThroughAPipeIsPlainLines) {
  const TalvoOutcome outcome = Train(false, false);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err.find('\r'), std::string::npos);
  EXPECT_EQ(outcome.err.find('\033'), std::string::npos);
  const std::vector<std::string> lines = Lines(outcome.err);
  ASSERT_GE(lines.size(), 4u) << outcome.err;
  // The progress lines, then the summary's two.
  const std::vector<std::string> progress(lines.begin(), lines.end() - 2);
  EXPECT_EQ(progress.front().rfind("epoch 1/400  training error ", 0), 0u) << progress.front();
  EXPECT_EQ(progress.back().rfind("epoch 400/400  training error ", 0), 0u) << progress.back();
  EXPECT_NE(progress.back().find("took "), std::string::npos) << progress.back();
  // The first epoch's line and the last's, and one every few seconds.
  EXPECT_LE(progress.size(), 3 + static_cast<std::size_t>(outcome.seconds / 4)) << outcome.err;
  for (const std::string& line : progress) {
    EXPECT_NE(line.find("validation error "), std::string::npos) << line;
  }
  EXPECT_EQ(lines[lines.size() - 2], "reached the epoch limit after 400 epochs");
}

TEST_F(Progress, QuietShowsNothingOnATerminalOrAPipe) {
  for (const bool terminal : {true, false}) {
    const TalvoOutcome outcome = Train(terminal, true);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "") << (terminal ? "terminal" : "pipe");
    EXPECT_EQ(outcome.out, "");
    EXPECT_TRUE(FileExists(dir / "out"));
  }
}

}  // namespace
