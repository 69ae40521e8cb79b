#ifndef TALVO_TESTS_GUI_SUPPORT_GUI_TEST_H
#define TALVO_TESTS_GUI_SUPPORT_GUI_TEST_H

// Running GoogleTest inside a real wx application. Link a test binary with
// talvo::gui_test_support: it brings main(), which runs every test from the
// application's OnRun, after the toolkit has started and before it shuts
// down. See README.md in this directory.

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/toplevel.h>

class wxFrame;

namespace gui_test {

using std::chrono::milliseconds;

// Handles everything the toolkit has pending for about `duration`: X events,
// repaints, posted wx events and idle-time work such as the deferred
// deletion of destroyed windows.
void Pump(milliseconds duration = milliseconds(60));

// Pumps until `done` returns true or `timeout` has passed; returns the last
// answer of `done`.
bool WaitUntil(const std::function<bool()>& done, milliseconds timeout = milliseconds(5000));

// Runs idle processing until no window asks for more (bounded), which
// deletes windows whose Destroy was deferred to idle time.
void ProcessIdle();

// Runs the application's main loop as wxApp::OnRun would, ending once no
// top-level window is left, but for at most `timeout`. Returns the loop's
// status, or nothing when the timeout had to end it.
std::optional<int> RunMainLoop(milliseconds timeout);

// --- Synthetic events: each goes through the target's event handlers as
// the toolkit sends a real one (ProcessWindowEvent).

// Buttons held during a synthetic mouse event, or'ed together.
enum HeldButtons : int { kNoButton = 0, kLeftHeld = 1, kMiddleHeld = 2, kRightHeld = 4 };

// A mouse event of `type` at client position `at` with the `held` buttons
// down; a wheel event turns one notch away from the user.
void SendMouse(wxWindow& target, wxEventType type, wxPoint at, int held);

// The command that choosing the item `id` of the frame's menu bar sends.
void SendMenuCommand(wxFrame& frame, int id);

// Every top-level window of class T that exists, in creation order.
template <class T>
std::vector<T*> TopLevels() {
  std::vector<T*> found;
  for (wxWindow* w : wxTopLevelWindows) {
    if (auto* t = dynamic_cast<T*>(w)) found.push_back(t);
  }
  return found;
}

}  // namespace gui_test

#endif
