// The 3-D view: each weight's line in the colour and width its sign and
// magnitude give by the documented rule, read back from OpenGL for
// networks of known weights; neurons shaded by their activation; drags
// moving this view alone.
#include <GL/glu.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include <wx/frame.h>
#include <wx/weakref.h>

#include "app/lab/windows/network_canvas.h"
#include "gl_pixels.h"
#include "gui_test.h"
#include "lab_core_support.h"
#include "scene/scene_state.h"
#include "x11_windows.h"

namespace {

using TestCanvas = gui_test::CapturingCanvas<NetworkCanvas>;

// The README's rule for a line: positive blue (0.3, 0.6, 1.0), negative
// red (1.0, 0.4, 0.25), times 0.35 + 0.65 |w| / largest |w|; written out
// here, not taken from the canvas.
std::array<int, 3> ExpectedColour(float w, float largest) {
  const float base[2][3] = {{0.3f, 0.6f, 1.0f}, {1.0f, 0.4f, 0.25f}};
  const float* b = base[w < 0 ? 1 : 0];
  const double k = 0.35 + 0.65 * std::fabs(w) / largest;
  return {static_cast<int>(std::lround(255 * b[0] * k)),
          static_cast<int>(std::lround(255 * b[1] * k)),
          static_cast<int>(std::lround(255 * b[2] * k))};
}

class NetworkView : public ::testing::Test {
protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Network view test", wxPoint(0, 0), wxSize(420, 320));
    canvas = new TestCanvas(frame, wxID_ANY);
    frame->Show(true);
    ASSERT_TRUE(gui_test::WaitUntil([&] { return canvas->frames > 0; }));
    sceneState = SceneState{};
  }
  void TearDown() override {
    if (frame) frame->Destroy();
    gui_test::ProcessIdle();
  }

  // Shows `net` and waits for the frame drawn after it.
  void Show(const talvo::Network& net, std::vector<std::vector<float>> activations = {}) {
    const int before = canvas->frames;
    canvas->ShowNetwork(net, std::move(activations));
    ASSERT_TRUE(gui_test::WaitUntil([&] { return canvas->frames > before; }));
  }

  // Where the model point lands in the last frame, by the matrices it was
  // drawn with (y from the bottom, as the frame's pixels count it).
  wxPoint Project(const NetworkCanvas::Place& p) const {
    const gui_test::GLView& v = canvas->lastView;
    double modelview[16], projection[16];
    for (int i = 0; i < 16; ++i) modelview[i] = v.modelview[i], projection[i] = v.projection[i];
    double x = 0, y = 0, z = 0;
    gluProject(p.x, p.y, p.z, modelview, projection, v.viewport.data(), &x, &y, &z);
    return wxPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
  }

  // The point halfway along the line from `a` to `b`.
  static NetworkCanvas::Place Middle(const NetworkCanvas::Place& a, const NetworkCanvas::Place& b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
  }

  wxWeakRef<wxFrame> frame;
  TestCanvas* canvas = nullptr;
};

void ExpectColour(const gui_test::Rgb& got, const std::array<int, 3>& want, const char* what) {
  EXPECT_NEAR(got.r, want[0], 2) << what;
  EXPECT_NEAR(got.g, want[1], 2) << what;
  EXPECT_NEAR(got.b, want[2], 2) << what;
}

bool Close(const gui_test::Rgb& got, const std::array<int, 3>& want) {
  return std::abs(got.r - want[0]) <= 2 && std::abs(got.g - want[1]) <= 2 &&
         std::abs(got.b - want[2]) <= 2;
}

// The pixel of `image` at `at` or, for a one-pixel line that the
// rasteriser may put a pixel off the exact projection, beside it: the one
// of the 3 x 3 around it nearest in colour to `want`.
gui_test::Rgb Around(const gui_test::Image& image, const wxPoint& at,
                     const std::array<int, 3>& want, wxPoint* where = nullptr) {
  gui_test::Rgb best = image.At(at.x, at.y);
  int bestDistance = 1 << 30;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const gui_test::Rgb p = image.At(at.x + dx, at.y + dy);
      const int d = std::abs(p.r - want[0]) + std::abs(p.g - want[1]) + std::abs(p.b - want[2]);
      if (d < bestDistance) {
        bestDistance = d;
        best = p;
        if (where != nullptr) *where = wxPoint(at.x + dx, at.y + dy);
      }
    }
  }
  return best;
}

struct LineCase {
  const char* name;
  float weight;
  float bias;
};

