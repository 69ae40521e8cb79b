// The ways the viewer ends: "&Close" and the frame's close box, with
// Settings windows open, closed or none. The frame goes at the next idle
// time and takes the canvas and every Settings window with it; with no
// top-level window left the toolkit ends the event loop.
#include <wx/app.h>
#include <wx/uiaction.h>

#include "viewer_fixture.h"

namespace {

struct Ending {
  const char* name;
  bool byCloseBox;  // else "&Close"
  int opened;       // Settings windows opened first
  int closed;       // of which closed again (hidden)
};

void PrintTo(const Ending& ending, std::ostream* os) { *os << ending.name; }

const Ending kEndings[] = {
    {"CloseWithoutSettings", false, 0, 0},
    {"CloseWithSettingsOpen", false, 2, 0},
    {"CloseWithSettingsOpenAndHidden", false, 3, 1},
    {"CloseWithSettingsAllHidden", false, 2, 2},
    {"CloseBoxWithoutSettings", true, 0, 0},
    {"CloseBoxWithSettingsOpenAndHidden", true, 3, 2},
};

class ProgramEnd : public ViewerFixture, public ::testing::WithParamInterface<Ending> {};

TEST_P(ProgramEnd, DestroysTheFrameAndEverySettingsWindowAtIdleTime) {
  const Ending& ending = GetParam();
  for (int i = 0; i < ending.opened; ++i) OpenSettings();
  for (int i = 0; i < ending.closed; ++i) {
    ASSERT_TRUE(gui_test::SendCloseRequest("Settings"));
    ASSERT_TRUE(gui_test::WaitUntil([&] {
      return gui_test::CountMappedWindows("Settings") == ending.opened - i - 1;
    }));
  }
  std::vector<wxWeakRef<wxDialog>> settings;
  for (wxDialog* dialog : SettingsWindows()) settings.emplace_back(dialog);
  ASSERT_EQ(settings.size(), static_cast<size_t>(ending.opened));

  if (ending.byCloseBox) {
    // Waiting for the request pumps idle time too, which may already
    // delete the frame.
    ASSERT_TRUE(gui_test::SendCloseRequest(kViewerTitle));
    ASSERT_TRUE(gui_test::WaitUntil(
        [&] { return !frame || wxTheApp->IsScheduledForDestruction(frame.get()); }));
  } else {
    Choose(wxID_EXIT);
    ASSERT_TRUE(frame) << "the deletion waits for idle time";
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame.get()));
  }

  gui_test::ProcessIdle();
  EXPECT_FALSE(frame);
  EXPECT_FALSE(canvas);
  for (const auto& dialog : settings) EXPECT_FALSE(dialog) << "a Settings window outlived the frame";
  EXPECT_TRUE(wxTopLevelWindows.IsEmpty()) << "nothing left to keep the event loop going";
  // The X server learns of it once the toolkit's requests reach it.
  EXPECT_TRUE(gui_test::WaitUntil([] {
    return !gui_test::ScreenRectOf(kViewerTitle) && gui_test::CountMappedWindows("Settings") == 0;
  }));
}

INSTANTIATE_TEST_SUITE_P(Viewer, ProgramEnd, ::testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

using ProgramEndFromTheMenu = ViewerFixture;

// The real menu, from the keyboard: Alt+W opens "&Window", C is "&Close".
TEST_F(ProgramEndFromTheMenu, CloseChosenWithTheKeyboardEndsTheProgram) {
  OpenSettings();
  // Clear of the Settings window, which would take the keys.
  ChooseByKeyboard('c', wxPoint(380, 20));
  ASSERT_TRUE(gui_test::WaitUntil([&] { return !frame; })) << "the frame was never destroyed";
  EXPECT_TRUE(wxTopLevelWindows.IsEmpty());
}

}  // namespace
