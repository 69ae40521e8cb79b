#include "soak_run.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include "gui_test.h"
#include "scene/scene_canvas.h"
#include "x11_windows.h"

namespace soak {

namespace {

// The screen's bottom right corner, where no window of a soak goes (they
// stay within 1050 x 950).
const wxPoint kNowhere(1270, 1015);

// The smallest size the window lets a window manager give it; (1, 1) when
// it sets none.
wxSize MinimumSizeOf(const wxTopLevelWindow& window) {
  const auto limits = gui_test::SizeLimitsOf(window);
  if (!limits || limits->min == wxDefaultSize) return wxSize(1, 1);
  return wxSize(std::max(limits->min.x, 1), std::max(limits->min.y, 1));
}

}  // namespace

SceneCanvas* CanvasOf(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    if (auto* canvas = dynamic_cast<SceneCanvas*>(child)) return canvas;
  }
  return nullptr;
}

SoakRun::SoakRun(const Settings& settings, const char* quitName, const char* quitLabel)
    : settings(settings),
      dice(settings.seed),
      watchdog(std::chrono::seconds(60)),
      quitName(quitName),
      quitLabel(quitLabel),
      quitWay(dice.Between(0, 2)) {}

SoakRun::~SoakRun() = default;

void SoakRun::Start() {
  wxFrame* main = Open();
  ASSERT_TRUE(Expect([&] { return gui_test::IsMapped(*main); }, "the main window shows"));
  shadow = std::make_unique<DragShadow>();
  hands = std::make_unique<Hands>();
  complaints = std::make_unique<gui_test::ToolkitComplaintsFail>();
}

void SoakRun::Run() {
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(settings.seconds));
  while (Clock::now() < end && (settings.maxActions == 0 || tally.actions < settings.maxActions)) {
    ++tally.actions;
    DoOneOf(ActionTable());
    hands->ReleaseAll();
    gui_test::ProcessIdle();
    if (!WindowsMatch() || ::testing::Test::HasFailure()) return;
    if (tally.actions % 40 == 0 && !ServerAgrees()) return;
  }
  ServerAgrees();
}

void SoakRun::Quit() {
  // Taken before the command, which may delete windows at once.
  std::vector<wxWeakRef<wxWindow>> all;
  for (wxWindow* w : wxTopLevelWindows) all.emplace_back(w);
  static const char* const kWays[] = {" (event)", " (keys)", " (mouse)"};
  Begin(quitName + std::string(kWays[quitWay]));
  if (!ChooseQuit(quitWay)) return;
  RunEventLoopToItsEnd(all);
}

void SoakRun::TearDown() {
  if (hands) hands->ReleaseAll();
  if (wxFrame* main = MainWindow()) main->Destroy();
  gui_test::ProcessIdle();
}

void SoakRun::DoOneOf(const std::vector<Action>& actions) {
  std::vector<int> weights;
  for (const Action& action : actions) weights.push_back(action.weight);
  const Action& chosen = actions[dice.Weighted(weights)];
  Begin(chosen.name);
  chosen.act();
}

std::string SoakRun::Report() const {
  return hands && shadow ? tally.Describe(*hands, *shadow) : "nothing done";
}

std::string SoakRun::History() const {
  std::ostringstream out;
  for (const auto& line : history) out << "  " << line << "\n";
  return out.str();
}

void SoakRun::Begin(const std::string& action) {
  EndTiming();
  ++tally.byAction[action];
  timedAction = action;
  actionStart = Clock::now();
  history.emplace_back();
  if (history.size() > 25) history.erase(history.begin());
  SetCurrent("#" + std::to_string(tally.actions) + " " + action);
}

void SoakRun::Detail(const std::string& what) { SetCurrent(current + ": " + what); }

void SoakRun::SetCurrent(const std::string& line) {
  current = line;
  history.back() = line;
  watchdog.Starting(line);
  if (shadow) shadow->SetContext(line);
}

