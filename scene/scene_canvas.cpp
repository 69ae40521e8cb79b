#include "scene/scene_canvas.h"

#include <wx/dcclient.h>

GLUquadricObj* const NodeQuadrics[kNodeCount] = {
    gluNewQuadric(), gluNewQuadric(), gluNewQuadric(),
    gluNewQuadric(), gluNewQuadric(), gluNewQuadric()};

namespace {

// Sphere centres in model coordinates, in NodeQuadrics order: three rows of
// two, bottom to top.
constexpr float kCentres[kNodeCount][3] = {
    {-2.0f, -4.0f, 0.0f}, {2.0f, -4.0f, 0.0f},
    {-2.0f, 0.0f, 0.0f},  {2.0f, 0.0f, 0.0f},
    {-2.0f, 4.0f, 0.0f},  {2.0f, 4.0f, 0.0f}};

// The pixel format the scene needs. A canvas created without an attribute
// list gets no depth buffer in wx 3.2, so everything is asked for: wx's own
// defaults without multisampling, which would blur the lit edges.
wxGLAttributes SceneAttributes() {
  wxGLAttributes attributes;
  attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(16).EndList();
  return attributes;
}

}  // namespace

// Every entry matches any id; the first entry of a matching type wins, so
// enter events go to OnEnterWindow only. The mouse entries are the event
// types EVT_MOUSE_EVENTS binds in the wx 2 line, listed one by one because
// the wx 3 macro adds extra buttons and gestures the drag must not see.
wxBEGIN_EVENT_TABLE(SceneCanvas, wxGLCanvas)
  EVT_SIZE(SceneCanvas::OnSize)
  EVT_PAINT(SceneCanvas::OnPaint)
  EVT_ERASE_BACKGROUND(SceneCanvas::OnEraseBackground)
  EVT_ENTER_WINDOW(SceneCanvas::OnEnterWindow)
  EVT_LEFT_DOWN(SceneCanvas::OnMouse)
  EVT_LEFT_UP(SceneCanvas::OnMouse)
  EVT_MIDDLE_DOWN(SceneCanvas::OnMouse)
  EVT_MIDDLE_UP(SceneCanvas::OnMouse)
  EVT_RIGHT_DOWN(SceneCanvas::OnMouse)
  EVT_RIGHT_UP(SceneCanvas::OnMouse)
  EVT_MOTION(SceneCanvas::OnMouse)
  EVT_LEFT_DCLICK(SceneCanvas::OnMouse)
  EVT_MIDDLE_DCLICK(SceneCanvas::OnMouse)
  EVT_RIGHT_DCLICK(SceneCanvas::OnMouse)
  EVT_ENTER_WINDOW(SceneCanvas::OnMouse)
  EVT_LEAVE_WINDOW(SceneCanvas::OnMouse)
  EVT_MOUSEWHEEL(SceneCanvas::OnMouse)
wxEND_EVENT_TABLE()

SceneCanvas::SceneCanvas(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size,
                         long style, const wxString& name)
    : wxGLCanvas(parent, SceneAttributes(), id, pos, size, style, name, wxNullPalette),
      context(std::make_unique<wxGLContext>(this)),
      initialized(false) {}

bool SceneCanvas::MakeCurrent() {
  // SetCurrent asserts on a window that is not realised, and a size event
  // can come before that; wxGLCanvas::IsShownOnScreen is true only once the
  // native window exists.
  if (!context || !context->IsOK() || !IsShownOnScreen()) return false;
  return SetCurrent(*context);
}

void SceneCanvas::OnSize(wxSizeEvent&) {
  int width = 0;
  int height = 0;
  GetClientSize(&width, &height);
  // A skipped viewport is not lost: a context made current for the first
  // time takes the whole window as its viewport.
  if (MakeCurrent()) glViewport(0, 0, width, height);
}

void SceneCanvas::OnPaint(wxPaintEvent&) { Render(); }

void SceneCanvas::OnEraseBackground(wxEraseEvent&) {}

void SceneCanvas::OnEnterWindow(wxMouseEvent&) { SetFocus(); }

void SceneCanvas::OnMouse(wxMouseEvent& event) {
  const auto x = static_cast<float>(event.GetX());
  const auto y = static_cast<float>(event.GetY());
  if (ApplyMouse(sceneState, x, y, event.LeftIsDown(), event.RightIsDown())) {
    Refresh(false);
  }
}

void SceneCanvas::Render() {
  // Every paint handler must create a paint DC, even one that draws with GL.
  wxPaintDC dc(this);
  if (!MakeCurrent()) return;
  if (!initialized) {
    InitGL();
    initialized = true;
  }
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  DrawScene();
  glFlush();
  SwapBuffers();
}

// Runs with this canvas's context current (Render makes it so).
void SceneCanvas::InitGL() {
  // Multiplied onto the fresh context's identity projection; nothing ever
  // reloads it, which is what lets each paint's spin accumulate.
  glMatrixMode(GL_PROJECTION);
  glFrustum(-1.0, 1.0, -1.0, 1.0, 1.0, 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslated(0.0, 0.0, -4.0);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
}

// Expects and leaves the model-view matrix selected. Colours, material and
// light are OpenGL's defaults; the line is lit like the spheres.
void SceneCanvas::DrawScene() {
  // Pan and dolly sit between push and pop, so they are absolute offsets
  // from InitGL's fixed translation.
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(sceneState.panX, sceneState.panY, sceneState.dollyZ);
  // The spin goes onto the projection matrix and stays there: every paint
  // turns the view further, by the angle current at that paint.
  glMatrixMode(GL_PROJECTION);
  glRotatef(sceneState.spinAngle, 0.0f, 1.0f, 0.0f);
  glMatrixMode(GL_MODELVIEW);
  for (int i = 0; i < kNodeCount; ++i) {
    DrawSphere(NodeQuadrics[i], kCentres[i][0], kCentres[i][1], kCentres[i][2]);
  }
  glLineWidth(8.0f);
  glBegin(GL_LINES);
  glVertex3f(kCentres[0][0], kCentres[0][1], kCentres[0][2]);
  glVertex3f(kCentres[2][0], kCentres[2][1], kCentres[2][2]);
  glEnd();
  glPopMatrix();
}

void SceneCanvas::DrawSphere(GLUquadricObj* quadric, float x, float y, float z) {
  glPushMatrix();
  glTranslatef(x, y, z);
  gluSphere(quadric, sphereRadius, sphereSlices, sphereStacks);
  glPopMatrix();
}
