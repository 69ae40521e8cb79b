#ifndef TALVO_SCENE_SCENE_STATE_H
#define TALVO_SCENE_SCENE_STATE_H

#include <cstdint>

// Navigation state of the scene, one set per process, shared by every
// SceneCanvas: a drag in one canvas moves the scene in all of them at their
// next paint. Touched only on the GUI thread. The default member values are
// the start values, so `SceneState{}` is the state of a fresh process.
struct SceneState {
  // Position of the last mouse event that had the left or right button
  // held, canvas client pixels (y grows downwards).
  float lastMouseX = 0.0f;
  float lastMouseY = 0.0f;
  // Model-view translation, GL units, applied afresh at every paint.
  float panX = 0.0f;
  float panY = 0.0f;
  float dollyZ = -6.0f;  // negative is away from the viewer
  // Degrees by which every paint turns the view further about the y axis.
  float spinAngle = 0.0f;
  // Drag scales: GL units (pan, dolly) or degrees (spin) per pixel. Nothing
  // assigns them after start-up.
  float panScaleX = 0.05f;
  float panScaleY = 0.05f;
  float spinScale = 0.01f;
  float dollyScale = 0.05f;
  // 1 while a drag is armed, else 0.
  int32_t dragging = 0;
};

// The process-wide navigation state.
extern SceneState sceneState;

// Applies one mouse event, at client position (x, y) with the given buttons
// held, to the drag rules: left pans, right spins and dollies, left wins
// when both are held, and the first event of a drag only arms it. Returns
// true when the view moved and the canvas should be repainted.
bool ApplyMouse(SceneState& state, float x, float y, bool leftDown, bool rightDown);

#endif
