#ifndef TALVO_TESTS_VIEWER_VIEWER_FIXTURE_H
#define TALVO_TESTS_VIEWER_VIEWER_FIXTURE_H

#include <chrono>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "app/viewer/viewer_frame.h"
#include "app/viewer/viewer_ids.h"
#include "gl_pixels.h"
#include "gui_test.h"
#include "scene/scene_canvas.h"
#include "x11_windows.h"

constexpr const char* kViewerTitle = "Orbelt OpenGL Demo";

// The viewer as it is after start-up: its window open, shown and painted,
// on a fresh process-wide scene state. Members are public so that tables
// of user roads can drive it.
class ViewerFixture : public ::testing::Test {
public:
  void SetUp() override {
    sceneState = SceneState{};
    frame = OpenViewerWindow();
    canvas = frame->canvas;
    ASSERT_TRUE(gui_test::WaitUntil([] { return gui_test::ScreenRectOf(kViewerTitle).has_value(); }))
        << "the viewer window was never mapped";
    ASSERT_TRUE(gui_test::WaitUntil([&] { return gui_test::ReadScreen(*canvas).CountLit() > 0; }))
        << "the canvas never showed the scene";
  }

  void TearDown() override {
    if (frame) frame->Destroy();
    gui_test::ProcessIdle();
    sceneState = SceneState{};
  }

  // A menu command, as the menu sends it, through the frame's event table.
  void Choose(int id) { gui_test::SendMenuCommand(*frame, id); }

  // Puts the real pointer over the canvas at client position `at` and
  // gives the canvas the focus: bare Xvfb gives the keyboard to the window
  // under the pointer.
  void KeyboardToCanvas(wxPoint at = wxPoint(20, 20)) {
    wxUIActionSimulator user;
    user.MouseMove(canvas->ClientToScreen(at));
    canvas->SetFocus();
    gui_test::Pump();
  }

  // Chooses the "&Window" item whose mnemonic is `item` with the real
  // keyboard, Alt+W then the mnemonic, the keyboard given to the canvas
  // at `at`.
  void ChooseByKeyboard(char item, wxPoint at = wxPoint(20, 20)) {
    KeyboardToCanvas(at);
    wxUIActionSimulator user;
    user.Char('w', wxMOD_ALT);
    gui_test::Pump(std::chrono::milliseconds(200));
    user.Char(item);
  }

  // Chooses "&Settings" and waits until the new window is on the screen.
  wxDialog* OpenSettings() {
    const size_t before = SettingsWindows().size();
    const int mapped = gui_test::CountMappedWindows("Settings");
    Choose(ID_Settings);
    const auto windows = SettingsWindows();
    EXPECT_EQ(windows.size(), before + 1);
    EXPECT_TRUE(gui_test::WaitUntil(
        [&] { return gui_test::CountMappedWindows("Settings") == mapped + 1; }));
    return windows.empty() ? nullptr : windows.back();
  }

  // Every Settings window of the frame, shown or hidden, oldest first.
  std::vector<wxDialog*> SettingsWindows() const {
    std::vector<wxDialog*> found;
    for (wxWindow* child : frame->GetChildren()) {
      if (auto* dialog = dynamic_cast<wxDialog*>(child)) found.push_back(dialog);
    }
    return found;
  }

  // The value field of a Settings window: 0 for X, 1 for Y.
  static wxTextCtrl* Field(wxDialog* settings, int which) {
    std::vector<wxTextCtrl*> fields;
    for (wxWindow* child : settings->GetChildren()) {
      if (auto* field = dynamic_cast<wxTextCtrl*>(child)) fields.push_back(field);
    }
    return which < static_cast<int>(fields.size()) ? fields[which] : nullptr;
  }

  // Gives the frame a new outer size and waits until the X server shows it
  // and the canvas has followed: the X window changes first, the toolkit's
  // layout when GTK has allocated the new size.
  void ResizeFrame(wxSize size) {
    frame->SetSize(size);
    EXPECT_TRUE(gui_test::WaitUntil([&] {
      const auto outer = gui_test::ScreenRectOf(kViewerTitle);
      const wxRect scene = canvas->GetScreenRect();
      return outer && outer->GetSize() == size && scene.GetBottomRight() == outer->GetBottomRight();
    })) << "the canvas never reached the corner of the frame at " << size.x << "x" << size.y;
  }

  wxWeakRef<ViewerFrame> frame;
  wxWeakRef<SceneCanvas> canvas;
};

#endif
