/*
 * Implements the machinery both soaks share: settings read from the environment, seeded random
 * choices, a watchdog thread, the hands that send real input and count it, and the gestures built
 * on them. Dice maps a 64-bit Mersenne Twister onto ranges, probabilities and weights. Every
 * gesture draws from the same Dice, so the order of the calls fixes the sequence a seed replays.
 * RealDrag finds the visible part of the canvas, raises the window through BringToFront, walks the
 * pointer with Hands and lets every button go. Expect pumps through gui_test::WaitUntil and
 * records a gtest failure on time-out; ExpectRepaints and BringToFront wait through it.
 */
#include "soak_driver.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "gui_test.h"
#include "scene/scene_canvas.h"
#include "x11_windows.h"

namespace soak {

namespace {

// Falls back when the variable is unset, empty, not a number (strtod leaves `end` at `text`) or
// negative. Trailing text is ignored, so "12x" gives 12.
double NumberFromEnvironment(const char* name, double fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  return end != text && value >= 0 ? value : fallback;
}

// Near `from`, sometimes a little outside `area`, which the walk then
// leaves and enters again.
wxPoint Wander(Dice& dice, const wxPoint& from, const wxRect& area) {
  // The margin lets the walk go up to 30 px past the area. For x 100 and width 200, x is clamped
  // to 70..329.
  const int margin = 30;
  const int x = std::clamp(from.x + dice.Between(-80, 80), area.x - margin,
                           area.x + area.width - 1 + margin);
  const int y = std::clamp(from.y + dice.Between(-80, 80), area.y - margin,
                           area.y + area.height - 1 + margin);
  return {x, y};
}

}  // namespace

// --- Settings --------------------------------------------------------------

Settings Settings::FromEnvironment(double defaultSeconds) {
  Settings s;
  s.seconds = NumberFromEnvironment("TALVO_SOAK_SECONDS", defaultSeconds);
  const char* seed = std::getenv("TALVO_SOAK_SEED");
  // Base-10 parse. Without a seed, the clock count is reduced modulo 1000000007, which keeps it
  // under ten digits.
  s.seed = seed != nullptr && *seed != '\0'
               ? std::strtoull(seed, nullptr, 10)
               : static_cast<uint64_t>(Clock::now().time_since_epoch().count()) % 1000000007u;
  // Fractions are truncated, so 2.7 allows 2 actions.
  s.maxActions = static_cast<long>(NumberFromEnvironment("TALVO_SOAK_ACTIONS", 0));
  return s;
}

std::string Settings::Describe(const char* program) const {
  std::ostringstream out;
  out << program << " soak: " << seconds << " s, seed " << seed;
  if (maxActions > 0) out << ", at most " << maxActions << " actions";

  return out.str();
}

// --- Dice ------------------------------------------------------------------

int Dice::Between(int low, int high) {
  // An empty or one-value range gives `low`, e.g. Between(5, 3) is 5.
  if (high <= low) return low;
  // The span is worked out in uint64_t so that high - low + 1 cannot overflow int. The wrap-around
  // cancels, so Between(-80, 80) gives a span of 161.
  const uint64_t span = static_cast<uint64_t>(high) - static_cast<uint64_t>(low) + 1;
  return low + static_cast<int>(engine() % span);
}

// Draws in millionths: p 0.3 is true for 300000 of the 1000000 values. A p of 1 or more is always
// true, and 0 or less never is.
bool Dice::Chance(double p) { return static_cast<double>(engine() % 1000000) < p * 1e6; }

// Negative weights count as zero. With {8,3,3,1,1,1} the total is 17; a roll of 9 drops to 1 after
// the first weight and below zero after the second, giving index 1.
size_t Dice::Weighted(const std::vector<int>& weights) {
  int total = 0;
  for (int w : weights) total += std::max(w, 0);
  int roll = Between(0, total - 1);
  for (size_t i = 0; i < weights.size(); ++i) {
    roll -= std::max(weights[i], 0);
    if (roll < 0) return i;
  }
  // Reached only when no weight is positive: Between(0, -1) gives 0, which no subtraction takes
  // below zero.
  return weights.size() - 1;
}

// --- Watchdog --------------------------------------------------------------

Watchdog::Watchdog(std::chrono::seconds limit)
    : limit(limit), last(Clock::now()), thread([this] { Watch(); }) {}

// Sets `stop` under the lock so Watch sees it on its next wake, within about 200 ms. The join must
// come before the members the thread reads are destroyed.
Watchdog::~Watchdog() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stop = true;
  }
  thread.join();
}

