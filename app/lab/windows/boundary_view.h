#ifndef TALVO_APP_LAB_BOUNDARY_VIEW_H
#define TALVO_APP_LAB_BOUNDARY_VIEW_H

#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/window.h>

#include "talvo/data_set.h"
#include "talvo/network.h"

// The decision boundary of a network of two inputs: its first output over
// the plane of the inputs, on a colour scale (colour bar on the right),
// with the data's rows drawn over it as dots coloured by their desired
// output (a darker shade of its colour, in a white ring that lies under
// every dot's fill, so that crowded dots keep their colours). The plane shown
// is the data's bounding box with a tenth of its size added on every side.
//
// The colour scale runs from orange (0) through near white (0.5) to blue
// (1), linearly in RGB; outputs outside [0, 1] take the end colours. For a
// network whose output layer reaches -1 (tanh and the symmetric pieces,
// without output scaling) the scale runs from -1 instead, through white
// at 0, and the rows' desired outputs are drawn on the same scale.
//
// The network is evaluated with talvo::EvaluateRows, on the window's
// thread, on a square grid of cell centres into buffers the view owns: kMaxGrid cells a side, fewer
// for large networks, so that a grid costs at most about a million
// multiply-adds; the picture is that grid scaled smoothly to the view,
// with the dots drawn into it.
class BoundaryView : public wxWindow {
public:
  static constexpr int kMaxGrid = 128;
  // A dot's fill; its ring, where drawn, reaches 1.5 pixels further.
  static constexpr int kDotRadius = 4;

  BoundaryView(wxWindow* parent, wxWindowID id);

  // The rows to draw; they decide the plane. Two inputs, at least one
  // output.
  void SetData(std::shared_ptr<const talvo::DataSet> data);
  // Evaluates `net` (of the data's counts) over the plane and repaints.
  void ShowNetwork(const talvo::Network& net);

  // The client pixel where the plane's point (x1, x2) is drawn.
  wxPoint PixelOf(double x1, double x2) const;
  // The colour of output `value` on the scale.
  static wxColour ColourOf(float value);
  // Cells a side of the grid for a network of `weights` weights.
  static int GridSide(int32_t weights);

private:
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);

  // Where the picture goes: the client area but the colour bar's strip.
  wxRect PictureRect() const;
  // Fills gridInputs with the centres of side x side cells of the plane.
  void LayOutGrid(int side);
  // Makes `picture` from gridOutputs at the present size, dots and all.
  void Render();
  void DrawDots(wxImage& image) const;
  // `value` where ColourOf takes it: from the scale's low end to 1 as 0 to 1.
  float OnTheScale(float value) const;
  // Makes `bar`, the colour bar, for the present size.
  void RenderBar();

  std::shared_ptr<const talvo::DataSet> data;
  double low[2] = {-1.0, -1.0};   // the plane's corner, inputs 1 and 2
  double high[2] = {1.0, 1.0};
  int gridSide = 0;
  std::vector<float> gridInputs;   // row-major, two a cell, top row first
  std::vector<float> gridOutputs;  // the network's outputs a cell
  int32_t outputCount = 1;
  float scaleLow = 0.0f;  // the colour scale's low end: 0, or -1
  bool evaluated = false;
  wxBitmap picture;
  wxBitmap bar;

  wxDECLARE_EVENT_TABLE();
};

#endif
