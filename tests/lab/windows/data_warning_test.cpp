// Data whose desired outputs the network cannot reach: the status bar says
// so, naming the file and the line, from the moment the data is opened and
// while it trains, and no more once other data is opened.
#include <string>

#include "lab_fixture.h"
#include "talvo/files.h"
#include "talvo/reachable_outputs.h"
#include "temp_dir.h"

namespace {

using DataWarning = LabFixture;

// FANN's symmetric XOR: desired outputs -1 and 1, the first -1 on line 3.
const char kSymmetricXor[] = "4 2 1\n-1 -1\n-1\n-1 1\n1\n1 -1\n1\n1 1\n-1\n";
const char kTail[] =
    ", outside 0 to 1, where the network's outputs lie: training cannot bring the error to 0";

TEST_F(DataWarning, TheStatusBarSaysItWhileTheDataIsOpen) {
  TempDir dir;
  dir.Write("sym.data", kSymmetricXor);
  dir.Write("xor.data", "4 2 1\n0 0\n0\n0 1\n1\n1 0\n1\n1 1\n0\n");
  const std::string sym = dir.Path("sym.data");
  const wxString warning = wxString::FromUTF8(sym + ":3: warning: output 1 of row 1 is -1" + kTail);

  ASSERT_TRUE(frame->OpenDataFile(sym));
  EXPECT_TRUE(answers.seen.empty()) << "a warning, not a message box";
  EXPECT_EQ(Status(4), "paused; " + warning);

  Choose(ID_Step);
  ASSERT_TRUE(WaitUntilPaused());
  ASSERT_TRUE(gui_test::WaitUntil([&] { return frame->ShownEpoch() == 1; }));
  EXPECT_EQ(Status(4), "paused; " + warning);

  ASSERT_TRUE(frame->OpenDataFile(dir.Path("xor.data")));
  EXPECT_EQ(Status(4), "paused");

  // The lab's command line opens both files this way.
  dir.Write("net", talvo::NetworkText(FeedForwardNet(2, 1, 1, 3)));
  ASSERT_TRUE(frame->OpenNetworkAndDataFiles(dir.Path("net"), sym));
  EXPECT_EQ(Status(4), "paused; " + warning);
}

}  // namespace
