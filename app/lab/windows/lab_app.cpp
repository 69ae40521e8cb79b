// talvo-lab: the program's entry point. Kept apart from the window so that
// tests link the window with an application object of their own.
#include "app/lab/windows/lab_app.h"

#include <cstdio>
#include <cstring>

#include "app/lab/windows/lab_frame.h"

wxIMPLEMENT_APP_NO_MAIN(LabApp);

bool LabApp::OnInit() {
  auto* frame = new LabFrame();
  frame->Show(true);
  SetTopWindow(frame);
  if (!networkPath.empty()) {
    CallAfter([frame, network = networkPath, data = dataPath] {
      if (data.empty()) frame->OpenNetworkFile(network);
      else frame->OpenNetworkAndDataFiles(network, data);
    });
  }
  return true;
}

namespace {

constexpr const char* kUsage =
    "Usage: talvo-lab [NET] [DATA]\n"
    "Trains a network and shows it learning. NET is a network file to start\n"
    "from, DATA the rows to train it on (FANN data, or CSV split by NET's\n"
    "counts), read as talvo train reads them; without them the lab starts on\n"
    "XOR. Exit status 0, or 2 for a usage error.\n";

}  // namespace

// The arguments are checked before the toolkit starts, so that a usage
// error needs no display.
int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  bool usage = argc > 3;
  for (int i = 1; i < argc; ++i) usage = usage || argv[i][0] == '-';
  if (usage) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  auto* app = new LabApp;
  if (argc > 1) app->networkPath = wxString(argv[1], wxConvFile);
  if (argc > 2) app->dataPath = wxString(argv[2], wxConvFile);
  wxApp::SetInstance(app);
  return wxEntry(argc, argv);
}