// One input, one output, no hidden layer: the weight's line runs level
// from the input to the output, the bias's from the bias input above.
TEST_F(NetworkView, EachWeightsLineHasItsSignsColourAndItsMagnitudesStrength) {
  const LineCase cases[] = {
      {"strong positive, weak negative bias", 2.0f, -0.5f},
      {"negative and positive, equal", -1.0f, 1.0f},
      {"weak positive, strong negative bias", 0.25f, -3.0f},
  };
  const std::vector<int32_t> shape{1, 1};  // the columns
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    Show(NetHolding(1, 1, 0, 0, {c.weight, c.bias}));
    const float largest = std::max(std::fabs(c.weight), std::fabs(c.bias));
    const NetworkCanvas::Place input = NetworkCanvas::PlaceOf(shape, 0, 0);
    const NetworkCanvas::Place bias = NetworkCanvas::PlaceOf(shape, 0, -1);
    const NetworkCanvas::Place output = NetworkCanvas::PlaceOf(shape, 1, 0);
    const gui_test::Image& image = canvas->lastFrame;
    const std::array<int, 3> weightColour = ExpectedColour(c.weight, largest);
    const std::array<int, 3> biasColour = ExpectedColour(c.bias, largest);
    wxPoint level = Project(Middle(input, output));
    ExpectColour(Around(image, level, weightColour, &level), weightColour, "the weight's line");
    const wxPoint slanted = Project(Middle(bias, output));
    ExpectColour(Around(image, slanted, biasColour), biasColour, "the bias's line");

    // The level line's thickness: 1 + 4 |w| / largest pixels.
    int thickness = 0;
    for (int dy = -10; dy <= 10; ++dy)
      thickness += Close(image.At(level.x, level.y + dy), weightColour);
    EXPECT_EQ(thickness, static_cast<int>(std::lround(1 + 4 * std::fabs(c.weight) / largest)));
  }
}

// A hidden layer's lines too: each line of a 1-2-2 network and of one of
// layers of different widths (weights by the fixed formula) a quarter of
// the way along it.
TEST_F(NetworkView, EveryLineOfALayeredNetworkIsWhereAndWhatItShouldBe) {
  const std::vector<int32_t> networks[] = {{1, 2, 2}, {2, 4, 1}};
  for (const std::vector<int32_t>& columns : networks) {
    SCOPED_TRACE(::testing::PrintToString(columns));
    std::vector<talvo::Layer> layers;
    for (std::size_t c = 1; c < columns.size(); ++c) layers.push_back({columns[c]});
    const talvo::Network shapeOnly(columns[0], layers);
    const std::vector<float> w = FixedWeights(shapeOnly);
    const talvo::Network net = NetHolding(columns[0], layers, w);
    EXPECT_EQ(NetworkCanvas::ColumnsOf(net), columns);
    Show(net);
    float largest = 0;
    for (const float v : w) largest = std::max(largest, std::fabs(v));
    size_t k = 0;  // weight order: layer, neuron, inputs then bias
    for (int layer = 0; layer + 1 < static_cast<int>(columns.size()); ++layer) {
      const int inputs = columns[static_cast<size_t>(layer)];
      for (int j = 0; j < columns[static_cast<size_t>(layer) + 1]; ++j) {
        for (int i = 0; i <= inputs; ++i, ++k) {
          SCOPED_TRACE("weight " + std::to_string(k));
          const NetworkCanvas::Place from =
              NetworkCanvas::PlaceOf(columns, layer, i == inputs ? -1 : i);
          const NetworkCanvas::Place to = NetworkCanvas::PlaceOf(columns, layer + 1, j);
          // A quarter of the way along: lines from one neuron cross at
          // their midpoints in these little networks.
          const NetworkCanvas::Place at{from.x + (to.x - from.x) / 4,
                                        from.y + (to.y - from.y) / 4, 0};
          const std::array<int, 3> colour = ExpectedColour(w[k], largest);
          ExpectColour(Around(canvas->lastFrame, Project(at), colour), colour, "line");
        }
      }
    }
    EXPECT_EQ(k, w.size());
  }
}

