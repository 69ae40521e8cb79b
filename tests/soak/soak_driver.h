#ifndef TALVO_TESTS_SOAK_SOAK_DRIVER_H
#define TALVO_TESTS_SOAK_SOAK_DRIVER_H

// What both programs' soaks share: the run's settings, seeded choices, a
// watchdog, the user's hands on the real mouse and keyboard (XTest), and
// the mouse gestures made on a scene canvas, real and synthetic.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <wx/gdicmn.h>

#include "drag_shadow.h"

class SceneCanvas;
class wxTopLevelWindow;
class wxUIActionSimulator;

namespace soak {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long and from which seed a soak runs, read from the environment:
// TALVO_SOAK_SECONDS (else `defaultSeconds`), TALVO_SOAK_SEED (else one
// from the clock) and TALVO_SOAK_ACTIONS (stop after that many actions
// even before the time is up; 0 or unset: no limit). The same seed and
// action count replay the same actions.
struct Settings {
  double seconds = 0;
  uint64_t seed = 0;
  long maxActions = 0;

  static Settings FromEnvironment(double defaultSeconds);
  // One line naming the settings, to print first so that a failed run can
  // be replayed.
  std::string Describe(const char* program) const;
};

// Seeded choices; the same seed gives the same sequence on any machine
// (the engine is specified by the standard, the mapping to ranges here).
class Dice {
public:
  explicit Dice(uint64_t seed) : engine(seed) {}
  // A whole number from `low` to `high`, both included.
  int Between(int low, int high);
  // True with probability `p`.
  bool Chance(double p);
  // An index into `weights`, each chosen in proportion to its weight.
  size_t Weighted(const std::vector<int>& weights);
  // A copy of one of `items`, which must not be empty.
  template <class T>
  T Pick(const std::vector<T>& items) {
    return items[static_cast<size_t>(Between(0, static_cast<int>(items.size()) - 1))];
  }

private:
  std::mt19937_64 engine;
};

// Aborts the process, naming the action it was stuck in, when the driver
// makes no progress for `limit`: a hung program would otherwise hang the
// test until ctest's time-out, which names nothing.
class Watchdog {
public:
  explicit Watchdog(std::chrono::seconds limit);
  ~Watchdog();
  // Marks progress and names the action now under way.
  void Starting(const std::string& action);

private:
  void Watch();

  const std::chrono::seconds limit;
  std::mutex mutex;
  std::string current;
  Clock::time_point last;
  bool stop = false;
  std::thread thread;
};

// The user's hands: the real pointer and keyboard through XTest. Named
// keys and shortcuts go through the toolkit's wxUIActionSimulator; the
// mouse and typed text through XTest directly, which also has the wheel
// and the extra buttons, and goes at the pace of a quick hand (a few
// milliseconds per event) where the toolkit's simulator waits 20 ms after
// each. The toolkit handles what has arrived after every event. Tracks
// the buttons it holds so that every one is let go again.
class Hands {
public:
  Hands();
  ~Hands();

  enum Button { kLeft, kMiddle, kRight };

  void MoveTo(const wxPoint& screen);
  void Press(Button button);
  // With `handleNow` false the release is left in the X server's queue,
  // for the event loop that runs next to handle.
  void Release(Button button, bool handleNow = true);
  bool Holds(Button button) const { return (held & (1u << button)) != 0; }
  void ReleaseAll();
  // One notch of the wheel (or a press and release of an extra button).
  void Click(unsigned xButton);
  // Two quick clicks of `button`, close enough to count as a double click.
  void DoubleClick(Button button);
  // A key with modifiers (wxMOD_*), pressed and released.
  void Key(int keyCode, int modifiers = 0);
  // Types printable ASCII text (as RandomText makes).
  void Type(const std::string& text);

  wxPoint Where() const { return where; }
  long events = 0;  // XTest events sent

private:
  std::unique_ptr<wxUIActionSimulator> simulator;
  unsigned held = 0;
  wxPoint where;
};

// Tallies of what a run did, printed at its end.
struct Tally {
  long actions = 0;
  long syntheticEvents = 0;  // events the driver built and sent itself
  std::map<std::string, long> byAction;
  std::map<std::string, double> secondsByAction;

  std::string Describe(const Hands& hands, const DragShadow& shadow) const;
};

// Pumps until `done` holds; fails the running test, naming `what`, when it
// does not within `timeout`. Returns whether it held.
bool Expect(const std::function<bool()>& done, const std::string& what,
            milliseconds timeout = milliseconds(5000));

// Waits until every repaint the drag rules asked for has been painted, and
// fails the running test when one never comes.
void ExpectRepaints(const DragShadow& shadow, const std::string& context);

// The part of the canvas's client area that its top-level window shows on
// the screen (none of it when the window is at its smallest and all menu
// bar), in screen coordinates.
wxRect CanvasOnScreen(const wxTopLevelWindow& window, SceneCanvas* canvas);

// Raises `window` above every other and gives it the keyboard as a
// click-to-focus window manager would, then waits until the X server
// shows it on top at `point` and the toolkit knows it is active. False
// (after a test failure) when that does not happen.
bool BringToFront(wxTopLevelWindow* window, const wxPoint& point);

// A real drag on the part of `canvas` that its top-level window `window`
// shows: the window is brought to the front, then a random walk of pointer moves (some leaving
// and re-entering the canvas), presses and releases of left, middle and
// right in any combination (so buttons switch mid-drag), wheel notches,
// extra buttons and double clicks; the buttons still held at the end are
// released, inside or outside. When `midway` is set it runs once halfway
// through, with buttons possibly held (to close the window mid-drag);
// after it the walk only lets go. Returns false when the canvas could not
// be brought to the front.
bool RealDrag(Hands& hands, Dice& dice, wxTopLevelWindow* window, SceneCanvas* canvas,
              const std::function<void()>& midway = {});

// A burst of synthetic mouse events for `canvas` sent through its event
// handler as the toolkit sends real ones: every mouse event type (also the
// extra buttons and gestures the canvas does not bind), positions inside
// and outside, any button flags. Returns the number of events sent.
int SyntheticMouseBurst(Dice& dice, SceneCanvas* canvas);

// A random point of `r`.
wxPoint Inside(Dice& dice, const wxRect& r);

// A random printable ASCII string of up to `maxLength` characters.
std::string RandomText(Dice& dice, int maxLength);

}  // namespace soak

#endif
