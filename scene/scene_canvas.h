#ifndef TALVO_SCENE_SCENE_CANVAS_H
#define TALVO_SCENE_SCENE_CANVAS_H

#include <cstdint>
#include <memory>

#include <wx/glcanvas.h>
#include <GL/glu.h>

#include "scene/scene_state.h"

// Sphere geometry, the same for all six spheres of the scene.
constexpr float sphereRadius = 0.5f;  // GL units
constexpr int32_t sphereSlices = 10;  // subdivisions around the axis
constexpr int32_t sphereStacks = 10;  // subdivisions along the axis

// Number of spheres in the scene, one quadric each.
constexpr int kNodeCount = 6;

// The spheres' GLU quadrics, created in index order at static
// initialisation (a quadric needs no OpenGL context), shared by every canvas
// and context of the process and never deleted.
extern GLUquadricObj* const NodeQuadrics[kNodeCount];

// OpenGL canvas that draws the fixed network scene (six lit spheres in three
// rows of two, one thick line from sphere 0 to sphere 2) and turns mouse
// drags into pan, dolly and spin of the process-wide sceneState.
//
// Each canvas owns one OpenGL context of its own, shared with no other
// canvas, and runs the one-time GL set-up on its own first paint.
class SceneCanvas : public wxGLCanvas {
public:
  // Creates the canvas window, double-buffered RGBA with a depth buffer,
  // and its own OpenGL context.
  SceneCanvas(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
              const wxString& name);

private:
  // Sets the viewport to the whole client area once the window can take GL
  // calls; the projection is left alone, so a non-square canvas stretches.
  void OnSize(wxSizeEvent& event);
  // Draws the scene.
  void OnPaint(wxPaintEvent& event);
  // Does nothing: the scene covers the whole window, and erasing would
  // flicker.
  void OnEraseBackground(wxEraseEvent& event);
  // Takes the keyboard focus when the pointer comes in.
  void OnEnterWindow(wxMouseEvent& event);
  // Feeds every other mouse event to the drag rules.
  void OnMouse(wxMouseEvent& event);

  // Makes this canvas's context current; false, doing nothing, while there
  // is no context or the native window is not realised yet.
  bool MakeCurrent();
  void Render();
  void InitGL();
  void DrawScene();
  void DrawSphere(GLUquadricObj* quadric, float x, float y, float z);

  std::unique_ptr<wxGLContext> context;
  // True once InitGL has run for this canvas's context.
  bool initialized;

  wxDECLARE_EVENT_TABLE();
};

#endif
