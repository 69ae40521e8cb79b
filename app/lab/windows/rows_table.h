#ifndef TALVO_APP_LAB_ROWS_TABLE_H
#define TALVO_APP_LAB_ROWS_TABLE_H

#include <memory>
#include <unordered_map>
#include <vector>

#include <wx/listctrl.h>

#include "talvo/data_set.h"
#include "talvo/network.h"

// The rows of data whose inputs are not a plane: a virtual list of every
// row's number, inputs, desired outputs and the shown network's actual
// outputs. Only the rows on the screen are evaluated (with Evaluate, as a
// user would read them), each once for a network shown.
class RowsTable : public wxListCtrl {
public:
  RowsTable(wxWindow* parent, wxWindowID id);

  // The rows to list; a column for each input, desired and actual output.
  void SetData(std::shared_ptr<const talvo::DataSet> data);
  // The network whose outputs the "actual" columns show (a copy is kept).
  void ShowNetwork(const talvo::Network& net);

private:
  wxString OnGetItemText(long item, long column) const override;
  // Row `row`'s outputs of the network shown, evaluated on first asking.
  const std::vector<float>& ActualOf(long row) const;
  // Keeps the column headers over their columns when the list scrolls
  // sideways.
  void OnScroll(wxScrollWinEvent& event);

  std::shared_ptr<const talvo::DataSet> data;
  std::unique_ptr<talvo::Network> shown;
  mutable std::unordered_map<long, std::vector<float>> actual;
};

#endif
