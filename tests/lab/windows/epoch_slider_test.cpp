// The slider over the epochs: an earlier epoch's network bit for bit (what
// Train gives after as many epochs), and its boundary and plot exactly as
// the screen showed them then; saving what is shown; following the last
// epoch only from the right end.
#include <cstring>

#include <wx/slider.h>

#include "app/lab/windows/boundary_view.h"
#include "app/lab/windows/error_plot.h"
#include "lab_core_support.h"
#include "lab_fixture.h"
#include "screen_pixels.h"
#include "talvo/files.h"
#include "talvo/network_files.h"
#include "talvo/training.h"
#include "temp_dir.h"

namespace {

using EpochSlider = LabFixture;

// Compares size and the RGB bytes, three per pixel, so a difference anywhere fails; an image that
// could not be read never matches, even another unread one.
bool SameImage(const wxImage& a, const wxImage& b) {
  return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() &&
         std::memcmp(a.GetData(), b.GetData(),
                     static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3) == 0;
}

// Twelve epochs are trained first, so the history holds every epoch the slider can reach, from 0
// to 12.
TEST_F(EpochSlider, RestoresAnEarlierEpochBitForBitAndAsItWasShown) {
  talvo::lab::LabDocument& d = frame->Document();
  const talvo::Network start = d.NetworkAt(0);
  SpinTo(ID_EpochLimit, 12);
  Choose(ID_StartPause);
  ASSERT_TRUE(WaitUntilTrained());
  ASSERT_EQ(d.History().LastEpoch(), 12);
  gui_test::Pump(std::chrono::milliseconds(150));
  auto* boundary = Find<BoundaryView>(ID_BoundaryView);
  auto* plot = Find<ErrorPlot>(ID_ErrorPlot);
  auto* slider = Find<wxSlider>(ID_EpochSlider);
  EXPECT_EQ(slider->GetMax(), 12);
  EXPECT_EQ(slider->GetValue(), 12);

  // The epochs come out of order and include 0, the untrained start. For each one, a fresh Train
  // from `start` with maxEpochs set to that epoch gives the weights that must be shown; epoch 5,
  // for example, is five epochs of Train.
  for (const int epoch : {5, 1, 0, 11}) {
    SCOPED_TRACE("epoch " + std::to_string(epoch));
    SlideTo(epoch);
    EXPECT_EQ(frame->ShownEpoch(), epoch);
    talvo::Network expected = start;
    talvo::TrainingOptions o = d.Options();
    o.maxEpochs = epoch;
    talvo::Train(expected, d.Data(), o);
    EXPECT_TRUE(SameBits(frame->ShownNetwork().Weights(), expected.Weights()));
    EXPECT_EQ(Status(0), wxString::Format("epoch %d", epoch));
  }

  // The views at epoch 5, then at 12, then at 5 again: the same pixels.
  SlideTo(5);
  // Pumping lets the views repaint before their pixels are read.
  gui_test::Pump(std::chrono::milliseconds(150));
  const wxImage boundaryAt5 = ReadScreenOf(*boundary);
  const wxImage plotAt5 = ReadScreenOf(*plot);
  SlideTo(12);
  gui_test::Pump(std::chrono::milliseconds(150));
  // Epochs 5 and 12 must look different, or the later match would prove nothing.
  EXPECT_FALSE(SameImage(boundaryAt5, ReadScreenOf(*boundary))) << "epoch 12 looks different";
  EXPECT_FALSE(SameImage(plotAt5, ReadScreenOf(*plot)));
  SlideTo(5);
  gui_test::Pump(std::chrono::milliseconds(150));
  EXPECT_TRUE(SameImage(boundaryAt5, ReadScreenOf(*boundary)));
  EXPECT_TRUE(SameImage(plotAt5, ReadScreenOf(*plot)));

  // Saving writes the network shown.
  TempDir dir;
  // The slider is still at 5 here, so the file must hold epoch 5's network and not epoch 12's.
  ASSERT_TRUE(frame->SaveNetworkFile(dir.Path("five.net")));
  EXPECT_EQ(dir.Read("five.net"), talvo::NetworkFileText(frame->ShownNetwork()));
  EXPECT_TRUE(d.HasUnsavedTraining()) << "epochs 6 to 12 are not in the file";
}

TEST_F(EpochSlider, FollowsTheTrainingOnlyFromItsRightEnd) {
  talvo::lab::LabDocument& d = frame->Document();
  SpinTo(ID_EpochLimit, 10);
  Choose(ID_StartPause);
  ASSERT_TRUE(WaitUntilTrained());
  SlideTo(4);
  SpinTo(ID_EpochLimit, 30);
  Choose(ID_StartPause);
  // Both conditions are waited for, so the check of the shown epoch runs only after the training
  // has ended.
  ASSERT_TRUE(gui_test::WaitUntil([&] { return d.History().LastEpoch() == 30 && !d.Running(); }));
  gui_test::Pump(std::chrono::milliseconds(100));
  EXPECT_EQ(frame->ShownEpoch(), 4) << "held where the user left it";
  EXPECT_EQ(Find<wxSlider>(ID_EpochSlider)->GetMax(), 30);

  // Back at the right end, the slider follows the training again, up to the new limit of 50.
  SlideTo(30);
  SpinTo(ID_EpochLimit, 50);
  Choose(ID_StartPause);
  ASSERT_TRUE(gui_test::WaitUntil([&] { return frame->ShownEpoch() == 50; }));
  EXPECT_EQ(Find<wxSlider>(ID_EpochSlider)->GetValue(), 50);
}

}  // namespace
