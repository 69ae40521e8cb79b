// The rows' dots over the boundary, as the screen shows them: each dot's
// centre in its desired class's colour whatever the row count, so that both
// classes stay visible where the dots crowd (the spiral's 1024 and 4096
// rows without noise); sparse dots keep their white rings.
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/lab/windows/boundary_view.h"
#include "lab_fixture.h"
#include "screen_pixels.h"
#include "talvo/network_files.h"
#include "temp_dir.h"

namespace {

using BoundaryDots = LabFixture;

// The fill of a dot of desired output `desired`: the scale's colour darkened
// to two thirds, as BoundaryView's class comment says.
wxColour FillOf(float desired) {
  const wxColour c = BoundaryView::ColourOf(desired);
  return wxColour(c.Red() * 2 / 3, c.Green() * 2 / 3, c.Blue() * 2 / 3);
}

bool Near(const wxColour& a, const wxColour& b) {
  return std::abs(a.Red() - b.Red()) <= 2 && std::abs(a.Green() - b.Green()) <= 2 &&
         std::abs(a.Blue() - b.Blue()) <= 2;
}

struct DotsCase {
  int set;   // the Data menu's item
  int rows;  // the Rows submenu's item
  const char* name;
};

const DotsCase kDense[] = {
    {ID_DataSpiral, ID_Rows1024, "spiral, 1024 rows"},
    {ID_DataSpiral, ID_Rows4096, "spiral, 4096 rows"},
    {ID_DataTwoMoons, ID_Rows4096, "two moons, 4096 rows"},
    {ID_DataSpiral, ID_Rows64, "spiral, 64 rows"},
};

// Of each class's rows, how many there are and how many have their dot's
// centre pixel in the class's colour on the screen now.
struct ClassShares {
  int rows[2] = {0, 0};
  int shown[2] = {0, 0};
  bool BothAtLeast(int percent) const {
    return shown[0] * 100 >= rows[0] * percent && shown[1] * 100 >= rows[1] * percent;
  }
};

ClassShares SharesOnScreen(const BoundaryView& boundary, const talvo::DataSet& data) {
  ClassShares s;
  const wxImage screen = ReadScreenOf(boundary);
  if (!screen.IsOk()) return s;
  for (std::size_t r = 0; r < data.rowCount; ++r) {
    const float desired = data.OutputsOf(r)[0];
    const int cls = desired > 0.5f ? 1 : 0;
    ++s.rows[cls];
    const wxPoint centre = boundary.PixelOf(data.InputsOf(r)[0], data.InputsOf(r)[1]);
    if (Near(ColourAt(screen, centre), FillOf(desired))) ++s.shown[cls];
  }
  return s;
}

// A centre hidden under another dot's white ring counts against its class,
// and so does one under a dot of the other class (some of which crowded
// data must have where the classes meet). The repaint after a change of
// data is waited for, up to a loaded machine's few seconds.
TEST_F(BoundaryDots, ShowBothClassesAtAnyRowCount) {
  auto* boundary = Find<BoundaryView>(ID_BoundaryView);
  ASSERT_NE(boundary, nullptr);
  for (const DotsCase& c : kDense) {
    SCOPED_TRACE(c.name);
    frame->GetMenuBar()->Check(ID_NoiseNone, true);
    frame->GetMenuBar()->Check(c.rows, true);
    Choose(c.set);
    ClassShares s;
    gui_test::WaitUntil([&] {
      s = SharesOnScreen(*boundary, frame->Document().Data());
      return s.BothAtLeast(80);
    });
    for (int cls = 0; cls < 2; ++cls) {
      SCOPED_TRACE("class " + std::to_string(cls));
      ASSERT_GT(s.rows[cls], 0);
      EXPECT_GE(s.shown[cls], s.rows[cls] * 8 / 10) << s.shown[cls] << " of " << s.rows[cls];
    }
  }
}

// XOR's four corners stand apart: each dot keeps its white ring, which
// sets it off from a region of its own class.
TEST_F(BoundaryDots, SparseDotsKeepTheirWhiteRings) {
  auto* boundary = Find<BoundaryView>(ID_BoundaryView);
  ASSERT_NE(boundary, nullptr);
  gui_test::Pump(std::chrono::milliseconds(150));
  const wxImage screen = ReadScreenOf(*boundary);
  const talvo::DataSet& data = frame->Document().Data();
  ASSERT_EQ(data.rowCount, 4u);
  for (std::size_t r = 0; r < data.rowCount; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    const wxPoint centre = boundary->PixelOf(data.InputsOf(r)[0], data.InputsOf(r)[1]);
    EXPECT_TRUE(Near(ColourAt(screen, centre), FillOf(data.OutputsOf(r)[0])));
    // Just outside the fill, on the side of the dot inside the plane.
    const int toward = data.InputsOf(r)[0] > 0.5f ? -1 : 1;
    const wxColour ring = ColourAt(screen, {centre.x + toward * (BoundaryView::kDotRadius + 1),
                                            centre.y});
    EXPECT_TRUE(Near(ring, *wxWHITE)) << ring.GetAsString(wxC2S_CSS_SYNTAX);
  }
}

// The scale follows the output layer's range: a tanh output's -1 .. 1 on
// the colours of 0 .. 1, a logistic's as it is. A network of no hidden
// layer, weights 0 and bias -0.5 gives one output everywhere, which the
// middle of the plane (no dot there) shows.
TEST_F(BoundaryDots, TheScaleRunsOverTheOutputLayersRange) {
  auto* boundary = Find<BoundaryView>(ID_BoundaryView);
  ASSERT_NE(boundary, nullptr);
  for (const talvo::Activation a : {talvo::Activation::kTanh, talvo::Activation::kLogistic}) {
    SCOPED_TRACE(talvo::ActivationName(a));
    talvo::Network net(2, {{1, a, 1.0f}});
    ASSERT_TRUE(net.ImportWeights({0.0f, 0.0f, -0.5f}));
    const float y = net.Evaluate({0.5f, 0.5f})[0];
    const float onScale = a == talvo::Activation::kTanh ? (y + 1.0f) / 2.0f : y;
    TempDir dir;
    dir.Write("one.net", talvo::NetworkFileText(net));
    ASSERT_TRUE(frame->OpenNetworkFile(dir.Path("one.net")));
    const wxColour expected = BoundaryView::ColourOf(onScale);
    wxColour seen;
    EXPECT_TRUE(gui_test::WaitUntil([&] {
      seen = ColourAt(ReadScreenOf(*boundary), boundary->PixelOf(0.5, 0.5));
      return Near(seen, expected);
    })) << seen.GetAsString(wxC2S_CSS_SYNTAX) << " for " << y;
  }
}

}  // namespace
