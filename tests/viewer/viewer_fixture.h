#ifndef TALVO_TESTS_VIEWER_VIEWER_FIXTURE_H
#define TALVO_TESTS_VIEWER_VIEWER_FIXTURE_H

#include <vector>

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>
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
  void Choose(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame.get());
    frame->ProcessWindowEvent(event);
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

  // One mouse event on the canvas at client (x, y), through its event table.
  void Mouse(wxEventType type, int x, int y, bool left, bool right) {
    wxMouseEvent event(type);
    event.SetEventObject(canvas.get());
    event.SetPosition(wxPoint(x, y));
    event.SetLeftDown(left);
    event.SetRightDown(right);
    canvas->ProcessWindowEvent(event);
  }

  wxWeakRef<ViewerFrame> frame;
  wxWeakRef<SceneCanvas> canvas;
};

#endif
