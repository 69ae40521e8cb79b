#ifndef TALVO_TESTS_SIMULATOR_SIMULATOR_FIXTURE_H
#define TALVO_TESTS_SIMULATOR_SIMULATOR_FIXTURE_H

#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include "app/simulator/diagram_frame.h"
#include "app/simulator/perceptron_dialog.h"
#include "app/simulator/simulator_frame.h"
#include "app/simulator/simulator_ids.h"
#include "gui_test.h"
#include "scene/scene_canvas.h"
#include "x11_windows.h"

using gui_test::TopLevels;

// The diagram's canvas, its first child; null when it has none.
inline SceneCanvas* CanvasOf(const DiagramFrame* diagram) {
  return diagram->GetChildren().empty()
             ? nullptr
             : dynamic_cast<SceneCanvas*>(diagram->GetChildren().front());
}

// Sends a click from the button with `id` in `window`, as pressing it does;
// the command travels up from the button to the window.
inline void PressButton(wxWindow* window, int id) {
  auto* button = dynamic_cast<wxButton*>(window->FindWindow(id));
  ASSERT_NE(button, nullptr) << "no button " << id;
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

// The simulator's main window as SimulatorApp::OnInit makes it, shown; the
// scene state starts fresh. Every window left at the end is destroyed with
// the main window, and none may remain.
class SimulatorFixture : public ::testing::Test {
protected:
  void SetUp() override {
    sceneState = SceneState{};
    frame = new SimulatorFrame("Talvo Simulator", wxPoint(0, 0), wxSize(450, 45),
                               wxDEFAULT_FRAME_STYLE);
    frame->Show(true);
    ASSERT_TRUE(gui_test::WaitUntil([] { return gui_test::CountMappedWindows("Talvo Simulator"); }));
  }

  void TearDown() override {
    if (frame) frame->Destroy();
    gui_test::ProcessIdle();
    EXPECT_TRUE(wxTopLevelWindows.empty()) << "windows outlived the main window";
    sceneState = SceneState{};
  }

  // Chooses "&New" > "&Perceptron" and returns the new panel.
  PerceptronDialog* OpenPanel() {
    const size_t before = TopLevels<PerceptronDialog>().size();
    gui_test::SendMenuCommand(*frame, ID_Perceptron);
    const auto panels = TopLevels<PerceptronDialog>();
    EXPECT_EQ(panels.size(), before + 1);
    return panels.empty() ? nullptr : panels.back();
  }

  // Presses "Show Diag" on `panel` and returns the new diagram window.
  static DiagramFrame* ShowDiagram(PerceptronDialog* panel) {
    const size_t before = TopLevels<DiagramFrame>().size();
    PressButton(panel, ID_ShowDiag);
    const auto diagrams = TopLevels<DiagramFrame>();
    EXPECT_EQ(diagrams.size(), before + 1);
    return diagrams.empty() ? nullptr : diagrams.back();
  }

  wxWeakRef<SimulatorFrame> frame;
};

#endif