// Columns of different heights are each centred on the middle line: a
// neuron's place, and the bias input above the column's top neuron.
TEST_F(NetworkView, ColumnsOfDifferentWidthsAreCentred) {
  const std::vector<int32_t> columns{2, 5, 1};
  for (int c = 0; c < 3; ++c) {
    const int n = columns[static_cast<size_t>(c)];
    const NetworkCanvas::Place top = NetworkCanvas::PlaceOf(columns, c, 0);
    const NetworkCanvas::Place bottom = NetworkCanvas::PlaceOf(columns, c, n - 1);
    EXPECT_FLOAT_EQ(top.y, -bottom.y) << "column " << c;
    EXPECT_GT(NetworkCanvas::PlaceOf(columns, c, -1).y, top.y) << "column " << c;
    EXPECT_EQ(top.x, bottom.x);
  }
  EXPECT_FLOAT_EQ(NetworkCanvas::PlaceOf(columns, 2, 0).y, 0.0f) << "one neuron, on the line";
  EXPECT_FLOAT_EQ(NetworkCanvas::PlaceOf(columns, 1, 2).y, 0.0f) << "the middle of five";
  EXPECT_FLOAT_EQ(NetworkCanvas::PlaceOf(columns, 1, 0).x, 0.0f) << "the middle column";
  // A tall network is spread about as wide as its tallest column is high,
  // its columns evenly; a short one keeps the columns 3 units apart.
  for (const std::vector<int32_t>& tall : {std::vector<int32_t>{2, 16, 8, 1}, columns}) {
    const float height = NetworkCanvas::PlaceOf(tall, 1, 0).y -
                         NetworkCanvas::PlaceOf(tall, 1, tall[1] - 1).y;
    const auto last = static_cast<int>(tall.size()) - 1;
    const float span = NetworkCanvas::PlaceOf(tall, last, 0).x - NetworkCanvas::PlaceOf(tall, 0, 0).x;
    EXPECT_GE(span, height);
    EXPECT_FLOAT_EQ(NetworkCanvas::PlaceOf(tall, 1, 0).x - NetworkCanvas::PlaceOf(tall, 0, 0).x,
                    span / static_cast<float>(last));
  }
  const std::vector<int32_t> small{2, 3, 1};
  EXPECT_FLOAT_EQ(NetworkCanvas::PlaceOf(small, 1, 0).x - NetworkCanvas::PlaceOf(small, 0, 0).x,
                  3.0f);
}

TEST_F(NetworkView, NeuronsAreShadedByTheirActivation) {
  const talvo::Network net = NetHolding(1, 1, 0, 0, {1.0f, 0.0f});
  const std::vector<int32_t> shape{1, 1};  // the columns
  Show(net, {{0.0f}, {0.0f}});
  const wxPoint centre = Project(NetworkCanvas::PlaceOf(shape, 1, 0));
  const gui_test::Rgb quiet = canvas->lastFrame.At(centre.x, centre.y);
  Show(net, {{0.0f}, {1.0f}});
  const gui_test::Rgb lively = canvas->lastFrame.At(centre.x, centre.y);
  // Dark grey at 0, warm yellow at 1: brighter, and red above blue.
  EXPECT_GT(lively.Max(), quiet.Max() + 60);
  EXPECT_GT(lively.r, lively.b + 80);
  EXPECT_LT(std::abs(quiet.r - quiet.b), 20);
}

// A left drag pans this view, by its own navigation state: the shared
// scene state of the other programs' canvases does not move.
TEST_F(NetworkView, DragsMoveThisViewAloneByTheSceneRules) {
  const std::vector<int32_t> shape{1, 1};  // the columns
  Show(NetHolding(1, 1, 0, 0, {2.0f, -0.5f}));
  const NetworkCanvas::Place middle =
      Middle(NetworkCanvas::PlaceOf(shape, 0, 0), NetworkCanvas::PlaceOf(shape, 1, 0));
  const wxPoint before = Project(middle);
  const int frames = canvas->frames;
  gui_test::SendMouse(*canvas, wxEVT_LEFT_DOWN, wxPoint(100, 100), gui_test::kLeftHeld);
  gui_test::SendMouse(*canvas, wxEVT_MOTION, wxPoint(140, 100), gui_test::kLeftHeld);
  gui_test::SendMouse(*canvas, wxEVT_LEFT_UP, wxPoint(140, 100), gui_test::kNoButton);
  ASSERT_TRUE(gui_test::WaitUntil([&] { return canvas->frames > frames; }));
  // 40 pixels at the scene's 0.05 units a pixel: 2 units to the right.
  EXPECT_EQ(canvas->Navigation().panX, 2.0f);
  EXPECT_EQ(sceneState.panX, 0.0f);
  EXPECT_EQ(sceneState.dragging, 0);
  const wxPoint after = Project(middle);
  EXPECT_GT(after.x, before.x + 20);
  ExpectColour(canvas->lastFrame.At(after.x, after.y), ExpectedColour(2.0f, 2.0f), "moved line");
}

}  // namespace
