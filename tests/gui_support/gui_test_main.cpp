// main() of every GUI test binary: GoogleTest runs inside a wx application
// whose assertions fail the current test instead of opening a dialog.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/log.h>

#include "gui_test.h"

namespace {

void FailTestOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                      const wxString& msg) {
  const std::string where(file.utf8_str());
  ADD_FAILURE_AT(where.c_str(), line)
      << "wx assertion \"" << cond.utf8_str() << "\" failed in " << func.utf8_str() << ": "
      << msg.utf8_str();
}

}  // namespace

// Outside the anonymous namespace: the application macro defines an
// accessor, wxGetApp, that returns it.
class GuiTestApp : public wxApp {
public:
  // Skips wxApp::OnInit: the command line belongs to GoogleTest.
  bool OnInit() override {
    wxSetAssertHandler(FailTestOnAssert);
    // Errors go to stderr; a log dialog would wait for a click forever.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    return true;
  }

  // The tests take the place of the main loop; they pump events themselves.
  int OnRun() override { return RUN_ALL_TESTS(); }
};

wxIMPLEMENT_APP_NO_MAIN(GuiTestApp);

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display, so test discovery works on a build
  // machine without X.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  // OpenGL comes through GLX, and the helpers talk to the X server.
  setenv("GDK_BACKEND", "x11", 1);
  return wxEntry(argc, argv);
}
