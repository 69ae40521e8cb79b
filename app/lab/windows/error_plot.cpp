/*
 * Draws the training and validation errors epoch by epoch. ShowErrors keeps a pointer to the
 * caller's reports and the count to show. It extends running tables of the least and greatest
 * error only for reports it has not seen before, then Rescale sets the y axis's decades from the
 * table entry of the last shown epoch. PixelOf maps (epoch, error) into PlotArea on those decades.
 * OnPaint redraws everything on each paint: grid, labels, axes, the curves built by Curve, and the
 * legend. The reports are read while painting, so the vector must outlive the plot's use of it.
 */
#include "app/lab/windows/error_plot.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <wx/dcbuffer.h>
#include <wx/graphics.h>

const wxColour ErrorPlot::kTrainingColour(40, 110, 222);
const wxColour ErrorPlot::kValidationColour(222, 110, 40);

namespace {

// Margins of the plot area: room for the tick labels and axis titles.
constexpr int kLeft = 64;
constexpr int kRight = 14;
constexpr int kTop = 12;
constexpr int kBottom = 40;
constexpr double kHalfTurn = 3.14159265358979323846;  // radians

}  // namespace

wxBEGIN_EVENT_TABLE(ErrorPlot, wxWindow)
  EVT_PAINT(ErrorPlot::OnPaint)
  EVT_SIZE(ErrorPlot::OnSize)
wxEND_EVENT_TABLE()

ErrorPlot::ErrorPlot(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxSize(500, 200), wxFULL_REPAINT_ON_RESIZE) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
}

void ErrorPlot::ShowErrors(const std::vector<talvo::EpochReport>* given, int64_t count) {
  reports = given;
  // A null pointer counts as no reports, so shown becomes 0 and Rescale takes its empty branch.
  const std::size_t size = given ? given->size() : 0;
  // Clamped to the reports held, so Curve and the legend never index past the end: a count of 500
  // with 300 reports shows 300.
  shown = std::min<int64_t>(count, static_cast<int64_t>(size));
  // Fewer reports than the tables cover means a different run, so the tables are rebuilt from
  // epoch 1.
  if (size < leastSoFar.size()) {
    leastSoFar.clear();
    greatestSoFar.clear();
  }
  // Only entries for reports not yet seen are appended. For errors (0.5, NaN) then (0.2, 0.3),
  // least runs 0.5, 0.2 and greatest runs 0.5, 0.5.
  for (std::size_t e = leastSoFar.size(); e < size; ++e) {
    // With no positive finite error yet, least stays infinite and greatest stays 0.
    double least = e > 0 ? leastSoFar[e - 1] : INFINITY;
    double greatest = e > 0 ? greatestSoFar[e - 1] : 0.0;
    for (const double v : {(*given)[e].trainingError, (*given)[e].validationError}) {
      // The negated comparison rejects zero, negatives and NaN, which a logarithmic axis cannot
      // place; isfinite also drops the infinities.
      if (!(v > 0.0) || !std::isfinite(v)) continue;
      least = std::min(least, v);
      greatest = std::max(greatest, v);
    }
    leastSoFar.push_back(least);
    greatestSoFar.push_back(greatest);
  }
  Rescale();
  Refresh(false);
}

void ErrorPlot::Rescale() {
  if (shown == 0) {
    decades = talvo::lab::DecadesCovering({});
    return;
  }
  const auto last = static_cast<std::size_t>(shown - 1);
  // The tables give the extremes of epochs 1 .. shown in constant time, however long the run.
  decades = talvo::lab::DecadesCovering({leastSoFar[last], greatestSoFar[last]});
}

wxRect ErrorPlot::PlotArea() const {
  const wxSize size = GetClientSize();
  // At least one pixel a side, so the divisions and scalings that use the width and height stay
  // defined on a tiny window.
  return wxRect(kLeft, kTop, std::max(1, size.x - kLeft - kRight),
                std::max(1, size.y - kTop - kBottom));
}

