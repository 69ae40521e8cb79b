#include "app/lab/windows/rows_table.h"

#include "talvo/number_text.h"

namespace {

wxString Shortest(float value) { return wxString::FromAscii(talvo::ShortestText(value).c_str()); }

}  // namespace

RowsTable::RowsTable(wxWindow* parent, wxWindowID id)
    : wxListCtrl(parent, id, wxDefaultPosition, wxSize(300, 240),
                 wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES | wxLC_VRULES) {
  for (const auto& type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                           wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP,
                           wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK,
                           wxEVT_SCROLLWIN_THUMBRELEASE}) {
    Bind(type, &RowsTable::OnScroll, this);
  }
}

// The list scrolls its header sideways by moving what the header shows and
// painting the strip it uncovers, but under GTK 3 the move is not by the
// scroll's own amount (a few wheel notches leave the headers half a column
// off their cells). So once a sideways scroll is done, the whole header is
// painted again, which draws it from the scroll position alone.
void RowsTable::OnScroll(wxScrollWinEvent& event) {
  if (event.GetOrientation() == wxHORIZONTAL) {
    CallAfter([this] {
      // The list's children: the rows' window, which scrolls, and the header.
      for (wxWindow* child : GetChildren()) {
        if (child != GetTargetWindow()) child->Refresh();
      }
    });
  }
  event.Skip();
}

void RowsTable::SetData(std::shared_ptr<const talvo::DataSet> rows) {
  data = std::move(rows);
  shown.reset();
  actual.clear();
  ClearAll();
  AppendColumn("row", wxLIST_FORMAT_RIGHT, 50);
  for (int32_t i = 0; i < data->inputCount; ++i) {
    AppendColumn(wxString::Format("input %d", i + 1), wxLIST_FORMAT_RIGHT, 80);
  }
  for (int32_t j = 0; j < data->outputCount; ++j) {
    AppendColumn(wxString::Format("desired %d", j + 1), wxLIST_FORMAT_RIGHT, 80);
    AppendColumn(wxString::Format("actual %d", j + 1), wxLIST_FORMAT_RIGHT, 90);
  }
  SetItemCount(static_cast<long>(data->rowCount));
  Refresh();
}

void RowsTable::ShowNetwork(const talvo::Network& net) {
  if (!shown) shown = std::make_unique<talvo::Network>(net);
  else *shown = net;
  actual.clear();
  Refresh();
}

const std::vector<float>& RowsTable::ActualOf(long row) const {
  auto found = actual.find(row);
  if (found != actual.end()) return found->second;
  const float* in = data->InputsOf(static_cast<std::size_t>(row));
  std::vector<float> out = shown->Evaluate(std::vector<float>(in, in + data->inputCount));
  return actual.emplace(row, std::move(out)).first->second;
}

wxString RowsTable::OnGetItemText(long item, long column) const {
  if (!data || item < 0 || static_cast<std::size_t>(item) >= data->rowCount) return wxEmptyString;
  if (column == 0) return wxString::Format("%ld", item);
  const auto row = static_cast<std::size_t>(item);
  const long inputs = data->inputCount;
  if (column <= inputs) return Shortest(data->InputsOf(row)[column - 1]);
  const long j = (column - inputs - 1) / 2;
  if (j >= data->outputCount) return wxEmptyString;
  if ((column - inputs - 1) % 2 == 0) return Shortest(data->OutputsOf(row)[j]);
  if (!shown) return wxEmptyString;
  return Shortest(ActualOf(item)[static_cast<std::size_t>(j)]);
}
