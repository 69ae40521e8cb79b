#ifndef TALVO_TESTS_GUI_SUPPORT_GUI_TEST_H
#define TALVO_TESTS_GUI_SUPPORT_GUI_TEST_H

// Running GoogleTest inside a real wx application. Link a test binary with
// talvo::gui_test_support: it brings main(), which runs every test from the
// application's OnRun, after the toolkit has started and before it shuts
// down. See README.md in this directory.

#include <chrono>
#include <functional>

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

}  // namespace gui_test

#endif
