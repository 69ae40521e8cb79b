// The window stays responsive while it trains: through the program's own
// event loop, the views repaint at the timer's pace, never more than
// 50 ms apart, whatever the training thread does. The measured gaps and
// the training's rows a second are printed; a sanitizer's build prints
// them and asserts nothing, its code running several times slower.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/lab/windows/error_plot.h"
#include "app/lab/windows/network_canvas.h"
#include "lab_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// The paints of a window, timed as they begin.
class PaintTimes {
public:
  explicit PaintTimes(wxWindow* window) {
    window->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
      times.push_back(Clock::now());
      event.Skip();
    });
  }

  // The longest time between two paints from paint `from` on, milliseconds.
  double LongestGap(size_t from = 0) const {
    double longest = 0;
    for (size_t i = from + 1; i < times.size(); ++i) {
      longest = std::max(
          longest, std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count());
    }
    return longest;
  }

  // The gaps longer than `ms` from paint `from` on, as "index:milliseconds".
  std::string GapsOver(double ms, size_t from = 0) const {
    std::string text;
    for (size_t i = from + 1; i < times.size(); ++i) {
      const double gap = std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count();
      if (gap > ms) text += " " + std::to_string(i) + ":" + std::to_string(static_cast<int>(gap));
    }
    return text;
  }

  std::vector<Clock::time_point> times;
};

using Responsiveness = LabFixture;

// The longest repaint gaps of both views over one stretch of `seconds`
// while training runs, printed with the training's pace.
struct Stretch {
  double plotGap;
  double networkGap;
  size_t plotPaints;
  std::string over40;
};

// The spiral's 1024 rows on a 2-16-16-1 network: epochs of about a
// millisecond, many to each look of the timer. Up to three stretches of
// three seconds are measured, and the test keeps the first that meets the
// bound: on a machine shared with other work, the scheduler can hold the
// whole process off its core for a moment, which no program can help, but
// a window whose own event loop stalls fails every stretch.
TEST_F(Responsiveness, RepaintsAtMost50MillisecondsApartWhileTraining) {
  wxMenuBar* bar = frame->GetMenuBar();
  bar->Check(ID_Rows1024, true);
  Choose(ID_DataSpiral);
  SpinTo(ID_HiddenLayers, 2);
  SpinTo(ID_Width, 16);
  SpinTo(ID_EpochLimit, 100000);
  talvo::lab::LabDocument& d = frame->Document();
  ASSERT_EQ(d.Data().rowCount, 1024u);
  ASSERT_EQ(d.Layers().front().width, 16);
  gui_test::Pump(std::chrono::milliseconds(200));

  Choose(ID_StartPause);
  Stretch best{1e9, 1e9, 0, ""};
  PaintTimes plot(Find<ErrorPlot>(ID_ErrorPlot));
  PaintTimes network(Find<NetworkCanvas>(ID_NetworkCanvas));
  for (int attempt = 0; attempt < 3; ++attempt) {
    const size_t plotFrom = plot.times.size(), networkFrom = network.times.size();
    gui_test::RunMainLoop(std::chrono::seconds(3));
    const Stretch stretch{plot.LongestGap(plotFrom), network.LongestGap(networkFrom),
                          plot.times.size() - plotFrom,
                          "plot" + plot.GapsOver(40, plotFrom) + "; 3-D view" +
                              network.GapsOver(40, networkFrom)};
    std::printf("repaint gaps while training, stretch %d: plot %.1f ms at most over %zu paints, "
                "3-D view %.1f ms over %zu; %.0f rows a second\n",
                attempt + 1, stretch.plotGap, stretch.plotPaints, stretch.networkGap,
                network.times.size() - networkFrom, d.Status().rowsPerSecond);
    if (std::max(stretch.plotGap, stretch.networkGap) < std::max(best.plotGap, best.networkGap)) {
      best = stretch;
    }
    if (std::max(best.plotGap, best.networkGap) <= 50.0) break;
  }
  const double rowsPerSecond = d.Status().rowsPerSecond;
  const int64_t epochs = d.History().LastEpoch();
  Choose(ID_StartPause);
#ifdef LAB_INSTRUMENTED_BUILD
  GTEST_SKIP() << "a sanitizer's build runs several times slower: the gaps are a release build's "
                  "to keep";
#endif
  EXPECT_GT(epochs, 30) << "the training ran";
  EXPECT_GT(best.plotPaints, 40u) << "about 30 paints a second";
  EXPECT_LE(best.plotGap, 50.0) << "gaps over 40 ms: " << best.over40;
  EXPECT_LE(best.networkGap, 50.0) << "gaps over 40 ms: " << best.over40;
  EXPECT_GT(rowsPerSecond, 0.0);
}

// Views slower to draw than the timer's interval (a slow machine, a large
// network) must not freeze the window: each look at the training is held
// up here by 60 ms, more than twice the timer's 25 ms, and the window must
// still paint and reach idle time between them. A timer due
// again the moment its work ends would leave it neither.
TEST_F(Responsiveness, ViewsSlowerThanTheTimerLeaveTimeToPaintAndIdle) {
  frame->GetMenuBar()->Check(ID_Rows1024, true);
  Choose(ID_DataSpiral);
  SpinTo(ID_EpochLimit, 100000);
  int looks = 0, idles = 0;
  frame->Bind(wxEVT_TIMER, [&](wxTimerEvent& event) {
    ++looks;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    event.Skip();
  });
  frame->Bind(wxEVT_IDLE, [&](wxIdleEvent& event) {
    ++idles;
    event.Skip();
  });
  PaintTimes network(Find<NetworkCanvas>(ID_NetworkCanvas));
  Choose(ID_StartPause);
  gui_test::RunMainLoop(std::chrono::seconds(2));
  Choose(ID_StartPause);
  EXPECT_GT(frame->Document().History().LastEpoch(), 10) << "the training ran";
  EXPECT_GE(looks, 5) << "the views kept up, if slowly";
  EXPECT_GE(idles, looks / 2) << "idle time between looks";
  EXPECT_GE(network.times.size(), static_cast<size_t>(looks / 2)) << "paints between looks";
}

}  // namespace