// Updates `last` and `current` under the mutex that the watch thread reads them under.
void Watchdog::Starting(const std::string& action) {
  std::lock_guard<std::mutex> lock(mutex);
  current = action;
  last = Clock::now();
}

// Checks every 200 ms, so the abort comes between `limit` and about `limit` + 200 ms after the
// last Starting. It aborts the process rather than failing a test, because the main thread is the
// one that is stuck.
void Watchdog::Watch() {
  for (;;) {
    std::this_thread::sleep_for(milliseconds(200));
    std::lock_guard<std::mutex> lock(mutex);
    if (stop) return;
    if (Clock::now() - last > limit) {
      std::fprintf(stderr, "soak: no progress for %lld s in \"%s\"; the program hangs\n",
                   static_cast<long long>(limit.count()), current.c_str());
      std::fflush(stderr);
      std::abort();
    }
  }
}

// --- Hands -----------------------------------------------------------------

namespace {

// Lets the X server and the toolkit take in one fake event.
void Settle() {
  std::this_thread::sleep_for(milliseconds(3));
  wxYield();
}

// The return after the switch covers values outside the enum.
unsigned XButtonOf(Hands::Button button) {
  switch (button) {
    case Hands::kLeft: return gui_test::kLeftButton;
    case Hands::kMiddle: return gui_test::kMiddleButton;
    case Hands::kRight: return gui_test::kRightButton;
  }
  return gui_test::kLeftButton;
}

}  // namespace

Hands::Hands() : simulator(std::make_unique<wxUIActionSimulator>()) {}

Hands::~Hands() { ReleaseAll(); }

// `where` is the position last sent, not one read back from the server.
void Hands::MoveTo(const wxPoint& screen) {
  gui_test::FakeMotion(screen);
  where = screen;
  ++events;
  Settle();
}

void Hands::Press(Button button) {
  gui_test::FakeButton(XButtonOf(button), true);
  // One bit per Button: kLeft 1, kMiddle 2, kRight 4.
  held |= 1u << button;
  ++events;
  Settle();
}

// The bit is cleared even when the event is left unhandled.
void Hands::Release(Button button, bool handleNow) {
  gui_test::FakeButton(XButtonOf(button), false);
  held &= ~(1u << button);
  ++events;
  if (handleNow) Settle();
}

void Hands::ReleaseAll() {
  for (Button b : {kLeft, kMiddle, kRight}) {
    if (Holds(b)) Release(b);
  }
}

// Takes a raw X button number and leaves `held` alone, since press and release come in pairs.
void Hands::Click(unsigned xButton) {
  for (bool down : {true, false}) {
    gui_test::FakeButton(xButton, down);
    ++events;
    Settle();
  }
}

void Hands::DoubleClick(Button button) {
  for (int i = 0; i < 2; ++i) Click(XButtonOf(button));
}

void Hands::Key(int keyCode, int modifiers) {
  simulator->Char(keyCode, modifiers);
  // Two events for the key and two for each modifier pressed and released: Ctrl+Shift+key counts
  // 6.
  events += 2 + 2 * (((modifiers & wxMOD_SHIFT) != 0) + ((modifiers & wxMOD_ALT) != 0) +
                     ((modifiers & wxMOD_CONTROL) != 0));
}

void Hands::Type(const std::string& text) {
  // Shift_L; a printable ASCII character's X keysym is its own code.
  constexpr unsigned long kShift = 0xffe1;
  for (char c : text) {
    // An uppercase letter is wrapped in Shift: 'A' is Shift down, 'A' down and up, Shift up,
    // counted as 4.
    const bool shifted = std::isupper(static_cast<unsigned char>(c)) != 0;
    if (shifted) gui_test::FakeKey(kShift, true);
    for (bool down : {true, false}) {
      gui_test::FakeKey(static_cast<unsigned char>(c), down);
      Settle();
    }
    if (shifted) gui_test::FakeKey(kShift, false);
    events += shifted ? 4 : 2;
  }
}

// --- Tally -----------------------------------------------------------------

