// The window stays responsive while it trains: through the program's own
// event loop, the views repaint at the timer's pace, never more than
// 50 ms apart, whatever the training thread does. The measured gaps and
// the training's rows a second are printed; a sanitizer's build prints
// them and asserts nothing, its code running several times slower.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/lab/error_plot.h"
#include "app/lab/network_canvas.h"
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

  // The longest time between two paints, milliseconds.
  double LongestGap() const {
    double longest = 0;
    for (size_t i = 1; i < times.size(); ++i) {
      longest = std::max(
          longest, std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count());
    }
    return longest;
  }

  // The gaps longer than `ms`, as "index:milliseconds".
  std::string GapsOver(double ms) const {
    std::string text;
    for (size_t i = 1; i < times.size(); ++i) {
      const double gap = std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count();
      if (gap > ms) text += " " + std::to_string(i) + ":" + std::to_string(static_cast<int>(gap));
    }
    return text;
  }

  std::vector<Clock::time_point> times;
};

using Responsiveness = LabFixture;

// The spiral's 1024 rows on a 2-16-16-1 network: epochs of about a
// millisecond, many to each look of the timer, for three seconds.
TEST_F(Responsiveness, RepaintsAtMost50MillisecondsApartWhileTraining) {
  wxMenuBar* bar = frame->GetMenuBar();
  bar->Check(ID_Rows1024, true);
  Choose(ID_DataSpiral);
  SpinTo(ID_HiddenLayers, 2);
  SpinTo(ID_Width, 16);
  SpinTo(ID_EpochLimit, 100000);
  talvo::lab::LabDocument& d = frame->Document();
  ASSERT_EQ(d.Data().rowCount, 1024u);
  ASSERT_EQ(d.Shape().width, 16);
  gui_test::Pump(std::chrono::milliseconds(200));

  Choose(ID_StartPause);
  PaintTimes plot(Find<ErrorPlot>(ID_ErrorPlot));
  PaintTimes network(Find<NetworkCanvas>(ID_NetworkCanvas));
  gui_test::RunMainLoop(std::chrono::seconds(3));
  const double rowsPerSecond = d.Status().rowsPerSecond;
  const int64_t epochs = d.History().LastEpoch();
  Choose(ID_StartPause);

  std::printf("repaint gaps while training: plot %.1f ms at most over %zu paints, "
              "3-D view %.1f ms over %zu; %lld epochs, %.0f rows a second\n",
              plot.LongestGap(), plot.times.size(), network.LongestGap(), network.times.size(),
              static_cast<long long>(epochs), rowsPerSecond);
#ifdef LAB_INSTRUMENTED_BUILD
  GTEST_SKIP() << "a sanitizer's build runs several times slower: the gaps are a release build's "
                  "to keep";
#endif
  EXPECT_GT(epochs, 30) << "the training ran";
  EXPECT_GT(plot.times.size(), 40u) << "about 30 paints a second";
  EXPECT_LE(plot.LongestGap(), 50.0) << "gaps over 40 ms:" << plot.GapsOver(40);
  EXPECT_LE(network.LongestGap(), 50.0) << "gaps over 40 ms:" << network.GapsOver(40);
  EXPECT_GT(rowsPerSecond, 0.0);
}

}  // namespace