void SoakRun::EndTiming() {
  if (timedAction.empty()) return;
  tally.secondsByAction[timedAction] +=
      std::chrono::duration<double>(Clock::now() - actionStart).count();
  timedAction.clear();
}

void SoakRun::RunEventLoopToItsEnd(const std::vector<wxWeakRef<wxWindow>>& windows) {
  const std::string quit = quitLabel;
  const std::optional<int> status = gui_test::RunMainLoop(std::chrono::seconds(10));
  EndTiming();
  EXPECT_TRUE(status.has_value()) << "the event loop did not end after " << quit;
  EXPECT_EQ(status.value_or(0), 0) << "the event loop's status after " << quit;
  gui_test::ProcessIdle();
  for (const auto& w : windows) EXPECT_FALSE(w) << "a window outlived the main window";
  EXPECT_TRUE(wxTopLevelWindows.empty()) << "windows outlived the main window";
  EXPECT_EQ(shadow->CanvasesAlive(), 0u) << "a canvas outlived its window";
}

// --- menus -------------------------------------------------------------

void SoakRun::ChooseMenu(wxFrame* frame, int id) {
  gui_test::SendMenuCommand(*frame, id);
  ++tally.syntheticEvents;
}

bool SoakRun::ChooseMenuItem(wxFrame* frame, int way, int id, int titleKey, int itemKey,
                             const MenuPlaces& places, bool byEventLoop) {
  if (way == 0) {
    ChooseMenu(frame, id);
    // A real command comes through a GTK signal, which wakes the toolkit's
    // idle processing, where a closed window is deleted; a synthetic one
    // must wake it itself.
    if (byEventLoop) wxWakeUpIdle();
    return true;
  }
  if (way == 1) {
    if (!OpenMenuByKeyboard(frame, places.overMenuBar, titleKey, places.item)) return false;
    hands->Key(itemKey);
    return true;
  }
  if (!OpenMenuByMouse(frame, places.title, places.item)) return false;
  // The item acts on the release.
  hands->MoveTo(places.item);
  hands->Press(Hands::kLeft);
  hands->Release(Hands::kLeft, !byEventLoop);
  return true;
}

bool SoakRun::OpenMenuByKeyboard(wxFrame* frame, const wxPoint& overMenuBar, int mnemonic,
                                 const wxPoint& item) {
  if (!BringToFront(frame, overMenuBar)) return false;
  hands->MoveTo(overMenuBar);
  hands->Key(mnemonic, wxMOD_ALT);
  return MenuIsOpenAt(item);
}

bool SoakRun::OpenMenuByMouse(wxFrame* frame, const wxPoint& title, const wxPoint& item) {
  if (!BringToFront(frame, title)) return false;
  Click(title);
  return MenuIsOpenAt(item);
}

bool SoakRun::MenuIsOpenAt(const wxPoint& point) {
  return Expect([&] { return gui_test::TopLevelAt(point) == nullptr; }, "the menu opens");
}

void SoakRun::ExpectMenuClosed(wxFrame* frame, const wxPoint& point) {
  Expect([&] { return gui_test::TopLevelAt(point) == frame; }, "the menu closes");
}

// Under bare Xvfb a menu opened by its mnemonic stays open when the mouse
// clicks outside it (as the mouse never took part); Escape closes it.
void SoakRun::OpenAndDismissMenu(wxFrame* frame, int titleKey, const MenuPlaces& places) {
  const bool byKeys = dice.Chance(0.5);
  const bool opened = byKeys ? OpenMenuByKeyboard(frame, places.overMenuBar, titleKey, places.item)
                             : OpenMenuByMouse(frame, places.title, places.item);
  if (!opened) return;
  if (byKeys || dice.Chance(0.5)) {
    hands->Key(WXK_ESCAPE);
  } else {
    Click(kNowhere);
  }
  ExpectMenuClosed(frame, places.item);
}

void SoakRun::Click(const wxPoint& screen) {
  hands->MoveTo(screen);
  hands->Press(Hands::kLeft);
  hands->Release(Hands::kLeft);
}

