#ifndef TALVO_APP_LAB_ERROR_PLOT_H
#define TALVO_APP_LAB_ERROR_PLOT_H

#include <cstdint>
#include <vector>

#include <wx/window.h>

#include "app/lab/core/plot_scale.h"
#include "talvo/training.h"

// The training and validation mean squared errors epoch by epoch: epochs
// on a linear x axis from 0 to the last epoch shown, errors on a
// logarithmic y axis over the whole decades that hold them, both axes
// labelled; the training curve blue, the validation curve orange (drawn
// only where there are validation rows), a legend at the top right.
// Drawn with wxGraphicsContext. Where epochs outnumber the plot's pixel
// columns, each column draws the least and the greatest error of its
// epochs.
class ErrorPlot : public wxWindow {
public:
  ErrorPlot(wxWindow* parent, wxWindowID id);

  // The reports of epochs 1, 2, ... (reports[e - 1] is epoch e's), of
  // which the plot shows the first `shown`; the vector must stay alive and
  // unchanged until the next call. Repaints.
  void ShowErrors(const std::vector<talvo::EpochReport>* reports, int64_t shown);

  // The rectangle inside the axes, client pixels.
  wxRect PlotArea() const;
  // The client pixel of (epoch, error) on the present axes.
  wxPoint PixelOf(double epoch, double error) const;

  static const wxColour kTrainingColour;
  static const wxColour kValidationColour;

private:
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  // The axes for the errors shown.
  void Rescale();

  const std::vector<talvo::EpochReport>* reports = nullptr;
  int64_t shown = 0;
  talvo::lab::Decades decades;
  // The least and the greatest positive finite error of epochs 1 .. e + 1,
  // for every e the reports have reached: the axes of any epoch shown
  // without a pass over all the epochs before it. Emptied when the reports
  // are fewer than before (a new training).
  std::vector<double> leastSoFar;
  std::vector<double> greatestSoFar;

  wxDECLARE_EVENT_TABLE();
};

#endif
