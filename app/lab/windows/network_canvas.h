#ifndef TALVO_APP_LAB_NETWORK_CANVAS_H
#define TALVO_APP_LAB_NETWORK_CANVAS_H

#include <memory>
#include <vector>

#include <wx/glcanvas.h>
#include <GL/glu.h>

#include "app/lab/core/lab_document.h"
#include "scene/scene_state.h"
#include "talvo/network.h"

// The network in 3-D, in the scene canvas's style (fixed-function
// lighting, GLU spheres, the same mouse rules on a navigation state of its
// own): a column of lit spheres for the inputs, then one for each layer,
// left to right; above every column but the last a small grey sphere, the
// constant bias input -1. Every weight is a line from the neuron or bias
// input it reads to the neuron it feeds, unlit:
//   colour: positive weights blue (0.3, 0.6, 1.0), negative red (1.0, 0.4,
//           0.25), each times 0.35 + 0.65 m, where m = |w| / the largest |w|
//           of the network (m = 0 for a network of zeros);
//   width:  1 + 4 m pixels, rounded to whole pixels.
// Neurons are shaded by their activation for one row of the data: from
// dark grey (0) to warm yellow (1); input neurons by where the row's value
// lies between the data's least and greatest value of that input.
//
// The view fits the network into the window; a drag pans, dollies and
// spins it as ApplyMouse says, on this canvas's SceneState alone (never
// the process-wide sceneState). As in the scene canvas the spin turns the
// view further at every repaint while the right button is held; here it
// turns the network about its own vertical axis, so that it stays in view.
class NetworkCanvas : public wxGLCanvas {
public:
  NetworkCanvas(wxWindow* parent, wxWindowID id);
  ~NetworkCanvas() override;

  // The network to draw and its activations for a row: the inputs first,
  // then every layer's outputs (as LayerOutputs gives them, each scaled to
  // [0, 1]); repaints.
  void ShowNetwork(const talvo::Network& net, std::vector<std::vector<float>> activations);

  // The neurons of each column of `net`: its inputs, then each layer's.
  static std::vector<int32_t> ColumnsOf(const talvo::Network& net);

  // The model coordinates of neuron `index` of column `column` (0: the
  // inputs, l + 1: layer l) of a network of `columns` (as ColumnsOf gives
  // them); index -1 is the column's bias input. Each column is centred on
  // the horizontal middle line, whatever its height; columns are further
  // apart the taller the tallest is, so that the network is about as wide
  // as high. Before the fitting scale, which the model-view matrix holds.
  struct Place {
    float x;
    float y;
    float z;
  };
  static Place PlaceOf(const std::vector<int32_t>& columns, int column, int index);

  // A weight's line colour (RGB in [0, 1]) and width, as above.
  struct LineLook {
    float rgb[3];
    float width;
  };
  static LineLook LookOf(float weight, float largest);

  const SceneState& Navigation() const { return navigation; }

private:
  void OnSize(wxSizeEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent& event);
  void OnEnterWindow(wxMouseEvent& event);
  void OnMouse(wxMouseEvent& event);

  bool MakeCurrent();
  void InitGL();
  // Sets both matrices for this paint, turning the view by the spin.
  void SetView();
  void DrawWeights();
  void DrawNeurons();

  std::unique_ptr<wxGLContext> context;
  bool initialized = false;
  GLUquadricObj* quadric = nullptr;
  GLuint sphereList = 0;  // the unit sphere's display list, once InitGL ran
  SceneState navigation;
  float turn = 0.0f;  // degrees the view has turned about the vertical axis
  std::unique_ptr<talvo::Network> net;
  std::vector<std::vector<float>> activations;

  wxDECLARE_EVENT_TABLE();
};

#endif
