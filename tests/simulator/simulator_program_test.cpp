// The simulator program itself, started as a user starts it, driven with
// the real mouse (XTest) and looked at through the X server.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "gui_test.h"
#include "x11_windows.h"

extern char** environ;

namespace {

using std::chrono::milliseconds;

// Waits up to `timeout` for `done`, sleeping in between; the windows under
// test belong to another process, so there is nothing of ours to pump.
template <class Done>
bool Eventually(Done done, milliseconds timeout = milliseconds(5000)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return static_cast<bool>(done());
    std::this_thread::sleep_for(milliseconds(10));
  }
  return true;
}

class Program : public ::testing::Test {
protected:
  void SetUp() override {
    // wxUIActionSimulator asks a realised window of ours for the screen's
    // scale; a small frame in a far corner keeps GTK from complaining that
    // there is none.
    scaleSource = new wxFrame(nullptr, wxID_ANY, "scale source", wxPoint(1200, 980),
                              wxSize(20, 20));
    scaleSource->Show();
    gui_test::Pump();
    char* argv[] = {const_cast<char*>(SIMULATOR_PROGRAM), nullptr};
    ASSERT_EQ(posix_spawn(&pid, SIMULATOR_PROGRAM, nullptr, nullptr, argv, environ), 0);
    ASSERT_TRUE(Eventually([&] { return gui_test::ScreenRectOf("Talvo Simulator", pid); }))
        << "the main window never showed";
  }

  void TearDown() override {
    if (scaleSource) scaleSource->Destroy();
    gui_test::ProcessIdle();
    if (pid > 0 && !ExitStatus(milliseconds(0))) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  // The program's exit status once it has ended within `timeout`.
  std::optional<int> ExitStatus(milliseconds timeout) {
    std::optional<int> status;
    Eventually(
        [&] {
          int raw = 0;
          if (waitpid(pid, &raw, WNOHANG) == pid) {
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            pid = -1;
          }
          return status.has_value();
        },
        timeout);
    return status;
  }

  // Clicks at a screen position with the left button.
  static void Click(int x, int y) {
    wxUIActionSimulator mouse;
    mouse.MouseMove(x, y);
    std::this_thread::sleep_for(milliseconds(100));
    mouse.MouseClick();
    std::this_thread::sleep_for(milliseconds(100));
  }

  pid_t pid = -1;
  wxWeakRef<wxFrame> scaleSource;
};

TEST_F(Program, StartsWithItsMainWindowAloneAtTheTopLeft) {
  EXPECT_EQ(gui_test::ScreenRectOf("Talvo Simulator", pid), wxRect(0, 0, 450, 45));
  EXPECT_EQ(gui_test::CountMappedWindows("Perceptron Simulator", pid), 0);
}

TEST_F(Program, EndsFromTheCloseBox) {
  ASSERT_TRUE(gui_test::SendCloseRequest("Talvo Simulator", pid));
  EXPECT_EQ(ExitStatus(milliseconds(5000)), 0);
}

// The whole road: New > Perceptron, Show Diag, close the panel, then
// File > Quit with the diagram still open. With no window manager the menu
// bar is the top of the screen: "File" at x about 18, "New" at about 61,
// y 12; a menu opens below its title, its first item about 24 px lower.
// "Show Diag" is at client (10, 170), 70 x 17, on the panel at (100, 100).
TEST_F(Program, UserRoadFromNewPerceptronToQuit) {
  if (gui_test::WindowManagerRunning()) {
    GTEST_SKIP() << "clicks at positions worked out for windows without frames";
  }
  Click(61, 12);  // "&New"
  Click(80, 36);  // "&Perceptron"
  ASSERT_TRUE(Eventually([&] { return gui_test::ScreenRectOf("Perceptron Simulator", pid); }));
  EXPECT_EQ(gui_test::ScreenRectOf("Perceptron Simulator", pid), wxRect(100, 100, 125, 250));

  Click(100 + 10 + 35, 100 + 170 + 8);  // "Show Diag"
  ASSERT_TRUE(Eventually([&] { return gui_test::ScreenRectOf("Network Diagram", pid); }));
  EXPECT_EQ(gui_test::ScreenRectOf("Network Diagram", pid), wxRect(50, 50, 450, 340));

  // The diagram covers the panel's "Quit"; close the panel by its close box.
  ASSERT_TRUE(gui_test::SendCloseRequest("Perceptron Simulator", pid));
  ASSERT_TRUE(Eventually(
      [&] { return gui_test::CountMappedWindows("Perceptron Simulator", pid) == 0; }));
  EXPECT_EQ(gui_test::CountMappedWindows("Network Diagram", pid), 1) << "the diagram stays";

  Click(18, 12);  // "&File"
  Click(30, 36);  // "&Quit"
  EXPECT_EQ(ExitStatus(milliseconds(5000)), 0);
}

}  // namespace
