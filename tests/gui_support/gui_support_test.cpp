// Checks of the GUI test support itself: a helper that silently reports
// nothing would make every GUI test that relies on it pass for nothing.
#include <memory>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/weakref.h>

#include "gl_pixels.h"
#include "gui_test.h"
#include "x11_windows.h"

// Last: Xlib's macros (None, Bool, ...) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using gui_test::Pump;
using gui_test::WaitUntil;

// Passes only if wxFAIL_MSG produces exactly one non-fatal gtest failure whose message holds
// "deliberate".
TEST(AssertHandler, FailsTheCurrentTest) {
  EXPECT_NONFATAL_FAILURE(wxFAIL_MSG("deliberate"), "deliberate");
}

// Frames titled uniquely, so the X lookups cannot find another test's.
class XWindowsTest : public ::testing::Test {
protected:
  void TearDown() override {
    // A weak reference is null once its frame is gone, for example after the close test, so only
    // live frames are destroyed; ProcessIdle then lets wx carry out the delayed deletion.
    for (auto& f : {frame, other}) {
      if (f) f->Destroy();
    }
    gui_test::ProcessIdle();
  }
  wxWeakRef<wxFrame> frame;
  wxWeakRef<wxFrame> other;
};

TEST_F(XWindowsTest, FindsAFrameWhereItWasPlaced) {
  frame = new wxFrame(nullptr, wxID_ANY, "support probe", wxPoint(210, 130), wxSize(300, 200));
  frame->Show();
  // Showing is asynchronous, so the test waits until the X lookup finds the title before
  // measuring.
  ASSERT_TRUE(WaitUntil([] { return gui_test::ScreenRectOf("support probe").has_value(); }));
  // No window manager under Xvfb: the outer window is the frame itself.
  EXPECT_EQ(gui_test::ScreenRectOf(*frame), wxRect(210, 130, 300, 200));
  EXPECT_EQ(gui_test::CountMappedWindows("support probe"), 1);
}

TEST_F(XWindowsTest, HiddenWindowsAreNotMapped) {
  frame = new wxFrame(nullptr, wxID_ANY, "support hidden", wxPoint(10, 10), wxSize(100, 100));
  frame->Show();
  ASSERT_TRUE(WaitUntil([] { return gui_test::CountMappedWindows("support hidden") == 1; }));
  EXPECT_TRUE(WaitUntil([&] { return gui_test::IsMapped(*frame); }));
  EXPECT_FALSE(gui_test::IsWithdrawn(*frame));
  frame->Hide();
  EXPECT_TRUE(WaitUntil([] { return gui_test::CountMappedWindows("support hidden") == 0; }));
  EXPECT_FALSE(gui_test::ScreenRectOf("support hidden").has_value());
  EXPECT_TRUE(WaitUntil([&] { return gui_test::IsWithdrawn(*frame); }));
  EXPECT_FALSE(gui_test::IsMapped(*frame));
  EXPECT_FALSE(gui_test::ScreenRectOf(*frame).has_value());
  // A withdrawn window has no stacking level, which reads as -1.
  EXPECT_EQ(gui_test::StackingLevelOf(*frame), -1);
}

// Bare Xvfb stacks a newer window above an older one until something
// raises the older.
TEST_F(XWindowsTest, TheWindowOnTopIsTheNewerUntilTheOlderIsActivated) {
  frame = new wxFrame(nullptr, wxID_ANY, "support older", wxPoint(300, 300), wxSize(200, 200));
  other = new wxFrame(nullptr, wxID_ANY, "support newer", wxPoint(400, 400), wxSize(200, 200));
  frame->Show();
  other->Show();
  ASSERT_TRUE(WaitUntil([&] { return gui_test::IsMapped(*frame) && gui_test::IsMapped(*other); }));
  // The older frame spans 300..500 and the newer 400..600, so (450, 450) lies in both, (310, 310)
  // only in the older, and (1270, 1015) in neither.
  const wxPoint overlap(450, 450);
  EXPECT_EQ(gui_test::TopLevelAt(overlap), other.get());
  EXPECT_EQ(gui_test::TopLevelAt(wxPoint(310, 310)), frame.get());
  EXPECT_EQ(gui_test::TopLevelAt(wxPoint(1270, 1015)), nullptr) << "no window there";
  EXPECT_LT(gui_test::StackingLevelOf(*frame), gui_test::StackingLevelOf(*other));

  ASSERT_TRUE(gui_test::Activate(*frame));
  // Activation must both raise the older frame and make wx report it active.
  EXPECT_TRUE(WaitUntil(
      [&] { return gui_test::TopLevelAt(overlap) == frame.get() && frame->IsActive(); }));
  EXPECT_GT(gui_test::StackingLevelOf(*frame), gui_test::StackingLevelOf(*other));
}

