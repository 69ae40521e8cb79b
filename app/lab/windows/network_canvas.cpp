/*
 * Draws a network in 3-D with fixed-function OpenGL. ShowNetwork copies the network and the row's
 * activations and asks for a repaint. OnPaint makes the context current, compiles the sphere
 * display list on the first paint, sets both matrices through SetView, then draws the weights as
 * unlit lines and the neurons and bias inputs as lit spheres. The static helpers ColumnsOf,
 * PlaceOf and LookOf hold all of the layout and colour arithmetic. Mouse events move only this
 * canvas's own SceneState through ApplyMouse, and SetView adds its spin to `turn` at each paint.
 */
#include "app/lab/windows/network_canvas.h"

#include <algorithm>
#include <cmath>

#include <wx/dcclient.h>

namespace {

// Model units before the fitting scale: the least gap between columns, the gap between neurons of
// a column, and the two sphere radii.
constexpr float kColumnGap = 3.0f;
constexpr float kRowGap = 1.4f;
constexpr float kNeuronRadius = 0.45f;
constexpr float kBiasRadius = 0.25f;
// Tessellation of the one unit sphere compiled into the display list.
constexpr int kSlices = 14;
constexpr int kStacks = 10;
// Half the height the fitted network may take at the view's distance of
// 10 units (the frustum's half-height there is 10).
constexpr float kFitHalfHeight = 8.0f;

constexpr float kPositive[3] = {0.3f, 0.6f, 1.0f};
constexpr float kNegative[3] = {1.0f, 0.4f, 0.25f};
// Neuron shades blend linearly from kQuiet to kLively by the clamped activation.
constexpr float kQuiet[3] = {0.25f, 0.25f, 0.28f};  // activation 0
constexpr float kLively[3] = {1.0f, 0.85f, 0.3f};   // activation 1

wxGLAttributes CanvasAttributes() {
  wxGLAttributes attributes;
  // Double buffering matches the SwapBuffers at the end of OnPaint, and the depth buffer serves
  // GL_DEPTH_TEST.
  attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(16).EndList();
  return attributes;
}

// The gap between columns: kColumnGap, or wider for tall columns, so that
// the network is about as wide as its tallest column is high and its lines
// do not crowd into a narrow band.
float ColumnGap(const std::vector<int32_t>& columns) {
  // ColumnsOf always gives at least the inputs' column, so the maximum exists. For columns {2, 16,
  // 1} the gap is 16 × 1.4 / 2 = 11.2; for {2, 3, 1} it is 3 × 1.4 / 2 = 2.1, so kColumnGap (3) is
  // used.
  const int32_t tallest = *std::max_element(columns.begin(), columns.end());
  const auto gaps = static_cast<float>(columns.size() - 1);
  return std::max(kColumnGap, static_cast<float>(tallest) * kRowGap / gaps);
}

// The fitting scale for `columns` in a window of width / height `aspect`.
float FitScale(const std::vector<int32_t>& columns, float aspect) {
  // One unit of margin on each side for the spheres; `tallest + 1` leaves room for the bias sphere
  // above the column. For {2, 3, 1} at aspect 1.5: wide 8, tall 6.6, and min(1.5, 2.42, 3) gives
  // 1.5, so small networks are capped at 1.5.
  const float wide = static_cast<float>(columns.size() - 1) * ColumnGap(columns) + 2.0f;
  const int32_t tallest = *std::max_element(columns.begin(), columns.end());
  const float tall = static_cast<float>(tallest + 1) * kRowGap + 1.0f;
  return std::min({1.5f, 2.0f * kFitHalfHeight / tall, 2.0f * kFitHalfHeight * aspect / wide});
}

}  // namespace

wxBEGIN_EVENT_TABLE(NetworkCanvas, wxGLCanvas)
  EVT_SIZE(NetworkCanvas::OnSize)
  EVT_PAINT(NetworkCanvas::OnPaint)
  EVT_ERASE_BACKGROUND(NetworkCanvas::OnEraseBackground)
  EVT_ENTER_WINDOW(NetworkCanvas::OnEnterWindow)
  EVT_LEFT_DOWN(NetworkCanvas::OnMouse)
  EVT_LEFT_UP(NetworkCanvas::OnMouse)
  EVT_MIDDLE_DOWN(NetworkCanvas::OnMouse)
  EVT_MIDDLE_UP(NetworkCanvas::OnMouse)
  EVT_RIGHT_DOWN(NetworkCanvas::OnMouse)
  EVT_RIGHT_UP(NetworkCanvas::OnMouse)
  EVT_MOTION(NetworkCanvas::OnMouse)
  EVT_LEAVE_WINDOW(NetworkCanvas::OnMouse)