std::string Tally::Describe(const Hands& hands, const DragShadow& shadow) const {
  std::ostringstream out;
  // byAction is a std::map, so actions are listed in name order. Seconds are shown only for
  // actions that were timed.
  out << actions << " actions, " << hands.events << " XTest events, " << syntheticEvents
      << " synthetic events; the canvases handled " << shadow.mouseEvents
      << " mouse events (" << shadow.ruleEvents << " through the drag rules, "
      << shadow.enterEvents << " enter), all checked against the shadow, and "
      << shadow.paints << " paints\n  actions:";
  for (const auto& [name, count] : byAction) {
    const auto seconds = secondsByAction.find(name);
    out << "\n    " << name << ": " << count;
    if (seconds != secondsByAction.end()) out << " in " << seconds->second << " s";
  }
  return out.str();
}

// --- Waiting ---------------------------------------------------------------

bool Expect(const std::function<bool()>& done, const std::string& what, milliseconds timeout) {
  if (gui_test::WaitUntil(done, timeout)) return true;
  ADD_FAILURE() << "no answer within " << timeout.count() << " ms: " << what;
  return false;
}

void ExpectRepaints(const DragShadow& shadow, const std::string& context) {
  // A canvas none of which is on the screen has nothing to paint.
  Expect(
      [&] {
        // Fails while any pending canvas still shows some of itself on the screen. A canvas with
        // no top-level window, or none of it visible, counts as done.
        for (SceneCanvas* canvas : shadow.PendingRepaints()) {
          const auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(canvas));
          if (top != nullptr && !CanvasOnScreen(*top, canvas).IsEmpty()) return false;
        }
        return true;
      },
      "a repaint the drag asked for (" + context + ")");
}

// --- Gestures --------------------------------------------------------------

wxRect CanvasOnScreen(const wxTopLevelWindow& window, SceneCanvas* canvas) {
  // Uses the client rectangle in screen coordinates. When ScreenRectOf gives nothing, it is
  // intersected with an empty rect, so the result is empty.
  const wxRect canvasRect(canvas->GetScreenPosition(), canvas->GetClientSize());
  return canvasRect.Intersect(gui_test::ScreenRectOf(window).value_or(wxRect()));
}

bool BringToFront(wxTopLevelWindow* window, const wxPoint& point) {
  // The window may be destroyed while Expect pumps; the weak reference then reads null and the
  // check fails until the time-out.
  wxWeakRef<wxTopLevelWindow> alive(window);
  // Raised in any case: another window may cover it elsewhere.
  bool asked = false;
  return Expect(
      [&] {
        if (!alive) return false;
        // Asks again until the window is both on top at `point` and active.
        if (!asked || gui_test::TopLevelAt(point) != alive.get() || !alive->IsActive()) {
          asked = gui_test::Activate(*alive);
        }
        return gui_test::TopLevelAt(point) == alive.get() && alive->IsActive();
      },
      "bringing \"" + std::string(window->GetTitle().utf8_str()) + "\" to the front");
}

bool RealDrag(Hands& hands, Dice& dice, wxTopLevelWindow* window, SceneCanvas* canvas,
              const std::function<void()>& midway) {
  const wxRect area = CanvasOnScreen(*window, canvas);
  // A canvas with nothing on the screen gets no input and counts as success.
  if (area.IsEmpty()) return true;
  const wxPoint start = Inside(dice, area);
  if (!BringToFront(window, start)) return false;
  hands.MoveTo(start);
  const int steps = dice.Between(3, 16);
  for (int i = 0; i < steps; ++i) {
    // With 7 steps, `midway` runs after 3 of them. The walk ends there, with only the release
    // left.
    if (midway && i == steps / 2) {
      midway();
      hands.ReleaseAll();
      return true;
    }
    // Whether the pointer is inside is taken before the choice, from the last position sent.
    const bool inside = area.Contains(hands.Where());
    // Of the 17 weight, moves get 8 (about 47%), presses and releases 3 each.
    switch (dice.Weighted({8, 3, 3, 1, 1, 1})) {
      case 0:  // move, some of the way outside
        hands.MoveTo(Wander(dice, hands.Where(), area));
        break;
      case 1: {  // press another button: only over the canvas, where it lands
        if (!inside) hands.MoveTo(Inside(dice, area));
        // 0..2 maps onto kLeft, kMiddle and kRight.
        const auto button = static_cast<Hands::Button>(dice.Between(0, 2));
        if (!hands.Holds(button)) hands.Press(button);
        break;
      }
      case 2: {  // let one go, wherever the pointer is
        const auto button = static_cast<Hands::Button>(dice.Between(0, 2));
        if (hands.Holds(button)) hands.Release(button);
        break;
      }
      case 3:  // a wheel notch, any direction
        // The X wheel buttons from kWheelUp to kWheelRight are drawn as one range.
        if (inside) hands.Click(dice.Between(gui_test::kWheelUp, gui_test::kWheelRight));
        break;
      case 4:  // back or forward
        if (inside) hands.Click(dice.Chance(0.5) ? gui_test::kBack : gui_test::kForward);
        break;
      case 5: {  // a double click of a button not held
        const auto button = static_cast<Hands::Button>(dice.Between(0, 2));
        if (inside && !hands.Holds(button)) hands.DoubleClick(button);
        break;
      }
    }
  }
  // This final move makes a release outside the canvas happen about 30% of the time.
  if (dice.Chance(0.3)) hands.MoveTo(Wander(dice, hands.Where(), area));
  hands.ReleaseAll();
  return true;
}