TEST_F(XWindowsTest, ReadsTheSizeLimitsAndResizesFromOutside) {
  frame = new wxFrame(nullptr, wxID_ANY, "support resize", wxPoint(10, 10), wxSize(300, 200));
  // These hints are what SizeLimitsOf is expected to read back from X.
  frame->SetSizeHints(wxSize(120, 90), wxSize(400, 300));
  frame->Show();
  ASSERT_TRUE(WaitUntil([&] { return gui_test::IsMapped(*frame); }));
  const auto limits = gui_test::SizeLimitsOf(*frame);
  ASSERT_TRUE(limits.has_value());
  EXPECT_EQ(limits->min, wxSize(120, 90));
  EXPECT_EQ(limits->max, wxSize(400, 300));

  // The resize comes from outside the application, so the frame's own size must follow it.
  ASSERT_TRUE(gui_test::ResizeFromOutside(*frame, wxSize(250, 150)));
  EXPECT_TRUE(WaitUntil([&] { return frame->GetSize() == wxSize(250, 150); }))
      << "the toolkit has " << frame->GetSize().x << "x" << frame->GetSize().y;
  EXPECT_EQ(gui_test::ScreenRectOf(*frame), wxRect(10, 10, 250, 150));
}

TEST_F(XWindowsTest, CloseRequestReachesTheToolkitLikeTheCloseBox) {
  frame = new wxFrame(nullptr, wxID_ANY, "support close", wxPoint(10, 10), wxSize(100, 100));
  bool closeEvent = false;
  frame->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
    closeEvent = event.CanVeto();  // the close box's request is not forced
    event.Skip();
  });
  frame->Show();
  ASSERT_TRUE(WaitUntil([] { return gui_test::CountMappedWindows("support close") == 1; }));
  ASSERT_TRUE(gui_test::SendCloseRequest("support close"));
  EXPECT_TRUE(WaitUntil([&] { return frame == nullptr; }));
  EXPECT_TRUE(closeEvent);
}

TEST(WindowManager, IsSeenByItsAnnouncementOnTheRootWindow) {
  // With a real window manager the property is already set, and deleting it here would remove that
  // manager's own announcement.
  if (gui_test::WindowManagerRunning()) GTEST_SKIP() << "a real window manager runs here";
  // Pretend to be one for a moment, as a window manager announces itself.
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  const Window root = DefaultRootWindow(d);
  // The root window names itself as the checking window: 32-bit format, one item.
  XChangeProperty(d, root, check, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&root), 1);
  // XSync makes the server hold the property before WindowManagerRunning looks.
  XSync(d, False);
  EXPECT_TRUE(gui_test::WindowManagerRunning());
  XDeleteProperty(d, root, check);
  XSync(d, False);
  // Checking again after the deletion shows that the answer follows the property.
  EXPECT_FALSE(gui_test::WindowManagerRunning());
  XCloseDisplay(d);
}

// Clears to a fixed colour, nothing else.
class ClearCanvas : public wxGLCanvas {
public:
  explicit ClearCanvas(wxWindow* parent)
      : wxGLCanvas(parent, Attributes(), wxID_ANY), context(std::make_unique<wxGLContext>(this)) {
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      // The context made in the constructor must be current before any GL call in the handler.
      SetCurrent(*context);
      // This colour is what the test checks for: 255, 128, 0.
      glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      glFlush();
      // CapturingCanvas reads the back buffer inside this call, after the clear.
      SwapBuffers();
    });
  }

private:
  static wxGLAttributes Attributes() {
    wxGLAttributes a;
    // Double buffering is required, because the capture reads GL_BACK.
    a.PlatformDefaults().RGBA().DoubleBuffer().EndList();
    return a;
  }
  std::unique_ptr<wxGLContext> context;
};

TEST_F(XWindowsTest, CapturesTheFrameBeforeTheSwapAndReadsTheScreenAfterIt) {
  frame = new wxFrame(nullptr, wxID_ANY, "support pixels", wxPoint(0, 0), wxSize(64, 48));
  auto* canvas = new gui_test::CapturingCanvas<ClearCanvas>(frame);
  frame->Show();
  ASSERT_TRUE(WaitUntil([&] { return canvas->frames > 0; }));
  const gui_test::Image& back = canvas->lastFrame;
  ASSERT_EQ(back.width(), 64);
  ASSERT_EQ(back.height(), 48);
  // 0.5 in 8 bits rounds to 128 (127.5 to nearest).
  for (const auto& [x, y] : {std::pair{0, 0}, {63, 47}, {30, 20}}) {
    SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
    EXPECT_EQ(back.At(x, y).r, 255);
    EXPECT_EQ(back.At(x, y).g, 128);
    EXPECT_EQ(back.At(x, y).b, 0);
  }
  // A context's viewport starts as the window's size when it is first made current, so it covers
  // all 64x48.
  EXPECT_EQ(canvas->lastView.viewport, (std::array<GLint, 4>{0, 0, 64, 48}));
  // Pump lets the swapped frame reach the screen before XGetImage reads the window.
  Pump();
  const gui_test::Image screen = gui_test::ReadScreen(*canvas);
  ASSERT_EQ(screen.width(), 64);
  EXPECT_EQ(screen.At(30, 20).r, 255);
  EXPECT_EQ(screen.At(30, 20).g, 128);
  EXPECT_EQ(screen.At(30, 20).b, 0);
}

}  // namespace