wxEND_EVENT_TABLE()

NetworkCanvas::NetworkCanvas(wxWindow* parent, wxWindowID id)
    : wxGLCanvas(parent, CanvasAttributes(), id, wxDefaultPosition, wxSize(300, 240), 0,
                 "NetworkCanvas", wxNullPalette),
      context(std::make_unique<wxGLContext>(this)),
      quadric(gluNewQuadric()) {}

NetworkCanvas::~NetworkCanvas() { gluDeleteQuadric(quadric); }

std::vector<int32_t> NetworkCanvas::ColumnsOf(const talvo::Network& net) {
  std::vector<int32_t> columns{net.InputCount()};
  for (const talvo::Layer& layer : net.Layers()) columns.push_back(layer.width);
  return columns;
}

NetworkCanvas::Place NetworkCanvas::PlaceOf(const std::vector<int32_t>& columns, int column,
                                            int index) {
  // x puts the middle column at 0. y runs from +top down to −top, so a 3-neuron column sits at
  // 1.4, 0 and −1.4, and its bias sphere at 2.8.
  const float middle = static_cast<float>(columns.size() - 1) / 2.0f;
  const float top = static_cast<float>(columns[static_cast<std::size_t>(column)] - 1) / 2.0f;
  const float row = index < 0 ? top + 1.0f : top - static_cast<float>(index);
  return {(static_cast<float>(column) - middle) * ColumnGap(columns), row * kRowGap, 0.0f};
}

NetworkCanvas::LineLook NetworkCanvas::LookOf(float weight, float largest) {
  // m is clamped to 1, so a weight beyond `largest` draws like the largest one. For w = −0.5 and
  // largest = 2: m = 0.25, k ≈ 0.51, red, width round(2) = 2. The width is always a whole number
  // from 1 to 5.
  const float m = largest > 0.0f ? std::min(1.0f, std::fabs(weight) / largest) : 0.0f;
  const float* base = weight < 0.0f ? kNegative : kPositive;
  const float k = 0.35f + 0.65f * m;
  return {{base[0] * k, base[1] * k, base[2] * k}, std::round(1.0f + 4.0f * m)};
}

void NetworkCanvas::ShowNetwork(const talvo::Network& shown,
                                std::vector<std::vector<float>> rowActivations) {
  // Assigns into the existing copy after the first call, so later changes to the caller's network
  // do not reach the drawing.
  if (!net) net = std::make_unique<talvo::Network>(shown);
  else *net = shown;
  activations = std::move(rowActivations);
  Refresh(false);
}

bool NetworkCanvas::MakeCurrent() {
  // Without a usable context or a window on screen, the paint draws nothing.
  if (!context || !context->IsOK() || !IsShownOnScreen()) return false;
  return SetCurrent(*context);
}

void NetworkCanvas::OnSize(wxSizeEvent&) { Refresh(false); }
// Nothing is erased, because glClear covers the whole view.
void NetworkCanvas::OnEraseBackground(wxEraseEvent&) {}
void NetworkCanvas::OnEnterWindow(wxMouseEvent&) { SetFocus(); }

void NetworkCanvas::OnMouse(wxMouseEvent& event) {
  const auto x = static_cast<float>(event.GetX());
  const auto y = static_cast<float>(event.GetY());
  // Repaints only when ApplyMouse reports that the navigation changed.
  if (ApplyMouse(navigation, x, y, event.LeftIsDown(), event.RightIsDown())) Refresh(false);
}

void NetworkCanvas::InitGL() {
  // One unit sphere, made once for this context and scaled for each
  // neuron: GLU's tessellation at every paint would cost more than the
  // drawing.
  sphereList = glGenLists(1);
  glNewList(sphereList, GL_COMPILE);
  gluSphere(quadric, 1.0, kSlices, kStacks);
  glEndList();
  // The depth test lets spheres hide the lines behind them, and colour material lets glColor set
  // each sphere's lit colour.
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHT0);
  glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_NORMALIZE);  // the fitting scale would dim the lit spheres
}

