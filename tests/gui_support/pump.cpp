#include <chrono>
#include <thread>

#include <wx/app.h>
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

}  // namespace gui_test
