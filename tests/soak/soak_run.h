#ifndef TALVO_TESTS_SOAK_SOAK_RUN_H
#define TALVO_TESTS_SOAK_SOAK_RUN_H

// One soak of one program in this process: the loop of random actions for
// the run's time, the checks after every action, and the actions on menus
// and scene canvases that both programs have. A program's soak derives from
// it, opens the program's windows as its OnInit does, and adds its own
// actions and the windows it expects.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include "drag_shadow.h"
#include "gtk_toolkit.h"
#include "gui_test.h"
#include "soak_driver.h"
#include "x11_windows.h"

class SceneCanvas;
class wxFrame;
class wxWindow;

namespace soak {

using gui_test::TopLevels;

// Where one of a frame's menus is on the screen: a point over the menu bar
// (where the keyboard opens it), its title and one of its items.
struct MenuPlaces {
  wxPoint overMenuBar;
  wxPoint title;
  wxPoint item;
};

// The scene canvas among the window's children; null when it has none.
SceneCanvas* CanvasOf(wxWindow* window);

// Every top-level window of class T that is shown, in creation order.
template <class T>
std::vector<T*> Shown() {
  std::vector<T*> shown;
  for (T* window : TopLevels<T>()) {
    if (window->IsShown()) shown.push_back(window);
  }
  return shown;
}

// One kind of random action of a program: its name, under which the run
// counts, times and reports it; its weight among the program's actions,
// in proportion to which it is chosen (0 while it cannot be done); and
// what it does.
struct Action {
  const char* name;
  int weight;
  std::function<void()> act;
};

// The weight of opening one more window of a kind of which `count` exist:
// high until there are plenty, since more windows would only make every
// lookup slower and the soak keeps using and closing those there are.
inline int OpenWeight(size_t count) { return count < 120 ? 10 : 2; }

class SoakRun {
public:
  // `quitName` names the program's quit command in the run's history
  // ("quit"), `quitLabel` in its messages ("\"&Quit\"").
  SoakRun(const Settings& settings, const char* quitName, const char* quitLabel);
  virtual ~SoakRun();

  // Opens the program's windows as its OnInit does; once the main window
  // shows, starts watching the canvases' events and the toolkit's
  // complaints and takes the mouse and keyboard.
  void Start();
  // Random actions until the time is up (or the action limit reached), each
  // followed by the program's window check, every 40th also by the X
  // server's; stops at the first failure.
  void Run();
  // The program's own quit command, chosen in the way picked at the start;
  // then the program's event loop must end by itself (within 10 s) with
  // status 0 once the main window is deleted, every window with it.
  void Quit();
  // Closes whatever a failed run left.
  void TearDown();

  // What the run did, and the last actions (for a failure's message).
  std::string Report() const;
  std::string History() const;
  long Actions() const { return tally.actions; }

protected:
  // Opens the program's windows as its OnInit does and returns its main
  // window.
  virtual wxFrame* Open() = 0;
  // The program's main window while it exists.
  virtual wxFrame* MainWindow() const = 0;
  // The program's actions, with their weights in the present state.
  virtual std::vector<Action> ActionTable() = 0;
  // Chooses the program's quit command in `way` (as ChooseMenuItem),
  // leaving the command to the event loop; false when the menu did not
  // open (the test has failed).
  virtual bool ChooseQuit(int way) = 0;
  // Whether the toolkit's windows are those the actions made (fails the
  // test when not).
  virtual bool WindowsMatch() = 0;
  // Whether the X server shows those windows (fails the test when not).
  virtual bool ServerAgrees() = 0;

  // Adds what the action under way picked (a button, a field, a menu) to
  // its line in the history and in failure messages.
  void Detail(const std::string& what);

  // --- menus of a frame at the screen's top left ------------------------

