// The main window: its geometry, menus and status bar, and what its three
// commands do to the windows of the program.
#include <string>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

#include "simulator_fixture.h"

namespace {

using MainWindow = SimulatorFixture;

// The main window's geometry is checked both as wx reports it and as the X server places it.
TEST_F(MainWindow, IsAThinStripAtTheTopLeftCorner) {
  EXPECT_EQ(frame->GetTitle(), "Talvo Simulator");
  EXPECT_EQ(frame->GetParent(), nullptr);
  EXPECT_LT(frame->GetId(), 0) << "created with -1: an id the toolkit picks";
  EXPECT_EQ(frame->GetName(), "frame");
  EXPECT_EQ(frame->GetWindowStyleFlag(), wxDEFAULT_FRAME_STYLE);
  EXPECT_TRUE(frame->HasFlag(wxCLOSE_BOX));
  EXPECT_EQ(frame->GetSize(), wxSize(450, 45));
  EXPECT_EQ(gui_test::ScreenRectOf(*frame), wxRect(0, 0, 450, 45));
}

struct MenuItemCase {
  int id;
  const char* label;
};

struct MenuCase {
  const char* title;
  std::vector<MenuItemCase> items;
};

// Menus and items are matched by index, so their order is part of what is checked.
TEST_F(MainWindow, MenuBarHoldsFileThenNew) {
  const MenuCase expected[] = {
      {"&File", {{ID_Quit, "&Quit"}}},
      {"&New", {{ID_Perceptron, "&Perceptron"}, {ID_MultiLayerPerceptron, "&Multi Layer Perceptron"}}},
  };
  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetMenuCount(), std::size(expected));
  for (size_t m = 0; m < std::size(expected); ++m) {
    SCOPED_TRACE(expected[m].title);
    // GetMenuLabel keeps the mnemonic, hence the "&" in the expected titles.
    EXPECT_EQ(bar->GetMenuLabel(m), expected[m].title);
    const wxMenuItemList& items = bar->GetMenu(m)->GetMenuItems();
    ASSERT_EQ(items.size(), expected[m].items.size());
    size_t i = 0;
    for (const wxMenuItem* item : items) {
      const MenuItemCase& want = expected[m].items[i++];
      SCOPED_TRACE(want.label);
      EXPECT_EQ(item->GetId(), want.id);
      EXPECT_EQ(item->GetItemLabel(), want.label) << "no accelerator either";
      EXPECT_EQ(item->GetKind(), wxITEM_NORMAL);
      EXPECT_TRUE(item->GetHelp().empty());
      EXPECT_EQ(item->GetSubMenu(), nullptr);
    }
  }
}

TEST_F(MainWindow, StatusBarWelcomesInItsFirstOfTwoFields) {
  wxStatusBar* bar = frame->GetStatusBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetFieldsCount(), 2);
  EXPECT_EQ(bar->GetId(), 0);
  EXPECT_TRUE(bar->HasFlag(wxSTB_SIZEGRIP));
  EXPECT_EQ(bar->GetStatusText(0), "Welcome To Talvo");
  EXPECT_EQ(bar->GetStatusText(1), "");
}

TEST_F(MainWindow, MultiLayerPerceptronDoesNothing) {
  // A panel is opened first so the test can show the command neither adds a window nor hides an
  // existing one.
  OpenPanel();
  const size_t windows = wxTopLevelWindows.size();
  gui_test::SendMenuCommand(*frame, ID_MultiLayerPerceptron);
  gui_test::Pump();
  EXPECT_EQ(wxTopLevelWindows.size(), windows);
  EXPECT_TRUE(frame->IsShown());
  EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "Welcome To Talvo");
  EXPECT_TRUE(TopLevels<PerceptronDialog>().front()->IsShown());
}

TEST_F(MainWindow, EveryPerceptronCommandOpensANewPanel) {
  for (size_t n = 1; n <= 3; ++n) {
    PerceptronDialog* panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetParent(), frame.get());
    EXPECT_TRUE(panel->IsShown());
    // Each command adds exactly one panel; the count grows 1, 2, 3.
    EXPECT_EQ(TopLevels<PerceptronDialog>().size(), n) << "none is reused";
  }
}

// What is open when the main window goes: panels shown or hidden, each
// with some diagram windows.
struct QuitCase {
  const char* name;
  int shownPanels;
  int hiddenPanels;
  // Diagrams opened from each panel before it is hidden.
  int diagramsPerPanel;
  bool closeBox;  // the close box instead of "&Quit"
};

void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

class Quitting : public SimulatorFixture, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(Quitting, DestroysEveryWindowAtTheNextIdleTime) {
  const QuitCase& c = GetParam();
  std::vector<wxWeakRef<wxTopLevelWindow>> windows;
  // The first `shownPanels` panels stay shown and the rest are hidden with Quit. For example,
  // WithDiagramsOfHiddenPanels tracks 3 panels and 3 diagrams.
  for (int p = 0; p < c.shownPanels + c.hiddenPanels; ++p) {
    PerceptronDialog* panel = OpenPanel();
    windows.emplace_back(panel);
    // Diagrams are opened before the panel is hidden, so hidden panels still own open diagrams.
    for (int d = 0; d < c.diagramsPerPanel; ++d) windows.emplace_back(ShowDiagram(panel));
    if (p >= c.shownPanels) PressButton(panel, ID_PerceptronQuit);
  }
  gui_test::Pump();
  if (c.closeBox) {
    // The main window was mapped first, so the panels may cover it; the
    // close request goes to it by title all the same.
    ASSERT_TRUE(gui_test::SendCloseRequest("Talvo Simulator"));
    // A close request from the window system is handled asynchronously, so the test waits for the
    // weak reference to clear.
    ASSERT_TRUE(gui_test::WaitUntil([&] { return frame == nullptr; }));
  } else {
    gui_test::SendMenuCommand(*frame, ID_Quit);
    // "&Quit" only schedules the deletion; the frame stays alive until idle processing runs.
    EXPECT_NE(frame, nullptr) << "deletion waits for idle time";
    gui_test::ProcessIdle();
    EXPECT_EQ(frame, nullptr);
  }
  // Every panel and diagram, shown or hidden, must be gone along with the main window.
  for (const auto& w : windows) EXPECT_EQ(w, nullptr);
  EXPECT_TRUE(wxTopLevelWindows.empty());
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, Quitting,
    ::testing::Values(QuitCase{"Alone", 0, 0, 0, false},
                      QuitCase{"WithPanelsOpen", 2, 0, 0, false},
                      QuitCase{"WithAHiddenPanel", 0, 1, 0, false},
                      QuitCase{"WithDiagramsOpen", 1, 0, 2, false},
                      QuitCase{"WithDiagramsOfHiddenPanels", 1, 2, 1, false},
                      QuitCase{"CloseBoxAlone", 0, 0, 0, true},
                      QuitCase{"CloseBoxWithEverything", 1, 1, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The toolkit ends the main loop once no top-level window is left, which
// "&Quit" brings about even with panels and diagrams open.
TEST_F(MainWindow, QuitEndsTheEventLoop) {
  ShowDiagram(OpenPanel());
  // CallAfter queues "&Quit" to run inside the main loop started on the next line. RunMainLoop
  // returns a value only if that loop ends within 10 s.
  wxTheApp->CallAfter([this] { gui_test::SendMenuCommand(*frame, ID_Quit); });
  EXPECT_TRUE(gui_test::RunMainLoop(std::chrono::seconds(10)).has_value());
  EXPECT_EQ(frame, nullptr);
  EXPECT_TRUE(wxTopLevelWindows.empty());
}

}  // namespace