void SoakRun::TypeIntoField(wxTopLevelWindow* window, wxTextCtrl* field,
                            const wxPoint& target) {
  if (!BringToFront(window, target)) return;
  Click(target);
  if (!Expect([&] { return wxWindow::FindFocus() == field; }, "the click focuses the field")) {
    return;
  }
  hands->Key(WXK_END);
  const std::string text = RandomText(dice, 8);
  const wxString typed = field->GetValue() + wxString::FromUTF8(text);
  hands->Type(text);
  Expect([&] { return field->GetValue() == typed; }, "the field shows what was typed");
  if (dice.Chance(0.4)) {
    hands->Key(dice.Chance(0.5) ? WXK_ESCAPE : WXK_RETURN);
    gui_test::Pump(std::chrono::milliseconds(40));
    EXPECT_TRUE(window->IsShown()) << "Escape or Return closed its window (" << current << ")";
    EXPECT_EQ(field->GetValue(), typed) << current;
  }
}

// --- canvases ------------------------------------------------------------

void SoakRun::Drag(wxTopLevelWindow* window, SceneCanvas* canvas,
                   const std::function<void()>& midway) {
  wxWeakRef<wxTopLevelWindow> alive(window);
  if (!RealDrag(*hands, dice, window, canvas, midway)) return;
  ExpectRepaints(*shadow, current);
  if (!alive) return;
  // With every button up, a move over the canvas leaves no drag armed and
  // no spin going.
  const wxRect area = CanvasOnScreen(*window, canvas);
  if (area.IsEmpty()) return;
  hands->MoveTo(wxPoint(area.x + area.width / 2, area.y + area.height / 2));
  Expect([] { return sceneState.dragging == 0 && sceneState.spinAngle == 0.0f; },
         "letting go of every button disarms the drag and stops the spin");
}

void SoakRun::SyntheticMouse(SceneCanvas* canvas) {
  tally.syntheticEvents += SyntheticMouseBurst(dice, canvas);
  ExpectRepaints(*shadow, current);
}

// The canvas entered last has the keyboard focus. To give it, the toolkit
// presents (raises) its window, so the pointer may end up over another
// window's canvas that it crossed on the way. Whether that window also
// becomes the active one is the window manager's decision, here the X
// server's: it ignores the toolkit's request, which is dated by the last
// click, when the driver has given the focus since.
void SoakRun::EnterAndLeave(wxTopLevelWindow* window, SceneCanvas* canvas) {
  const wxRect area = CanvasOnScreen(*window, canvas);
  if (area.IsEmpty()) return;
  const wxPoint centre(area.x + area.width / 2, area.y + area.height / 2);
  if (!BringToFront(window, centre)) return;
  const int crossings = dice.Between(1, 6);
  for (int i = 0; i < crossings; ++i) {
    const int edge = dice.Between(0, 3);
    const int out = dice.Between(2, 30);
    const wxPoint outside = edge == 0   ? wxPoint(area.x - out, centre.y)
                            : edge == 1 ? wxPoint(area.GetRight() + out, centre.y)
                            : edge == 2 ? wxPoint(centre.x, area.y - out)
                                        : wxPoint(centre.x, area.GetBottom() + out);
    hands->MoveTo(outside);
    hands->MoveTo(Inside(dice, area));
  }
  Expect(
      [&] {
        wxTopLevelWindow* under = gui_test::TopLevelAt(hands->Where());
        SceneCanvas* entered = under != nullptr ? CanvasOf(under) : nullptr;
        return entered != nullptr && wxWindow::FindFocus() == entered;
      },
      "the canvas under the pointer has the keyboard focus");
}

