#include "app/lab/windows/boundary_view.h"

#include <algorithm>
#include <cmath>

#include <wx/dcbuffer.h>
#include <wx/image.h>

#include "app/lab/core/network_design.h"
#include "talvo/network.h"

namespace {

// The scale's three stops: 0, 0.5, 1.
const unsigned char kLow[3] = {222, 110, 40};
const unsigned char kMiddle[3] = {245, 245, 245};
const unsigned char kHigh[3] = {40, 110, 222};

// Room on the right for the colour bar and its labels.
constexpr int kBarStrip = 46;
constexpr int kBarWidth = 14;
// Weight terms (an activation counting 16) of one call of EvaluateRows.
constexpr int64_t kTermsPerRun = 200000;

unsigned char Mix(unsigned char a, unsigned char b, double t) {
  return static_cast<unsigned char>(std::lround(a + (b - a) * t));
}

// A pixel of a disc, from its centre.
struct Spot {
  int dx;
  int dy;
};

// The pixels within `reach` of a centre.
std::vector<Spot> DiscOf(double reach) {
  std::vector<Spot> spots;
  const int r = static_cast<int>(std::ceil(reach));
  for (int dy = -r; dy <= r; ++dy) {
    for (int dx = -r; dx <= r; ++dx) {
      if (std::hypot(dx, dy) <= reach) spots.push_back({dx, dy});
    }
  }
  return spots;
}

// Sets the pixels of `disc` round `centre` that lie in `image` to `rgb`.
void Paint(wxImage& image, const wxPoint& centre, const std::vector<Spot>& disc,
           const unsigned char* rgb) {
  const int width = image.GetWidth();
  const int height = image.GetHeight();
  unsigned char* pixels = image.GetData();
  for (const Spot& spot : disc) {
    const int px = centre.x + spot.dx;
    const int py = centre.y + spot.dy;
    if (px < 0 || py < 0 || px >= width || py >= height) continue;
    std::copy(rgb, rgb + 3, pixels + 3 * (static_cast<std::size_t>(py) * width + px));
  }
}

}  // namespace

wxBEGIN_EVENT_TABLE(BoundaryView, wxWindow)
  EVT_PAINT(BoundaryView::OnPaint)
  EVT_SIZE(BoundaryView::OnSize)
wxEND_EVENT_TABLE()

BoundaryView::BoundaryView(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxSize(300, 240), wxFULL_REPAINT_ON_RESIZE) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
}

wxColour BoundaryView::ColourOf(float value) {
  const double v = std::isnan(value) ? 0.5 : std::clamp(static_cast<double>(value), 0.0, 1.0);
  const unsigned char* a = v < 0.5 ? kLow : kMiddle;
  const unsigned char* b = v < 0.5 ? kMiddle : kHigh;
  const double t = v < 0.5 ? v / 0.5 : (v - 0.5) / 0.5;
  return wxColour(Mix(a[0], b[0], t), Mix(a[1], b[1], t), Mix(a[2], b[2], t));
}

int BoundaryView::GridSide(int32_t weights) {
  const double side = std::sqrt(1.0e6 / std::max<int32_t>(weights, 1));
  return std::clamp(static_cast<int>(side), 16, kMaxGrid);
}

void BoundaryView::SetData(std::shared_ptr<const talvo::DataSet> rows) {
  data = std::move(rows);
  for (int i = 0; i < 2; ++i) {
    double lo = INFINITY;
    double hi = -INFINITY;
    for (std::size_t r = 0; r < data->rowCount; ++r) {
      lo = std::min(lo, static_cast<double>(data->InputsOf(r)[i]));
      hi = std::max(hi, static_cast<double>(data->InputsOf(r)[i]));
    }
    if (!(hi > lo)) lo -= 1.0, hi += 1.0;
    const double margin = (hi - lo) / 10.0;
    low[i] = lo - margin;
    high[i] = hi + margin;
  }
  outputCount = data->outputCount;
  gridSide = 0;
  evaluated = false;
  Refresh(false);
}

void BoundaryView::LayOutGrid(int side) {
  gridSide = side;
  gridInputs.resize(static_cast<std::size_t>(2 * side * side));
  for (int row = 0; row < side; ++row) {
    // The top row of the picture is the plane's highest x2.
    const double x2 = high[1] - (row + 0.5) * (high[1] - low[1]) / side;
    for (int col = 0; col < side; ++col) {
      const double x1 = low[0] + (col + 0.5) * (high[0] - low[0]) / side;
      float* cell = &gridInputs[static_cast<std::size_t>(2 * (row * side + col))];
      cell[0] = static_cast<float>(x1);
      cell[1] = static_cast<float>(x2);
    }
  }
}