  // A menu command as choosing the item sends it.
  void ChooseMenu(wxFrame* frame, int id);
  // The item at places.item (command `id`, mnemonic `itemKey`) of the menu
  // whose title's mnemonic is `titleKey`, chosen by one of a user's three
  // ways: 0 the command the item sends, 1 Alt and the two mnemonics, 2
  // clicks on the title and the item. With `byEventLoop` the command is
  // left to the program's event loop, which the caller then runs. False
  // when the menu did not open (the test has failed).
  bool ChooseMenuItem(wxFrame* frame, int way, int id, int titleKey, int itemKey,
                      const MenuPlaces& places, bool byEventLoop = false);
  // Alt and the title's mnemonic with `frame` active, over `overMenuBar`;
  // true once the menu is up over `item`.
  bool OpenMenuByKeyboard(wxFrame* frame, const wxPoint& overMenuBar, int mnemonic,
                          const wxPoint& item);
  // A click on the menu's title; true once the menu is up over `item`.
  bool OpenMenuByMouse(wxFrame* frame, const wxPoint& title, const wxPoint& item);
  // A menu is an X window of its own, none of the program's windows.
  bool MenuIsOpenAt(const wxPoint& point);
  // Waits until no menu covers `point` of `frame`.
  void ExpectMenuClosed(wxFrame* frame, const wxPoint& point);
  // Opens a menu (with its title's mnemonic `titleKey` by the keyboard, or
  // by a click on its title) and dismisses it with Escape or, opened by the
  // mouse, a click outside, choosing nothing: no window may change.
  void OpenAndDismissMenu(wxFrame* frame, int titleKey, const MenuPlaces& places);
  // A left click at a screen position.
  void Click(const wxPoint& screen);

  // A click at `target` into `field` of `window`, End, random text; now and
  // then Escape or Return, which must change nothing: the program's windows
  // have no cancel and no default button.
  void TypeIntoField(wxTopLevelWindow* window, wxTextCtrl* field, const wxPoint& target);

  // --- scene canvases ---------------------------------------------------

  // A real drag (RealDrag), then every repaint it asked for must come and,
  // unless `midway` closed the window, letting go must have disarmed it.
  void Drag(wxTopLevelWindow* window, SceneCanvas* canvas,
            const std::function<void()>& midway = {});
  // A burst of synthetic mouse events; every repaint it asks for must come.
  void SyntheticMouse(SceneCanvas* canvas);
  // The pointer in and out over the canvas's edges, no button held.
  void EnterAndLeave(wxTopLevelWindow* window, SceneCanvas* canvas);
  // Keys typed while the canvas has the focus: text, Tab, Escape, Return,
  // arrows. The canvas handles no key, so nothing may move.
  void KeysOnCanvas(wxTopLevelWindow* window, SceneCanvas* canvas);
  // A new size from outside (as a window manager gives it) or through the
  // toolkit; the canvas must fill the new client area and repaint.
  void Resize(wxTopLevelWindow* window, SceneCanvas* canvas, bool fromOutside);
  // The window's only child, the canvas, fills its client area, and the X
  // server has the window at the size the toolkit reports.
  void ExpectCanvasFills(wxTopLevelWindow* window, SceneCanvas* canvas);

  const Settings settings;
  Dice dice;
  Watchdog watchdog;
  Tally tally;
  std::unique_ptr<DragShadow> shadow;
  std::unique_ptr<Hands> hands;
  std::unique_ptr<gui_test::ToolkitComplaintsFail> complaints;
  std::string current = "start";

private:
  // Chooses one of `actions` by weight, begins it under its name and
  // does it.
  void DoOneOf(const std::vector<Action>& actions);
  // Names the action now under way, for timing, failure messages and the
  // watchdog.
  void Begin(const std::string& action);
  // Adds the time since Begin to the action begun last.
  void EndTiming();
  // Makes `line` the description of the action under way.
  void SetCurrent(const std::string& line);
  // After the program's own quit command: runs its event loop, which must
  // end by itself (within 10 s) with status 0 once the main window is
  // deleted, every window in `windows` with it.
  void RunEventLoopToItsEnd(const std::vector<wxWeakRef<wxWindow>>& windows);

  const char* const quitName;
  const char* const quitLabel;
  // How the run quits; chosen first, so that it does not depend on how many
  // actions the time allowed.
  const int quitWay;
  std::vector<std::string> history;
  std::string timedAction;
  Clock::time_point actionStart;
};

// A whole soak with the environment's settings (TALVO_SOAK_SECONDS, 60 by
// default): prints them, starts, runs, quits, then prints what was done
// and, after a failure, how to replay it and the last actions.
void RunSoak(const char* program,
             const std::function<std::unique_ptr<SoakRun>(const Settings&)>& make);

}  // namespace soak

#endif
