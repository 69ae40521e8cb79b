// The Settings window: what one is, holds and offers, through wx and
// through what the X server and a window manager get to see; a table of
// user roads that open, type into or close Settings windows, after each of
// which the windows must be where and as the road left them, the viewer
// must still run and a drag must move the scene by exactly what it moved it
// before; and a real drag on the canvas while Settings windows are open.
#include <chrono>
#include <cstdio>
#include <iterator>

#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "app/common/compact_controls.h"
#include "gtk_toolkit.h"
#include "viewer_fixture.h"
#include "x11_windows.h"

namespace {

using std::chrono::milliseconds;

class SettingsWindowTest : public ViewerFixture {
public:
  void SetUp() override {
    ViewerFixture::SetUp();
    if (!HasFatalFailure()) settings = OpenSettings();
    ASSERT_NE(settings, nullptr);
  }

  wxDialog* settings = nullptr;
};

TEST_F(SettingsWindowTest, IsAPlainNonModalDialogOfTheFrame) {
  EXPECT_EQ(settings->GetClassInfo(), wxCLASSINFO(wxDialog)) << "no class of its own";
  EXPECT_EQ(settings->GetTitle(), "Settings");
  EXPECT_EQ(settings->GetParent(), frame.get());
  EXPECT_LT(settings->GetId(), 0) << "created with -1";
  EXPECT_EQ(settings->GetName(), "dialog");
  EXPECT_TRUE(settings->IsShown());
  EXPECT_FALSE(settings->IsModal());
  EXPECT_EQ(settings->GetReturnCode(), 0) << "nothing has closed it yet";
}

// wxCAPTION | wxSYSTEM_MENU, plus the close box that wx 3 made a flag of
// its own: no resize border, no minimise or maximise box.
TEST_F(SettingsWindowTest, HasCaptionSystemMenuAndCloseBoxOnly) {
  // wx adds Tab navigation to every dialog itself.
  EXPECT_EQ(settings->GetWindowStyle() & ~wxTAB_TRAVERSAL,
            wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
  EXPECT_EQ(wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, wxDEFAULT_DIALOG_STYLE);
}

TEST_F(SettingsWindowTest, StandsAtOneHundredOneHundredTwoHundredByThreeHundredOnTheScreen) {
  EXPECT_EQ(gui_test::ScreenRectOf(*settings), wxRect(100, 100, 200, 300));
  EXPECT_EQ(gui_test::ScreenRectOf("Settings"), wxRect(100, 100, 200, 300));
  EXPECT_EQ(settings->GetPosition(), wxPoint(100, 100));
  EXPECT_EQ(settings->GetSize(), wxSize(200, 300));
  EXPECT_NE(settings->GetBestSize(), wxSize(200, 300))
      << "the size is its own, not what its content would ask for";
}

// What a window manager is told: a fixed size, and only moving and closing
// to offer, with a title and a window menu to draw.
TEST_F(SettingsWindowTest, CannotBeResizedMinimisedOrMaximised) {
  const auto limits = gui_test::SizeLimitsOf(*settings);
  ASSERT_TRUE(limits);
  EXPECT_EQ(limits->min, wxSize(200, 300));
  EXPECT_EQ(limits->max, wxSize(200, 300));
  const auto hints = gui_test::MotifHintsOf(*settings);
  ASSERT_TRUE(hints);
  using namespace gui_test;
  EXPECT_EQ(hints->functions, kFuncMove | kFuncClose);
  EXPECT_EQ(hints->decorations & ~kDecorBorder, kDecorTitle | kDecorMenu);
}

struct ControlCase {
  const wxClassInfo* type;
  const char* text;  // label or value
  int id;            // 0 is the field's own id; -1 means "picked by the toolkit"
  wxPoint position;
  const char* name;
};

// Creation order, which is also Tab order. The fields' ids are the integer
// parts of the pan scales, both 0.05.
const ControlCase kControls[] = {
    {wxCLASSINFO(wxStaticText), "X Dragging Scale", -1, {10, 10}, "message"},
    {wxCLASSINFO(wxStaticText), "Y Dragging Scale", -1, {10, 30}, "message"},
    {wxCLASSINFO(wxTextCtrl), "0.01", 0, {50, 10}, "text"},
    {wxCLASSINFO(wxTextCtrl), "0.01", 0, {50, 30}, "text"},
};

TEST_F(SettingsWindowTest, HoldsTwoLabelsThenTwoFieldsInCreationOrder) {
  const wxWindowList& children = settings->GetChildren();
  ASSERT_EQ(children.GetCount(), std::size(kControls));
  size_t i = 0;
  for (wxWindow* child : children) {
    const ControlCase& c = kControls[i++];
    SCOPED_TRACE(testing::Message() << "control " << i << " " << c.text);
    EXPECT_EQ(child->GetClassInfo(), c.type);
    if (c.id < 0) {
      EXPECT_LT(child->GetId(), 0);
    } else {
      EXPECT_EQ(child->GetId(), c.id);
    }
    EXPECT_EQ(child->GetPosition(), c.position);
    EXPECT_EQ(child->GetSize(), child->GetBestSize()) << "the default size for the content";
    EXPECT_EQ(child->GetName(), c.name);
    EXPECT_EQ(child->GetValidator(), nullptr) << "no validation, no data transfer";
    if (auto* field = dynamic_cast<wxTextCtrl*>(child)) {
      EXPECT_EQ(field->GetValue(), c.text);
      EXPECT_TRUE(field->IsSingleLine());
      EXPECT_TRUE(field->IsEditable());
    } else {
      EXPECT_EQ(child->GetLabel(), c.text);
    }
  }
}

// What can be made readable at the specified places: each field's "0.01"
// whole, in a field GTK can draw whole, the two fields (20 apart) at most a
// pixel over each other where GTK 3 would lay 34-pixel fields 14 over. The
// labels cannot be: the fields begin 40 pixels after them, and even in the
// smallest readable font a label needs more, so each shows its first
// letters ("X Drag") and the field covers the rest. Figures are printed.
TEST_F(SettingsWindowTest, FieldsShowTheirValuesWholeAndNearlyKeepToTheirRows) {
  gui_test::Pump();
  wxTextCtrl* fields[] = {Field(settings, 0), Field(settings, 1)};
  for (wxTextCtrl* field : fields) {
    const gui_test::GtkSizing gtk = gui_test::GtkSizingOf(*field);
    const wxFont font = field->GetFont();
    int width = 0;
    int height = 0;
    field->GetTextExtent(field->GetValue(), &width, &height, nullptr, nullptr, &font);
    std::printf("field at y %d: %d x %d, GTK's least %d x %d, %.1f points, text %d x %d\n",
                field->GetPosition().y, gtk.allocated.x, gtk.allocated.y, gtk.least.x,
                gtk.least.y, font.GetFractionalPointSize(), width, height);
    EXPECT_GE(font.GetFractionalPointSize(), compact::kSmallestPoints);
    EXPECT_EQ(gtk.allocated, field->GetSize());
    EXPECT_LE(gtk.least.x, gtk.allocated.x);
    EXPECT_LE(gtk.least.y, gtk.allocated.y);
    EXPECT_LE(width, gtk.allocated.x - gtk.frame.x);
  }
  const int overlap = fields[0]->GetRect().GetBottom() + 1 - fields[1]->GetPosition().y;
  std::printf("the fields overlap by %d pixels\n", overlap);
  EXPECT_LE(overlap, 1);
  wxFont smallest = fields[0]->GetFont();
  smallest.SetFractionalPointSize(compact::kSmallestPoints);
  for (const char* label : {"X Dragging Scale", "Y Dragging Scale"}) {
    int width = 0;
    int height = 0;
    settings->GetTextExtent(label, &width, &height, nullptr, nullptr, &smallest);
    std::printf("%s needs %d pixels at %.1f points, has 40\n", label, width,
                compact::kSmallestPoints);
    EXPECT_GT(width, fields[0]->GetPosition().x - 10) << "it could be made to fit now";
  }
}

// The scales are fixed at 0.05 in the program, so both ids are 0; other
// scales show the rule: the integer part, truncated toward zero.
TEST_F(SettingsWindowTest, FieldIdsAreThePanScalesTruncated) {
  EXPECT_EQ(Field(settings, 0)->GetId(), 0);
  EXPECT_EQ(Field(settings, 1)->GetId(), 0);
  sceneState.panScaleX = 2.5f;
  sceneState.panScaleY = 3.99f;
  wxDialog* other = OpenSettings();
  EXPECT_EQ(Field(other, 0)->GetId(), 2);
  EXPECT_EQ(Field(other, 1)->GetId(), 3) << "truncated, not rounded";
}

// Types `text` at the end of a Settings window's field with the real
// keyboard; bare Xvfb gives the keys to the window under the pointer.
void TypeInto(wxTextCtrl* field, const char* text) {
  wxUIActionSimulator user;
  user.MouseMove(field->ClientToScreen(wxPoint(4, 4)));
  field->SetFocus();
  gui_test::Pump();
  field->SetInsertionPointEnd();
  user.Text(text);
  gui_test::Pump();
}

// Presses Escape in a Settings window, making sure the key got there.
void PressEscapeIn(wxDialog* settings) {
  bool arrived = false;
  settings->Bind(wxEVT_CHAR_HOOK, [&](wxKeyEvent& event) {
    arrived = arrived || event.GetKeyCode() == WXK_ESCAPE;
    event.Skip();
  });
  wxUIActionSimulator user;
  user.MouseMove(settings->ClientToScreen(wxPoint(100, 150)));
  ViewerFixture::Field(settings, 0)->SetFocus();
  gui_test::Pump();
  user.Char(WXK_ESCAPE);
  EXPECT_TRUE(gui_test::WaitUntil([&] { return arrived; })) << "Escape never reached the window";
  gui_test::Pump(milliseconds(200));
}

// Sends the close-box request to the topmost Settings window and waits for
// it to go from the screen.
void CloseTopmostSettings() {
  const int before = gui_test::CountMappedWindows("Settings");
  ASSERT_TRUE(gui_test::SendCloseRequest("Settings"));
  ASSERT_TRUE(gui_test::WaitUntil(
      [&] { return gui_test::CountMappedWindows("Settings") == before - 1; }));
}

struct Road {
  const char* name;
  void (*walk)(ViewerFixture& viewer);
  int shown;   // Settings windows on the screen afterwards
  int hidden;  // Settings windows closed, hidden, still alive
};

void PrintTo(const Road& road, std::ostream* os) { *os << road.name; }

const Road kRoads[] = {
    {"NoSettingsWindow", [](ViewerFixture&) {}, 0, 0},
    {"OneOpen", [](ViewerFixture& v) { v.OpenSettings(); }, 1, 0},
    {"ThreeOpen",
     [](ViewerFixture& v) {
       for (int i = 0; i < 3; ++i) v.OpenSettings();
     },
     3, 0},
    {"TypedIntoTheXField",
     [](ViewerFixture& v) {
       wxTextCtrl* x = ViewerFixture::Field(v.OpenSettings(), 0);
       TypeInto(x, "5");
       EXPECT_EQ(x->GetValue(), "0.015") << "the keys reached the field";
     },
     1, 0},
    {"TypedIntoBothFieldsThenOpenedAnother",
     [](ViewerFixture& v) {
       wxDialog* first = v.OpenSettings();
       TypeInto(ViewerFixture::Field(first, 0), "7");
       TypeInto(ViewerFixture::Field(first, 1), "9");
       EXPECT_EQ(ViewerFixture::Field(first, 0)->GetValue(), "0.017");
       EXPECT_EQ(ViewerFixture::Field(first, 1)->GetValue(), "0.019");
       wxDialog* second = v.OpenSettings();
       EXPECT_EQ(ViewerFixture::Field(second, 0)->GetValue(), "0.01") << "a fresh window";
       EXPECT_EQ(ViewerFixture::Field(second, 1)->GetValue(), "0.01");
     },
     2, 0},
    {"ClosedByItsCloseBox",
     [](ViewerFixture& v) {
       v.OpenSettings();
       CloseTopmostSettings();
     },
     0, 1},
    {"ClosedThenSettingsAgain",
     [](ViewerFixture& v) {
       wxDialog* closed = v.OpenSettings();
       CloseTopmostSettings();
       wxDialog* opened = v.OpenSettings();
       EXPECT_NE(opened, closed) << "a new window, not the closed one brought back";
       EXPECT_FALSE(closed->IsShown());
     },
     1, 1},
    {"NewerOfTwoClosed",
     [](ViewerFixture& v) {
       wxDialog* older = v.OpenSettings();
       wxDialog* newer = v.OpenSettings();
       CloseTopmostSettings();
       EXPECT_FALSE(newer->IsShown()) << "the newer window was the one on top";
       EXPECT_TRUE(older->IsShown());
     },
     1, 1},
    {"EscapePressedInIt", [](ViewerFixture& v) { PressEscapeIn(v.OpenSettings()); }, 1, 0},
    {"ChosenWithTheMenuMnemonics",
     [](ViewerFixture& v) {
       v.ChooseByKeyboard('s');
       EXPECT_TRUE(
           gui_test::WaitUntil([] { return gui_test::CountMappedWindows("Settings") == 1; }))
           << "Alt+W, S opened no Settings window";
     },
     1, 0},
};

class SettingsRoad : public ViewerFixture, public ::testing::WithParamInterface<Road> {};

// Shown windows all stand at (100, 100), 200 x 300, each newer one above the
// older; closed ones are hidden with return code wxID_CANCEL. The frame's
// children are its canvas and its Settings windows.
void ExpectSettingsWindows(const ViewerFrame& frame, const std::vector<wxDialog*>& windows,
                           const Road& road) {
  int shown = 0;
  int hidden = 0;
  int lastLevel = -1;
  for (wxDialog* settings : windows) {
    if (!settings->IsShown()) {
      ++hidden;
      EXPECT_EQ(settings->GetReturnCode(), wxID_CANCEL);
      EXPECT_EQ(settings->GetReturnCode(), 5101);
      EXPECT_FALSE(gui_test::ScreenRectOf(*settings)) << "a hidden window is unmapped";
      continue;
    }
    ++shown;
    EXPECT_EQ(settings->GetReturnCode(), 0);
    EXPECT_EQ(gui_test::ScreenRectOf(*settings), wxRect(100, 100, 200, 300));
    const int level = gui_test::StackingLevelOf(*settings);
    EXPECT_GT(level, lastLevel) << "newer windows stand above older ones";
    lastLevel = level;
  }
  EXPECT_EQ(shown, road.shown);
  EXPECT_EQ(hidden, road.hidden);
  EXPECT_EQ(gui_test::CountMappedWindows("Settings"), road.shown);
  EXPECT_EQ(frame.GetChildren().GetCount(), 1 + windows.size());
}

// A drag after the road, each step with a field it must leave at a value:
// 20 px at 0.05 per pixel is 1.0, 100 px at 0.01 degrees per pixel is 1
// degree; each rounds to exactly that float (0.05f * 20 = 1.00000001).
struct DragStep {
  wxEventType type;
  wxPoint at;
  int held;
  float SceneState::*field;
  float value;
};

const DragStep kDrag[] = {
    {wxEVT_LEFT_DOWN, {100, 100}, gui_test::kLeftHeld, &SceneState::panX, 0.0f},
    {wxEVT_MOTION, {120, 100}, gui_test::kLeftHeld, &SceneState::panX, 1.0f},
    {wxEVT_MOTION, {120, 120}, gui_test::kLeftHeld, &SceneState::panY, -1.0f},
    {wxEVT_LEFT_UP, {120, 120}, gui_test::kNoButton, &SceneState::panY, -1.0f},
    {wxEVT_RIGHT_DOWN, {0, 0}, gui_test::kRightHeld, &SceneState::spinAngle, 0.0f},
    {wxEVT_MOTION, {100, 0}, gui_test::kRightHeld, &SceneState::spinAngle, 1.0f},
    {wxEVT_MOTION, {100, 20}, gui_test::kRightHeld, &SceneState::dollyZ, -5.0f},
    {wxEVT_RIGHT_UP, {100, 20}, gui_test::kNoButton, &SceneState::spinAngle, 0.0f},
};

TEST_P(SettingsRoad, LeavesTheViewerRunningAndEveryDragAmountAsItWas) {
  const Road& road = GetParam();
  road.walk(*this);
  ASSERT_FALSE(HasFatalFailure());
  gui_test::ProcessIdle();
  ASSERT_TRUE(frame) << "closing or typing into Settings never ends the program";
  EXPECT_TRUE(frame->IsShown());
  ExpectSettingsWindows(*frame, SettingsWindows(), road);

  // Nothing reads the fields: the scales are their start values.
  const SceneState start;
  EXPECT_EQ(sceneState.panScaleX, start.panScaleX);
  EXPECT_EQ(sceneState.panScaleY, start.panScaleY);
  EXPECT_EQ(sceneState.spinScale, start.spinScale);
  EXPECT_EQ(sceneState.dollyScale, start.dollyScale);

  for (size_t i = 0; i < std::size(kDrag); ++i) {
    const DragStep& step = kDrag[i];
    gui_test::SendMouse(*canvas, step.type, step.at, step.held);
    EXPECT_EQ(sceneState.*step.field, step.value) << "drag step " << i;
  }
  EXPECT_EQ(sceneState.dragging, 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingsRoad, ::testing::ValuesIn(kRoads),
                         [](const auto& info) { return std::string(info.param.name); });

using SettingsDoNotBlock = ViewerFixture;

// The real mouse, on the part of the canvas right of the Settings windows
// (screen x 300 to 450): the windows are not modal, so the frame gets the
// drag, and the scene follows it on the screen.
TEST_F(SettingsDoNotBlock, ARealDragPansTheSceneWhileSettingsWindowsAreOpen) {
  OpenSettings();
  OpenSettings();
  const wxPoint from = canvas->ClientToScreen(wxPoint(310, 100));
  ASSERT_GT(from.x, 300 + 5) << "clear of the Settings windows";
  wxUIActionSimulator user;
  user.MouseMove(from);
  gui_test::Pump();
  user.MouseDown();
  gui_test::Pump();
  user.MouseMove(from + wxPoint(20, 0));
  gui_test::Pump();
  user.MouseMove(from + wxPoint(20, 20));
  gui_test::Pump();
  user.MouseUp();
  ASSERT_TRUE(gui_test::WaitUntil([] { return sceneState.dragging == 0; }));
  EXPECT_EQ(sceneState.panX, 1.0f);
  EXPECT_EQ(sceneState.panY, -1.0f);

  // Sphere 3, model (2, 0), now at (3, -1): 10 units from the eye, x / 10
  // and y / 10 of the half width and height from the canvas's centre. It
  // was under the Settings windows and is now right of them.
  const wxSize size = canvas->GetClientSize();
  const int x = static_cast<int>((3.0 / 10 + 1) / 2 * size.x);
  const int y = static_cast<int>((-1.0 / 10 + 1) / 2 * size.y);
  ASSERT_GT(canvas->ClientToScreen(wxPoint(x, 0)).x, 300 + 5);
  EXPECT_TRUE(gui_test::WaitUntil([&] { return gui_test::ReadScreen(*canvas).At(x, y).Max() > 128; }))
      << "the moved sphere is not on the screen";
}

}  // namespace
