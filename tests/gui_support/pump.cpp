#include <chrono>
#include <thread>

#include <wx/app.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "gui_test.h"

namespace gui_test {

namespace {

using Clock = std::chrono::steady_clock;

// One round of event handling; the sleep lets the X server answer.
void Round() {
  wxYield();
  ProcessIdle();
  std::this_thread::sleep_for(milliseconds(2));
}

}  // namespace

void ProcessIdle() {
  // Some windows ask for idle time again and again; the cap keeps a
  // misbehaving one from hanging the test.
  for (int i = 0; i < 100 && wxTheApp->ProcessIdle(); ++i) {
  }
}

void Pump(milliseconds duration) {
  const auto end = Clock::now() + duration;
  do {
    Round();
  } while (Clock::now() < end);
}

bool WaitUntil(const std::function<bool()>& done, milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  while (!done()) {
    if (Clock::now() >= end) return done();
    Round();
  }
  return true;
}

std::optional<int> RunMainLoop(milliseconds timeout) {
  bool timedOut = false;
  wxTimer guard;
  guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    timedOut = true;
    wxTheApp->ExitMainLoop();
  });
  guard.StartOnce(static_cast<int>(timeout.count()));
  // What wxApp::OnRun sets before it runs the loop; the test application
  // runs the tests in its place, with the flag off.
  wxTheApp->SetExitOnFrameDelete(true);
  const int status = wxTheApp->MainLoop();
  wxTheApp->SetExitOnFrameDelete(false);
  guard.Stop();
  if (timedOut) return std::nullopt;
  return status;
}

}  // namespace gui_test