int SyntheticMouseBurst(Dice& dice, SceneCanvas* canvas) {
  // Motion is listed four times, so it is picked 4 times in 23.
  static const std::vector<wxEventType> kTypes = {
      wxEVT_LEFT_DOWN,    wxEVT_LEFT_UP,      wxEVT_MIDDLE_DOWN,  wxEVT_MIDDLE_UP,
      wxEVT_RIGHT_DOWN,   wxEVT_RIGHT_UP,     wxEVT_MOTION,       wxEVT_MOTION,
      wxEVT_MOTION,       wxEVT_MOTION,       wxEVT_LEFT_DCLICK,  wxEVT_MIDDLE_DCLICK,
      wxEVT_RIGHT_DCLICK, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL,
      wxEVT_AUX1_DOWN,    wxEVT_AUX1_UP,      wxEVT_AUX2_DOWN,    wxEVT_AUX2_UP,
      wxEVT_AUX1_DCLICK,  wxEVT_AUX2_DCLICK,  wxEVT_MAGNIFY};
  const wxSize size = canvas->GetClientSize();
  const int count = dice.Between(5, 40);
  for (int i = 0; i < count; ++i) {
    wxMouseEvent event(dice.Pick(kTypes));
    event.SetEventObject(canvas);
    event.SetId(canvas->GetId());
    // Up to 100 px outside the client area on each side.
    event.SetPosition(wxPoint(dice.Between(-100, size.x + 100), dice.Between(-100, size.y + 100)));
    // Mostly one button or none, now and then several at once.
    const int held = dice.Weighted({4, 4, 2, 4, 1, 1, 1, 1});
    event.SetLeftDown(held == 1 || held == 4 || held == 6 || held == 7);
    event.SetMiddleDown(held == 2 || held == 5 || held == 6 || held == 7);
    event.SetRightDown(held == 3 || held == 4 || held == 5 || held == 7);
    if (event.GetEventType() == wxEVT_MOUSEWHEEL) {
      // One notch, up or down, with 120 per notch; vertical 80% of the time.
      event.m_wheelRotation = dice.Chance(0.5) ? 120 : -120;
      event.m_wheelDelta = 120;
      event.m_wheelAxis = dice.Chance(0.8) ? wxMOUSE_WHEEL_VERTICAL : wxMOUSE_WHEEL_HORIZONTAL;
    }
    // ProcessEvent handles the event at once, before the next one is built.
    canvas->GetEventHandler()->ProcessEvent(event);
  }
  return count;
}

wxPoint Inside(Dice& dice, const wxRect& r) {
  // GetRight and GetBottom are inclusive, as is Between, so the point stays within `r`.
  return {dice.Between(r.x, r.GetRight()), dice.Between(r.y, r.GetBottom())};
}

std::string RandomText(Dice& dice, int maxLength) {
  // Keys wxUIActionSimulator types on any keyboard map: letters, digits and
  // a few unshifted signs.
  static const std::string kChars =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,-";
  const int last = static_cast<int>(kChars.size()) - 1;
  std::string text;
  // The length runs from 1 to maxLength; a maxLength below 1 still gives one character.
  const int length = dice.Between(1, maxLength);
  for (int i = 0; i < length; ++i) text += kChars[static_cast<size_t>(dice.Between(0, last))];
  return text;
}

}  // namespace soak
