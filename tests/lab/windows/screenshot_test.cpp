// The README's screenshot: two moons learnt by a 2-8-8-1 network, the
// window as the screen shows it, written into the build tree (where
// LAB_SCREENSHOT says; the README names it), never into the sources.
#include <cstdio>
#include <optional>

#include <wx/image.h>

#include "lab_fixture.h"
#include "screen_pixels.h"

namespace {

using Screenshot = LabFixture;

TEST_F(Screenshot, OfTwoMoonsLearntIsWrittenIntoTheBuildTree) {
  wxMenuBar* bar = frame->GetMenuBar();
  bar->Check(ID_Rows256, true);
  bar->Check(ID_NoiseMedium, true);
  Choose(ID_DataTwoMoons);
  SpinTo(ID_HiddenLayers, 2);
  SpinTo(ID_Width, 8);
  SpinTo(ID_EpochLimit, 400);
  TypeInto(ID_Validation, "0.25");
  SpinTo(ID_Patience, 0);
  Choose(ID_StartPause);
  ASSERT_TRUE(WaitUntilTrained());
  gui_test::Pump(std::chrono::milliseconds(300));
  const std::optional<wxRect> outer = gui_test::ScreenRectOf(*frame);
  ASSERT_TRUE(outer.has_value());
  wxImage shot = ReadScreenRect(*outer);
  ASSERT_TRUE(shot.IsOk());
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  ASSERT_TRUE(shot.SaveFile(LAB_SCREENSHOT, wxBITMAP_TYPE_PNG));
  std::printf("screenshot: %s\n", LAB_SCREENSHOT);
  wxImage back(LAB_SCREENSHOT, wxBITMAP_TYPE_PNG);
  EXPECT_EQ(back.GetSize(), outer->GetSize());
}

}  // namespace
