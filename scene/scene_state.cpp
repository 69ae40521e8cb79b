#include "scene/scene_state.h"

SceneState sceneState;

namespace {

// Arms a drag on its first event; later events report how far the pointer
// moved since the last one. Either way the position is recorded.
bool Step(SceneState& state, float x, float y, double* dx, double* dy) {
  const bool armed = state.dragging != 0;
  state.dragging = 1;
  *dx = static_cast<double>(x) - state.lastMouseX;
  *dy = static_cast<double>(y) - state.lastMouseY;
  state.lastMouseX = x;
  state.lastMouseY = y;
  return armed;
}

// Sums are formed in double and rounded to float only when stored.
float Moved(float value, double delta, float scale) {
  return static_cast<float>(value + delta * scale);
}

}  // namespace

bool ApplyMouse(SceneState& state, float x, float y, bool leftDown, bool rightDown) {
  double dx = 0.0;
  double dy = 0.0;
  if (leftDown) {
    if (!Step(state, x, y, &dx, &dy)) return false;
    state.panX = Moved(state.panX, dx, state.panScaleX);
    // Window y grows downwards, GL y upwards.
    state.panY = Moved(state.panY, -dy, state.panScaleY);
    return true;
  }
  if (rightDown) {
    if (!Step(state, x, y, &dx, &dy)) return false;
    state.spinAngle = Moved(state.spinAngle, dx, state.spinScale);
    state.dollyZ = Moved(state.dollyZ, dy, state.dollyScale);
    return true;
  }
  // No drag button (the middle one plays no part): the drag ends and the
  // spin stops, keeping the turn reached so far.
  state.dragging = 0;
  state.spinAngle = 0.0f;
  return false;
}
