// The viewer's window as start-up leaves it: the frame, its one canvas and
// its menu, checked through wx and through what the X server shows.
#include <iterator>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include "gtk_toolkit.h"
#include "viewer_fixture.h"
#include "x11_windows.h"

namespace {

using ViewerFrameTest = ViewerFixture;

TEST_F(ViewerFrameTest, IsTheOneTopLevelWindowWithTheTitleAndDefaultFrameStyle) {
  EXPECT_EQ(frame->GetTitle(), kViewerTitle);
  EXPECT_EQ(frame->GetParent(), nullptr);
  EXPECT_LT(frame->GetId(), 0) << "created with -1, so the toolkit picks an id";
  EXPECT_EQ(frame->GetName(), "frame");
  // wx 3.2's default frame style: the 2.4 flags plus the close box that
  // became a flag of its own.
  EXPECT_EQ(frame->GetWindowStyle(), wxDEFAULT_FRAME_STYLE);
  EXPECT_TRUE(frame->HasFlag(wxCLOSE_BOX));
  EXPECT_TRUE(frame->IsShown());
  // The toolkit takes the first top-level window as the top window.
  EXPECT_EQ(wxTheApp->GetTopWindow(), frame.get());
  EXPECT_EQ(wxTopLevelWindows.GetCount(), 1u) << "start-up opens one top-level window";
}

TEST_F(ViewerFrameTest, StandsAtFiftyFiftyFourHundredByThreeHundredOnTheScreen) {
  EXPECT_EQ(gui_test::ScreenRectOf(kViewerTitle), wxRect(50, 50, 400, 300));
}

TEST_F(ViewerFrameTest, OffersTheWindowManagerEveryFrameFunction) {
  const auto hints = gui_test::MotifHintsOf(*frame);
  ASSERT_TRUE(hints);
  using namespace gui_test;
  for (unsigned long f : {kFuncResize, kFuncMove, kFuncMinimize, kFuncMaximize, kFuncClose}) {
    EXPECT_TRUE(hints->functions & f) << "function bit " << f;
  }
  for (unsigned long d : {kDecorResizeH, kDecorTitle, kDecorMenu, kDecorMinimize, kDecorMaximize}) {
    EXPECT_TRUE(hints->decorations & d) << "decoration bit " << d;
  }
}

TEST_F(ViewerFrameTest, HasTheSceneCanvasAsItsOnlyChild) {
  ASSERT_EQ(frame->GetChildren().GetCount(), 1u);
  wxWindow* child = frame->GetChildren().GetFirst()->GetData();
  EXPECT_EQ(child, frame->canvas);
  EXPECT_TRUE(dynamic_cast<SceneCanvas*>(child));
  EXPECT_EQ(child->GetName(), "TestGLCanvas");
  EXPECT_LT(child->GetId(), 0) << "created with -1";
}

// The canvas's top edge is the menu bar's bottom edge, and it reaches the
// frame's right and bottom edges (bare Xvfb: no window-manager border).
void ExpectCanvasFillsClientArea(const ViewerFrame& frame, const SceneCanvas& canvas) {
  EXPECT_EQ(canvas.GetPosition(), wxPoint(0, 0));
  EXPECT_EQ(canvas.GetSize(), frame.GetClientSize());
  EXPECT_EQ(canvas.GetClientSize(), frame.GetClientSize());
  const auto outer = gui_test::ScreenRectOf(kViewerTitle);
  ASSERT_TRUE(outer);
  const wxRect menu = frame.GetMenuBar()->GetScreenRect();
  const wxRect scene = canvas.GetScreenRect();
  EXPECT_GT(menu.height, 0);
  EXPECT_EQ(menu.GetTop(), outer->GetTop());
  EXPECT_EQ(scene.GetTop(), menu.GetBottom() + 1) << "directly below the menu bar";
  EXPECT_EQ(scene.GetLeft(), outer->GetLeft());
  EXPECT_EQ(scene.GetRight(), outer->GetRight());
  EXPECT_EQ(scene.GetBottom(), outer->GetBottom());
}

struct FillCase {
  const char* name;
  bool withSettings;          // a shown and a closed Settings window first
  std::vector<wxSize> sizes;  // outer sizes given one after the other
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

const FillCase kFillCases[] = {
    {"AtStart", false, {}},
    // Growing and shrinking in each direction.
    {"AfterEveryResize", false, {{600, 450}, {250, 180}, {320, 520}, {700, 200}, {400, 300}}},
    {"WhileSettingsWindowsExist", true, {{500, 400}}},
};

class CanvasFills : public ViewerFixture, public ::testing::WithParamInterface<FillCase> {};

TEST_P(CanvasFills, TheClientAreaUnderTheMenuBar) {
  const FillCase& c = GetParam();
  if (c.withSettings) {
    OpenSettings();
    OpenSettings()->Close();
  }
  ExpectCanvasFillsClientArea(*frame, *canvas);
  for (const wxSize& size : c.sizes) {
    SCOPED_TRACE(testing::Message() << "frame " << size.x << "x" << size.y);
    ResizeFrame(size);
    ExpectCanvasFillsClientArea(*frame, *canvas);
  }
}

INSTANTIATE_TEST_SUITE_P(Viewer, CanvasFills, ::testing::ValuesIn(kFillCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct MenuItemCase {
  int id;
  const char* label;
};

// In menu order.
const MenuItemCase kWindowMenu[] = {{wxID_EXIT, "&Close"}, {ID_Settings, "&Settings"}};

TEST_F(ViewerFrameTest, MenuBarHasOneWindowMenuWithCloseThenSettings) {
  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetMenuCount(), 1u);
  EXPECT_EQ(bar->GetMenuLabel(0), "&Window");
  wxMenu* menu = bar->GetMenu(0);
  ASSERT_EQ(menu->GetMenuItemCount(), std::size(kWindowMenu));
  EXPECT_EQ(wxID_EXIT, 5006);
  EXPECT_EQ(ID_Settings, 0);
  for (size_t i = 0; i < std::size(kWindowMenu); ++i) {
    const wxMenuItem* item = menu->FindItemByPosition(i);
    SCOPED_TRACE(kWindowMenu[i].label);
    EXPECT_EQ(item->GetId(), kWindowMenu[i].id);
    EXPECT_EQ(item->GetItemLabel(), kWindowMenu[i].label);
    EXPECT_EQ(item->GetKind(), wxITEM_NORMAL);
    EXPECT_FALSE(item->IsCheckable());
    EXPECT_EQ(item->GetSubMenu(), nullptr);
    EXPECT_EQ(item->GetAccel(), nullptr);
  }
}

// wxGTK would give the stock id wxID_EXIT GTK's Ctrl+Q on its own, shown
// beside "&Close" and ending the program.
TEST_F(ViewerFrameTest, NoItemHasAKeyboardAcceleratorInGtk) {
  for (const MenuItemCase& c : kWindowMenu) {
    SCOPED_TRACE(c.label);
    const auto accelerators = gui_test::GtkAcceleratorsOf(*frame->GetMenuBar()->FindItem(c.id));
    EXPECT_EQ(accelerators.active, std::vector<std::string>{});
    EXPECT_FALSE(accelerators.shown);
  }
}

TEST_F(ViewerFrameTest, CtrlQReachesTheCanvasAsAKeyAndClosesNothing) {
  bool sawCtrlQ = false;
  canvas->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) {
    sawCtrlQ = sawCtrlQ || (event.GetKeyCode() == 'Q' && event.ControlDown());
    event.Skip();
  });
  KeyboardToCanvas();
  wxUIActionSimulator().Char('q', wxMOD_CONTROL);
  ASSERT_TRUE(gui_test::WaitUntil([&] { return sawCtrlQ; })) << "the keystroke never arrived";
  gui_test::ProcessIdle();
  ASSERT_TRUE(frame);
  EXPECT_FALSE(frame->IsBeingDeleted());
}

}  // namespace
