// The talvo-lab program's command line, run as a user runs it: --help and
// usage errors (status 2) before any window; NET and DATA read as talvo
// train reads them, a bad one named in a message box over the window.
#include <csignal>
#include <string>

#include <spawn.h>
#include <sys/wait.h>

#include "lab_fixture.h"
#include "run_program.h"
#include "talvo/files.h"
#include "temp_dir.h"

extern char** environ;

namespace {

TEST(LabCommandLine, HelpAndUsageErrorsNeedNoWindow) {
  std::string said;
  EXPECT_EQ(RunProgram({LAB_PROGRAM, "--help"}, &said), 0);
  EXPECT_EQ(said.rfind("Usage: talvo-lab [NET] [DATA]\n", 0), 0u) << said;
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{LAB_PROGRAM, "a", "b", "c"},
        std::vector<std::string>{LAB_PROGRAM, "--rate", "2"}}) {
    EXPECT_EQ(RunProgram(wrong, &said), 2);
    EXPECT_EQ(said.rfind("Usage: talvo-lab [NET] [DATA]\n", 0), 0u) << said;
  }
}

// The program started on `arguments`, ended when the object goes.
class Started {
public:
  explicit Started(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), LAB_PROGRAM);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid = 0;
  }
  ~Started() {
    if (pid == 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  pid_t pid = 0;
};

TEST(LabCommandLine, OpensNetAndDataOrNamesTheFaultOverTheWindow) {
  TempDir dir;
  dir.Write("n.net", talvo::NetworkText(FeedForwardNet(3, 1, 1, 2)));
  dir.Write("rows.csv", "1,2,3,0\n4,5,6,1\n");
  dir.Write("bad.net", "no network\n");
  {
    Started lab({dir.Path("n.net"), dir.Path("rows.csv")});
    ASSERT_NE(lab.pid, 0);
    ASSERT_TRUE(
        gui_test::WaitUntil([&] { return gui_test::CountMappedWindows(kLabTitle, lab.pid) == 1; },
                            std::chrono::seconds(20)));
    gui_test::Pump(std::chrono::milliseconds(1500));
    EXPECT_EQ(gui_test::CountMappedWindows(kLabTitle, lab.pid), 1) << "no message box";
  }
  {
    Started lab({dir.Path("bad.net")});
    ASSERT_NE(lab.pid, 0);
    // The window, then the message box over it: both titled "Talvo Lab".
    EXPECT_TRUE(
        gui_test::WaitUntil([&] { return gui_test::CountMappedWindows(kLabTitle, lab.pid) == 2; },
                            std::chrono::seconds(20)));
  }
}

}  // namespace