wxPoint ErrorPlot::PixelOf(double epoch, double error) const {
  const wxRect a = PlotArea();
  // Epoch 0 sits at the left edge and epoch `shown` at the right; 0 shown uses 1 to avoid dividing
  // by zero. With width 401 and 100 epochs, epoch 50 lands at a.x + 200.
  const double last = static_cast<double>(std::max<int64_t>(shown, 1));
  const double x = a.x + epoch / last * (a.width - 1);
  const double y = a.GetBottom() - talvo::lab::DecadePosition(error, decades) * (a.height - 1);
  return wxPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
}

void ErrorPlot::OnSize(wxSizeEvent& event) {
  // Every drawn position depends on the size, so the whole window repaints; Skip lets default size
  // handling run too.
  Refresh(false);
  event.Skip();
}

namespace {

// The curve of one error through the epochs 1 .. shown: a point an epoch,
// or, where epochs outnumber the columns, the least and the greatest of
// each column's epochs, in epoch order.
template <class Error, class Pixel>
std::vector<wxPoint2DDouble> Curve(const std::vector<talvo::EpochReport>& reports, int64_t shown,
                                   int columns, Error error, Pixel pixel) {
  std::vector<wxPoint2DDouble> points;
  // Epochs whose error is not finite add no point, so gaps simply join their neighbours.
  const auto add = [&](int64_t e) {
    const double v = error(reports[static_cast<std::size_t>(e - 1)]);
    if (std::isfinite(v)) {
      const wxPoint p = pixel(static_cast<double>(e), v);
      points.emplace_back(p.x, p.y);
    }
  };
  // Up to two epochs a column, every epoch is drawn; beyond that, each column is cut down to two
  // points.
  if (shown <= 2 * columns) {
    for (int64_t e = 1; e <= shown; ++e) add(e);
    return points;
  }
  int64_t first = 1;
  for (int c = 1; c <= columns; ++c) {
    // Column c ends at epoch shown * c / columns. For 1000 epochs over 300 columns, the columns
    // end at epochs 3, 6 and 10, and the last one ends at exactly `shown`.
    const int64_t last = shown * c / columns;
    int64_t low = first;
    int64_t high = first;
    for (int64_t e = first; e <= last; ++e) {
      const double v = error(reports[static_cast<std::size_t>(e - 1)]);
      // A comparison with NaN is false, so a NaN never replaces a number as the pick.
      if (v < error(reports[static_cast<std::size_t>(low - 1)])) low = e;
      if (v > error(reports[static_cast<std::size_t>(high - 1)])) high = e;
    }
    // The two extremes are added in epoch order so the line keeps running forward in time; when
    // they are the same epoch, it is added twice.
    add(std::min(low, high));
    add(std::max(low, high));
    first = last + 1;
  }
  return points;
}

}  // namespace