void BoundaryView::ShowNetwork(const talvo::Network& net) {
  if (!data || net.InputCount() != 2) return;
  const int side = GridSide(net.CountWeights());
  if (side != gridSide) LayOutGrid(side);
  outputCount = net.OutputCount();
  scaleLow = talvo::lab::ReachesMinusOne(net.Layers().back().activation) && net.GetScaling().outputScale.empty()
                 ? -1.0f
                 : 0.0f;
  gridOutputs.resize(static_cast<std::size_t>(side * side * outputCount));
  // On this thread alone, in runs of rows: on a busy machine a helper
  // thread could keep the window waiting for a core.
  int64_t terms = net.CountWeights();
  for (const talvo::Layer& layer : net.Layers()) terms += 16 * int64_t{layer.width};
  const auto run = static_cast<std::size_t>(std::max<int64_t>(1, kTermsPerRun / terms));
  const auto cells = static_cast<std::size_t>(side * side);
  for (std::size_t first = 0; first < cells; first += run) {
    talvo::EvaluateRows(net, &gridInputs[2 * first], std::min(run, cells - first),
                        &gridOutputs[first * static_cast<std::size_t>(outputCount)], 1);
  }
  evaluated = true;
  Render();
  Refresh(false);
}

wxRect BoundaryView::PictureRect() const {
  const wxSize size = GetClientSize();
  return wxRect(0, 0, std::max(1, size.x - kBarStrip), std::max(1, size.y));
}

wxPoint BoundaryView::PixelOf(double x1, double x2) const {
  const wxRect r = PictureRect();
  const double u = (x1 - low[0]) / (high[0] - low[0]);
  const double v = (high[1] - x2) / (high[1] - low[1]);
  return wxPoint(r.x + static_cast<int>(std::floor(u * r.width)),
                 r.y + static_cast<int>(std::floor(v * r.height)));
}

void BoundaryView::Render() {
  if (!evaluated || gridSide == 0) return;
  wxImage grid(gridSide, gridSide);
  for (int row = 0; row < gridSide; ++row) {
    for (int col = 0; col < gridSide; ++col) {
      const std::size_t cell = static_cast<std::size_t>(row * gridSide + col);
      const wxColour c =
          ColourOf(OnTheScale(gridOutputs[cell * static_cast<std::size_t>(outputCount)]));
      grid.SetRGB(col, row, c.Red(), c.Green(), c.Blue());
    }
  }
  const wxRect r = PictureRect();
  wxImage scaled = grid.Scale(r.width, r.height, wxIMAGE_QUALITY_BILINEAR);
  DrawDots(scaled);
  picture = wxBitmap(scaled);
}

// Each dot a darker shade of its desired output's colour in a white ring,
// so that it shows over a region of its own class too. Every ring is drawn
// before any fill: where the dots crowd (the spiral's 1024 rows), a ring
// only shows where no dot's fill covers it, and the classes' colours are
// never hidden under a band of white. Drawn into the picture's pixels
// through masks of the dot, which cost far less than a circle a row at
// every paint.
void BoundaryView::DrawDots(wxImage& image) const {
  if (!data) return;
  static const std::vector<Spot> ring = DiscOf(kDotRadius + 1.5);
  static const std::vector<Spot> fill = DiscOf(kDotRadius);
  const auto centreOf = [&](std::size_t row) {
    const float* x = data->InputsOf(row);
    return PixelOf(x[0], x[1]);
  };
  static const unsigned char white[3] = {255, 255, 255};
  for (std::size_t row = 0; row < data->rowCount; ++row) {
    Paint(image, centreOf(row), ring, white);
  }
  for (std::size_t row = 0; row < data->rowCount; ++row) {
    const wxColour c = ColourOf(OnTheScale(data->OutputsOf(row)[0]));
    const unsigned char shade[3] = {static_cast<unsigned char>(c.Red() * 2 / 3),
                                    static_cast<unsigned char>(c.Green() * 2 / 3),
                                    static_cast<unsigned char>(c.Blue() * 2 / 3)};
    Paint(image, centreOf(row), fill, shade);
  }
}

float BoundaryView::OnTheScale(float value) const {
  return scaleLow == 0.0f ? value : (value - scaleLow) / (1.0f - scaleLow);
}

// The colour bar: 1 at the top, the scale's low end at the bottom, beside
// the picture.
void BoundaryView::RenderBar() {
  const wxRect r = PictureRect();
  const int height = std::max(2, r.height - 16);
  wxImage image(kBarWidth, height);
  for (int y = 0; y < height; ++y) {
    const wxColour c = ColourOf(1.0f - static_cast<float>(y) / static_cast<float>(height - 1));
    for (int x = 0; x < kBarWidth; ++x) image.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
  }
  bar = wxBitmap(image);
}

void BoundaryView::OnSize(wxSizeEvent& event) {
  Render();
  RenderBar();
  Refresh(false);
  event.Skip();
}

void BoundaryView::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  const wxRect r = PictureRect();
  if (picture.IsOk()) dc.DrawBitmap(picture, r.GetTopLeft());
  if (!bar.IsOk()) RenderBar();
  const int barX = r.GetRight() + 8;
  const int barTop = 8;
  dc.DrawBitmap(bar, barX, barTop);
  dc.SetTextForeground(*wxBLACK);
  dc.SetFont(GetFont().Smaller());
  dc.DrawText("1", barX + kBarWidth + 3, barTop - 4);
  dc.DrawText(scaleLow == 0.0f ? "0" : "-1", barX + kBarWidth + 3,
              barTop + bar.GetHeight() - 10);
}
