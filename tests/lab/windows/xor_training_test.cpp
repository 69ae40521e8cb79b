// The README's first network (talvo new, in a process of its own) trained
// on XOR to a target error in the window, as a user does it: it takes the
// README's 39 epochs; the boundary on the screen shows each corner's
// desired class beside its dot, and the plot a falling training curve.
#include <cmath>
#include <string>

#include <wx/statusbr.h>

#include "app/lab/windows/boundary_view.h"
#include "app/lab/windows/error_plot.h"
#include "lab_fixture.h"
#include "run_program.h"
#include "screen_pixels.h"
#include "temp_dir.h"

namespace {

using XorTraining = LabFixture;

// Whether `c` is on the output-0 end of the scale (orange: far more red
// than blue) or the output-1 end (blue), as the README's scale says.
bool LooksOrange(const wxColour& c) { return c.Red() > c.Blue() + 80; }
bool LooksBlue(const wxColour& c) { return c.Blue() > c.Red() + 80; }

bool NearTrainingColour(const wxColour& c) {
  const wxColour& t = ErrorPlot::kTrainingColour;
  return std::abs(c.Red() - t.Red()) < 40 && std::abs(c.Green() - t.Green()) < 40 &&
         std::abs(c.Blue() - t.Blue()) < 40;
}

TEST_F(XorTraining, ReachesTheTargetAndShowsTheClassesAndAFallingCurve) {
  TempDir dir;
  std::string said;
  ASSERT_EQ(RunProgram({TALVO_PROGRAM, "new", "--inputs", "2", "--outputs", "1", "--hidden-layers",
                        "1", "--width", "3", "-o", dir.Path("xor.net")},
                       &said),
            0)
      << said;
  ASSERT_TRUE(frame->OpenNetworkFile(dir.Path("xor.net")));
  TypeInto(ID_TargetError, "0.0001");
  Choose(ID_StartPause);
  ASSERT_TRUE(WaitUntilTrained());
  talvo::lab::LabDocument& d = frame->Document();
  ASSERT_EQ(d.Status().stop, talvo::StopReason::kTargetError);
  // The README's run of talvo train on the same network and data:
  // "epoch 39/1000  training error 5.66734e-05".
  EXPECT_EQ(d.History().LastEpoch(), 39);
  EXPECT_EQ(Status(1), "training error 5.66734e-05");
  EXPECT_EQ(Status(4), "reached the target error after 39 epochs");
  gui_test::Pump(std::chrono::milliseconds(200));

  // Beside each corner's dot (outwards, clear of its ring) the boundary
  // shows the corner's class: XOR of its coordinates.
  auto* boundary = Find<BoundaryView>(ID_BoundaryView);
  ASSERT_NE(boundary, nullptr);
  ASSERT_TRUE(boundary->IsShown());
  const wxImage screen = ReadScreenOf(*boundary);
  ASSERT_TRUE(screen.IsOk());
  for (const auto& [x1, x2] : {std::pair{0, 0}, {0, 1}, {1, 0}, {1, 1}}) {
    SCOPED_TRACE(wxString::Format("corner (%d, %d)", x1, x2).ToStdString());
    const wxPoint dot = boundary->PixelOf(x1, x2);
    const wxPoint outwards(dot.x + (x1 == 0 ? -8 : 8), dot.y + (x2 == 0 ? 8 : -8));
    const wxColour c = ColourAt(screen, outwards);
    if ((x1 ^ x2) == 1) EXPECT_TRUE(LooksBlue(c)) << c.GetAsString(wxC2S_CSS_SYNTAX);
    else EXPECT_TRUE(LooksOrange(c)) << c.GetAsString(wxC2S_CSS_SYNTAX);
  }

  // The training curve on the screen: where epoch 1's error is drawn, and
  // lower at epoch 39, by the plot's own axes; the errors fall from
  // 0.319 to 5.7e-5.
  auto* plot = Find<ErrorPlot>(ID_ErrorPlot);
  ASSERT_NE(plot, nullptr);
  const wxImage shown = ReadScreenOf(*plot);
  const auto curveNear = [&](const wxPoint& p) {
    for (int dy = -3; dy <= 3; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) {
        if (NearTrainingColour(ColourAt(shown, p + wxPoint(dx, dy)))) return true;
      }
    }
    return false;
  };
  const double first = d.History().ReportAt(1).trainingError;
  const double last = d.History().ReportAt(39).trainingError;
  ASSERT_GT(first, 100 * last);
  const wxPoint start = plot->PixelOf(1, first);
  const wxPoint end = plot->PixelOf(39, last);
  EXPECT_LT(start.y + 50, end.y) << "the curve falls across the plot";
  EXPECT_TRUE(curveNear(start));
  EXPECT_TRUE(curveNear(end));
  EXPECT_FALSE(curveNear(wxPoint(end.x, start.y))) << "nothing high at the end";
  EXPECT_FALSE(curveNear(wxPoint(start.x + 2, end.y))) << "nothing low at the start";
}

}  // namespace
