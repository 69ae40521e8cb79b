// The README's screenshots: two moons learnt by a 2-8-8-1 network, and by
// a 2-16-8-1 tanh network with its panel alone, the window as the screen
// shows it, written into the build tree (where LAB_SCREENSHOT says, the
// others beside it; the README names them), never into the sources.
#include <cstdio>
#include <string>
#include <optional>

#include <wx/image.h>

#include "lab_fixture.h"
#include "screen_pixels.h"

namespace {

using Screenshot = LabFixture;

// `name` beside LAB_SCREENSHOT.
std::string BesideTheScreenshot(const std::string& name) {
  const std::string first = LAB_SCREENSHOT;
  return first.substr(0, first.rfind('/') + 1) + name;
}

// Writes what the screen shows in `outer` to `path` as PNG and reads it
// back.
void WriteShot(const std::optional<wxRect>& outer, const std::string& path) {
  ASSERT_TRUE(outer.has_value());
  wxImage shot = ReadScreenRect(*outer);
  ASSERT_TRUE(shot.IsOk());
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  ASSERT_TRUE(shot.SaveFile(path, wxBITMAP_TYPE_PNG));
  std::printf("screenshot: %s\n", path.c_str());
  wxImage back(path, wxBITMAP_TYPE_PNG);
  EXPECT_EQ(back.GetSize(), outer->GetSize());
}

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
  WriteShot(gui_test::ScreenRectOf(*frame), LAB_SCREENSHOT);
}

TEST_F(Screenshot, OfATanhNetworkOfTwoWidthsAndItsPanel) {
  wxMenuBar* bar = frame->GetMenuBar();
  bar->Check(ID_Rows256, true);
  bar->Check(ID_NoiseMedium, true);
  Choose(ID_DataTwoMoons);
  EnterInto(ID_HiddenWidths, "16, 8");
  PickIn(ID_HiddenActivation, "tanh");
  SpinTo(ID_EpochLimit, 300);
  TypeInto(ID_Validation, "0.25");
  SpinTo(ID_Patience, 0);
  Choose(ID_StartPause);
  ASSERT_TRUE(WaitUntilTrained());
  gui_test::Pump(std::chrono::milliseconds(300));
  WriteShot(gui_test::ScreenRectOf(*frame), BesideTheScreenshot("talvo-lab-tanh.png"));
  WriteShot(frame->FindWindow(ID_HiddenWidths)->GetParent()->GetScreenRect(),
            BesideTheScreenshot("talvo-lab-panel.png"));
}

}  // namespace