void NetworkCanvas::SetView() {
  const wxSize size = GetClientSize();
  glViewport(0, 0, size.x, size.y);
  // A zero height would divide by zero, so an aspect of 1 is used instead.
  const float aspect = size.y > 0 ? static_cast<float>(size.x) / static_cast<float>(size.y) : 1.0f;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-aspect, aspect, -1.0, 1.0, 1.0, 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0.0f, 0.0f, -4.0f);
  glTranslatef(navigation.panX, navigation.panY, navigation.dollyZ);
  // The spin accumulates, so the view keeps turning by spinAngle at every repaint. Rotating after
  // the translations turns the network about its own centre.
  turn += navigation.spinAngle;
  glRotatef(turn, 0.0f, 1.0f, 0.0f);
  // The scale is applied last, so it applies to model coordinates only.
  const float s = net ? FitScale(ColumnsOf(*net), aspect) : 1.0f;
  glScalef(s, s, s);
}

void NetworkCanvas::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  if (!MakeCurrent()) return;
  // The display list needs a current context, so it is built here on the first paint rather than
  // in the constructor.
  if (!initialized) {
    InitGL();
    initialized = true;
  }
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  SetView();
  if (net) {
    DrawWeights();
    DrawNeurons();
  }
  glFlush();
  SwapBuffers();
}

void NetworkCanvas::DrawWeights() {
  const std::vector<int32_t> columns = ColumnsOf(*net);
  const std::vector<float>& weights = net->Weights();
  float largest = 0.0f;
  for (const float w : weights) {
    // Non-finite weights are left out of the largest, so a single inf does not shrink every other
    // line to m = 0.
    if (std::isfinite(w)) largest = std::max(largest, std::fabs(w));
  }
  glDisable(GL_LIGHTING);
  // Lines of one width in one batch, thinnest first; the weights in weight
  // order, each neuron's inputs then its bias.
  for (int width = 1; width <= 5; ++width) {
    glLineWidth(static_cast<float>(width));
    glBegin(GL_LINES);
    std::size_t k = 0;
    for (std::size_t column = 0; column + 1 < columns.size(); ++column) {
      const int inputs = columns[column];
      for (int j = 0; j < columns[column + 1]; ++j) {
        const Place to = PlaceOf(columns, static_cast<int>(column) + 1, j);
        // k advances even for skipped lines, keeping it in weight order. A 2-3-1 network walks 3 ×
        // (2 + 1) + 1 × (3 + 1) = 13 weights; i == inputs is the bias, drawn from index −1.
        for (int i = 0; i <= inputs; ++i, ++k) {
          const LineLook look = LookOf(weights[k], largest);
          if (static_cast<int>(look.width) != width) continue;
          const Place a = PlaceOf(columns, static_cast<int>(column), i == inputs ? -1 : i);
          glColor3fv(look.rgb);
          glVertex3f(a.x, a.y, a.z);
          glVertex3f(to.x, to.y, to.z);
        }
      }
    }
    glEnd();
  }
}

void NetworkCanvas::DrawNeurons() {
  const std::vector<int32_t> columns = ColumnsOf(*net);
  glEnable(GL_LIGHTING);
  glEnable(GL_COLOR_MATERIAL);
  const auto sphere = [this](const Place& p, float radius) {
    glPushMatrix();
    glTranslatef(p.x, p.y, p.z);
    glScalef(radius, radius, radius);
    glCallList(sphereList);
    glPopMatrix();
  };
  const auto count = static_cast<int>(columns.size());
  for (int c = 0; c < count; ++c) {
    const int n = columns[static_cast<std::size_t>(c)];
    for (int i = 0; i < n; ++i) {
      // When no activation is given for a neuron (for example an empty list), it takes the middle
      // shade.
      float a = 0.5f;
      if (static_cast<std::size_t>(c) < activations.size() &&
          static_cast<std::size_t>(i) < activations[static_cast<std::size_t>(c)].size()) {
        a = std::clamp(activations[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)], 0.0f,
                       1.0f);
      }
      glColor3f(kQuiet[0] + (kLively[0] - kQuiet[0]) * a, kQuiet[1] + (kLively[1] - kQuiet[1]) * a,
                kQuiet[2] + (kLively[2] - kQuiet[2]) * a);
      sphere(PlaceOf(columns, c, i), kNeuronRadius);
    }
    // The last column gets no bias sphere, because no layer reads from it.
    if (c + 1 < count) {
      glColor3f(0.6f, 0.6f, 0.6f);
      sphere(PlaceOf(columns, c, -1), kBiasRadius);
    }
  }
  glDisable(GL_COLOR_MATERIAL);
}