// Mouse events may still arrive meanwhile (the shadow checks each); the
// keys themselves must leave the state where those put it.
void SoakRun::KeysOnCanvas(wxTopLevelWindow* window, SceneCanvas* canvas) {
  const wxRect area = CanvasOnScreen(*window, canvas);
  if (area.IsEmpty()) return;
  const wxPoint centre(area.x + area.width / 2, area.y + area.height / 2);
  if (!BringToFront(window, centre)) return;
  // In from outside: entering gives the canvas the focus.
  hands->MoveTo(kNowhere);
  hands->MoveTo(centre);
  if (!Expect([&] { return wxWindow::FindFocus() == canvas; }, "the canvas takes the focus")) {
    return;
  }
  static const std::vector<int> kKeys = {WXK_TAB,  WXK_ESCAPE, WXK_RETURN, WXK_LEFT,
                                         WXK_UP,   WXK_HOME,   WXK_DELETE, WXK_SPACE,
                                         WXK_BACK, WXK_F1,     WXK_PAGEUP, WXK_NUMPAD_ADD};
  const int keys = dice.Between(1, 6);
  for (int i = 0; i < keys; ++i) {
    if (dice.Chance(0.5)) {
      hands->Type(RandomText(dice, 5));
    } else {
      hands->Key(dice.Pick(kKeys));
    }
  }
  gui_test::TakeInServerEvents();
  gui_test::Pump(std::chrono::milliseconds(20));
  EXPECT_TRUE(SameBits(FieldsOf(sceneState), shadow->Fields()))
      << "keys moved the scene (" << current << "): " << Describe(FieldsOf(sceneState))
      << "; the mouse events left " << Describe(shadow->Fields());
}

void SoakRun::Resize(wxTopLevelWindow* window, SceneCanvas* canvas, bool fromOutside) {
  // Down to the smallest size the window allows, which a window manager
  // keeps to (the frame's menu bar needs room), now and then right there.
  const wxSize old = window->GetSize();
  const wxSize least = MinimumSizeOf(*window);
  wxSize size;
  do {
    size = dice.Chance(0.1)
               ? wxSize(dice.Between(least.x, least.x + 30), dice.Between(least.y, least.y + 30))
               : wxSize(dice.Between(std::max(least.x, 40), 1000),
                        dice.Between(std::max(least.y, 30), 900));
  } while (size == old);
  const long paints = shadow->PaintsOf(canvas);
  const wxSize canvasBefore = canvas->GetClientSize();
  if (fromOutside) {
    EXPECT_TRUE(gui_test::ResizeFromOutside(*window, size)) << current;
  } else {
    window->SetSize(size);
  }
  ExpectCanvasFills(window, canvas);
  // A canvas whose size changed is painted anew, unless none of it is left
  // on the screen: a frame at its smallest is all menu bar.
  const wxSize after = canvas->GetClientSize();
  if (after != canvasBefore && !CanvasOnScreen(*window, canvas).IsEmpty()) {
    Expect([&] { return shadow->PaintsOf(canvas) > paints; }, "the resized canvas repaints");
  }
}

void SoakRun::ExpectCanvasFills(wxTopLevelWindow* window, SceneCanvas* canvas) {
  Expect(
      [&] {
        const auto onScreen = gui_test::ScreenRectOf(*window);
        return canvas->GetPosition() == wxPoint(0, 0) &&
               canvas->GetSize() == window->GetClientSize() && onScreen &&
               onScreen->GetSize() == window->GetSize();
      },
      "the canvas fills its window");
}

void RunSoak(const char* program,
             const std::function<std::unique_ptr<SoakRun>(const Settings&)>& make) {
  const auto settings = Settings::FromEnvironment(60);
  std::printf("%s\n", settings.Describe(program).c_str());
  std::fflush(stdout);
  const auto run = make(settings);
  run->Start();
  if (!::testing::Test::HasFatalFailure()) {
    run->Run();
    run->Quit();
  }
  run->TearDown();
  std::printf("%s\n", run->Report().c_str());
  if (::testing::Test::HasFailure()) {
    std::printf("replay with TALVO_SOAK_SEED=%llu TALVO_SOAK_ACTIONS=%ld; the last actions:\n%s",
                static_cast<unsigned long long>(settings.seed), run->Actions(),
                run->History().c_str());
  }
}

}  // namespace soak