void ErrorPlot::OnPaint(wxPaintEvent&) {
  // The constructor's wxBG_STYLE_PAINT leaves erasing to this handler, which clears the buffer to
  // white.
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
  // Without a graphics context, only the white background is shown.
  if (!gc) return;
  const wxRect a = PlotArea();
  const wxFont font = GetFont().Smaller();
  gc->SetFont(font, wxColour(60, 60, 60));

  // Grid lines and labels: a line a decade up the y axis, nice steps along x.
  // Labelled decades at least two text lines apart.
  gc->SetPen(wxPen(wxColour(225, 225, 225)));
  double w = 0, h = 0;
  gc->GetTextExtent("1e-10", &w, &h);
  const int span = decades.high - decades.low;
  // Every stride-th decade is drawn, keeping labels two text heights apart. With 10 decades, text
  // 14 high and a plot 140 high, ceil(10 * 28 / 140) = 2, so every second decade is drawn.
  const int stride = std::max(1, static_cast<int>(std::ceil(span * 2.0 * h / a.height)));
  // Counting down from the top decade keeps the top one always labelled.
  for (int d = decades.high; d >= decades.low; d -= stride) {
    const wxPoint p = PixelOf(0, std::pow(10.0, d));
    gc->StrokeLine(a.x, p.y, a.GetRight(), p.y);
    const wxString label = talvo::lab::DecadeLabel(d);
    gc->GetTextExtent(label, &w, &h);
    gc->DrawText(label, a.x - 6 - w, p.y - h / 2);
  }
  const double last = static_cast<double>(std::max<int64_t>(shown, 1));
  for (const double t : talvo::lab::LinearTicks(0, last, std::max(2, a.width / 70))) {
    if (t != std::floor(t)) continue;  // epochs are whole
    // Only p.x is used; the error of 1 just gives PixelOf a y to compute.
    const wxPoint p = PixelOf(t, 1.0);
    gc->StrokeLine(p.x, a.y, p.x, a.GetBottom());
    const wxString label = wxString::Format("%g", t);
    gc->GetTextExtent(label, &w, &h);
    gc->DrawText(label, p.x - w / 2, a.GetBottom() + 4);
  }
  gc->SetPen(wxPen(wxColour(90, 90, 90)));
  gc->StrokeLine(a.x, a.y, a.x, a.GetBottom());
  gc->StrokeLine(a.x, a.GetBottom(), a.GetRight(), a.GetBottom());

  gc->GetTextExtent("epoch", &w, &h);
  gc->DrawText("epoch", a.x + a.width / 2.0 - w / 2, a.GetBottom() + 20);
  gc->GetTextExtent("mean squared error", &w, &h);
  // Drawn at a quarter turn, starting half its width below the plot's middle, so the title centres
  // on the y axis.
  gc->DrawText("mean squared error", 4, a.y + a.height / 2.0 + w / 2, kHalfTurn / 2);

  if (reports != nullptr && shown > 0) {
    const auto pixel = [this](double e, double v) { return PixelOf(e, v); };
    // Clipped so that points outside the decades cannot draw over the labels and margins.
    gc->Clip(a.x, a.y, a.width, a.height);
    // The validation curve comes first, so the training curve lies on top where they overlap.
    const struct {
      double (*error)(const talvo::EpochReport&);
      wxColour colour;
    } curves[] = {
        {[](const talvo::EpochReport& r) { return r.validationError; }, kValidationColour},
        {[](const talvo::EpochReport& r) { return r.trainingError; }, kTrainingColour},
    };
    for (const auto& curve : curves) {
      const std::vector<wxPoint2DDouble> points =
          Curve(*reports, shown, a.width, curve.error, pixel);
      if (points.empty()) continue;
      gc->SetPen(wxPen(curve.colour, 2));
      // A one-point polyline would draw nothing, so a lone epoch shows as a dot 4 pixels across.
      if (points.size() == 1) {
        gc->SetBrush(wxBrush(curve.colour));
        gc->DrawEllipse(points[0].m_x - 2, points[0].m_y - 2, 4, 4);
      } else {
        gc->StrokeLines(points.size(), points.data());
      }
    }
    gc->ResetClip();
  }

  // The legend.
  const bool validating =
      reports != nullptr && shown > 0 &&
      std::isfinite((*reports)[static_cast<std::size_t>(shown - 1)].validationError);
  // Entries stack down from the plot's top right, one text line plus 2 pixels apart.
  double y = a.y + 6;
  for (const auto& [name, colour] :
       {std::pair<const char*, wxColour>{"training", kTrainingColour},
        std::pair<const char*, wxColour>{"validation", kValidationColour}}) {
    // Validation is the last entry, so a break only leaves it out; it is listed only when the last
    // shown epoch has a finite validation error.
    if (colour == kValidationColour && !validating) break;
    gc->GetTextExtent(name, &w, &h);
    const double x = a.GetRight() - 8 - w;
    gc->SetPen(wxPen(colour, 2));
    gc->StrokeLine(x - 22, y + h / 2, x - 4, y + h / 2);
    gc->DrawText(name, x, y);
    y += h + 2;
  }
}
