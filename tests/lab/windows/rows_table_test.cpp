// Data whose inputs are not a plane: a table of every row in place of the
// boundary, each row's inputs and desired outputs as the file has them and
// the shown network's outputs as Evaluate gives them.
#include <charconv>
#include <cstring>
#include <string>
#include <utility>

#include "app/lab/windows/boundary_view.h"
#include "app/lab/windows/rows_table.h"
#include "lab_fixture.h"
#include "screen_pixels.h"
#include "temp_dir.h"
#include "x11_windows.h"

namespace {

using RowsTableView = LabFixture;

// The shortest text that reads back to `v`, as a user copies it.
wxString Text(float v) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, v);
  return wxString::FromAscii(text, static_cast<size_t>(end.ptr - text));
}

TEST_F(RowsTableView, ListsEveryRowWithItsDesiredAndActualOutputs) {
  TempDir dir;
  dir.Write("three.data", "3 3 2\n1 2 3\n0 1\n-1 0.5 4\n1 0\n0 0 0\n0.25 0.75\n");
  ASSERT_TRUE(frame->OpenDataFile(dir.Path("three.data")));
  gui_test::Pump(std::chrono::milliseconds(100));
  auto* table = Find<RowsTable>(ID_RowsTable);
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->IsShown());
  EXPECT_FALSE(Find<BoundaryView>(ID_BoundaryView)->IsShown());
  ASSERT_EQ(table->GetItemCount(), 3);
  // row, three inputs, then desired and actual for each of two outputs.
  ASSERT_EQ(table->GetColumnCount(), 1 + 3 + 2 * 2);
  const char* headings[] = {"row",       "input 1",  "input 2",   "input 3",
                            "desired 1", "actual 1", "desired 2", "actual 2"};
  for (int c = 0; c < table->GetColumnCount(); ++c) {
    wxListItem column;
    column.SetMask(wxLIST_MASK_TEXT);
    table->GetColumn(c, column);
    EXPECT_EQ(column.GetText(), headings[c]);
  }
  const talvo::DataSet& data = frame->Document().Data();
  for (long r = 0; r < 3; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    EXPECT_EQ(table->GetItemText(r, 0), wxString::Format("%ld", r));
    const float* in = data.InputsOf(static_cast<size_t>(r));
    const std::vector<float> out = frame->ShownNetwork().Evaluate({in[0], in[1], in[2]});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(table->GetItemText(r, 1 + i), Text(in[i]));
    for (int j = 0; j < 2; ++j) {
      EXPECT_EQ(table->GetItemText(r, 4 + 2 * j), Text(data.OutputsOf(static_cast<size_t>(r))[j]));
      EXPECT_EQ(table->GetItemText(r, 5 + 2 * j), Text(out[static_cast<size_t>(j)]));
    }
  }
  // After training the actual outputs are the new network's.
  Choose(ID_Step);
  ASSERT_TRUE(gui_test::WaitUntil([&] { return frame->ShownEpoch() == 1; }));
  const float* in = data.InputsOf(0);
  const std::vector<float> trained = frame->ShownNetwork().Evaluate({in[0], in[1], in[2]});
  EXPECT_EQ(table->GetItemText(0, 5), Text(trained[0]));
}

// The list's header window: its child that is not the rows' window.
wxWindow* HeaderOf(RowsTable& table) {
  for (wxWindow* child : table.GetChildren()) {
    if (child != table.GetTargetWindow()) return child;
  }
  return nullptr;
}

bool SameImage(const wxImage& a, const wxImage& b) {
  return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() &&
         std::memcmp(a.GetData(), b.GetData(),
                     static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3) == 0;
}

// Whether what `look` sees stops changing: two looks 200 ms apart that
// `same` finds equal, the last of them in `seen`.
template <class Look, class Same, class T>
bool Steady(Look look, Same same, T& seen) {
  seen = look();
  return gui_test::WaitUntil([&] {
    gui_test::Pump(std::chrono::milliseconds(200));
    T again = look();
    const bool still = same(seen, again);
    seen = std::move(again);
    return still;
  });
}

// Wheel notches sideways on the real pointer over the rows, and what the
// header shows after each: the same pixels as the header drawn afresh at
// that scroll position (its column titles over their columns), never a
// moved copy of the earlier picture.
TEST_F(RowsTableView, ColumnHeadersStayOverTheirColumnsWhenScrolledSideways) {
  TempDir dir;
  std::string text = "4 12 2\n";
  for (int r = 0; r < 4; ++r) {
    for (int i = 0; i < 12; ++i) text += std::to_string(r * 12 + i) + (i < 11 ? " " : "\n");
    text += "0 1\n";
  }
  dir.Write("wide.data", text);
  ASSERT_TRUE(frame->OpenDataFile(dir.Path("wide.data")));
  auto* table = Find<RowsTable>(ID_RowsTable);
  ASSERT_NE(table, nullptr);
  wxWindow* header = HeaderOf(*table);
  ASSERT_NE(header, nullptr);
  gui_test::Pump(std::chrono::milliseconds(150));
  ASSERT_TRUE(gui_test::FakeMotion(table->GetTargetWindow()->GetScreenRect().GetPosition() +
                                   wxPoint(60, 30)));
  struct Notches {
    unsigned button;
    int count;
  };
  const Notches kNotches[] = {{gui_test::kWheelRight, 1}, {gui_test::kWheelRight, 2},
                              {gui_test::kWheelRight, 3}, {gui_test::kWheelLeft, 2}};
  int last = table->GetViewStart().x;
  for (const Notches& n : kNotches) {
    SCOPED_TRACE(testing::Message() << n.count << " notches of button " << n.button);
    for (int i = 0; i < n.count; ++i) {
      ASSERT_TRUE(gui_test::FakeButton(n.button, true));
      ASSERT_TRUE(gui_test::FakeButton(n.button, false));
      gui_test::Pump(std::chrono::milliseconds(30));
    }
    ASSERT_TRUE(gui_test::WaitUntil([&] { return table->GetViewStart().x != last; }))
        << "the wheel did not scroll the rows";
    // The notches after the first may still be on their way on a busy
    // machine: the header is compared once the rows have stopped moving.
    int settled = 0;
    ASSERT_TRUE(Steady([&] { return table->GetViewStart().x; },
                       [](int a, int b) { return a == b; }, settled))
        << "the rows kept scrolling";
    last = settled;
    // And the header's own repaint after the scroll, which a busy X server
    // may draw late: what it shows once two looks agree.
    wxImage shown;
    ASSERT_TRUE(Steady([&] { return ReadScreenOf(*header); }, SameImage, shown))
        << "the header kept changing";
    header->Refresh();
    header->Update();
    gui_test::Pump(std::chrono::milliseconds(200));
    EXPECT_TRUE(SameImage(shown, ReadScreenOf(*header))) << "at scroll unit " << last;
  }
}

}  // namespace
