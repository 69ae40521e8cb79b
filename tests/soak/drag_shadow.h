#ifndef TALVO_TESTS_SOAK_DRAG_SHADOW_H
#define TALVO_TESTS_SOAK_DRAG_SHADOW_H

// A second, independent statement of the scene canvas's drag rules, fed by
// the very mouse events the canvases of this process handle, and compared
// bit for bit with the real sceneState after each of them.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/eventfilter.h>

#include "scene/scene_state.h"

class SceneCanvas;
class wxMouseEvent;

namespace soak {

// The navigation fields the drag rules write, in sceneState's order.
struct DragFields {
  float lastMouseX;
  float lastMouseY;
  float panX;
  float panY;
  float dollyZ;
  float spinAngle;
  int32_t dragging;
};

// The fields as sceneState holds them now.
DragFields FieldsOf(const SceneState& state);

// True when every field has the same bits (so -0 and 0 differ, as they do
// to the rules' later arithmetic).
bool SameBits(const DragFields& a, const DragFields& b);

std::string Describe(const DragFields& f);

// Whether an event of this type reaches the drag rules of a canvas: the
// mouse events of the canvas's event table apart from entering, which only
// takes the focus.
bool ReachesDragRules(wxEventType type);

// One mouse event applied to `fields` as the rules read: left held pans,
// else right held spins and dollies, the first held event only arms, no
// drag button disarms and stops the spin. Returns whether a repaint is due.
bool ApplyDragRules(DragFields& fields, wxEventType type, float x, float y, bool left,
                    bool right);

// Watches every event of the process (a wxEventFilter): a mouse event for a
// SceneCanvas is handled inside the filter, so that the state can be read
// right after the canvas's handler has run, then the shadow is checked
// against sceneState. Paint events and repaint requests are tracked per
// canvas, so that a driver can wait for every due repaint. A mismatch fails
// the running test (with the event), then the shadow takes the real state
// and goes on.
class DragShadow : public wxEventFilter {
public:
  // Starts from the current sceneState, which must hold its start scales.
  DragShadow();
  ~DragShadow() override;

  int FilterEvent(wxEvent& event) override;

  // Events seen and checked.
  long mouseEvents = 0;      // mouse events delivered to a canvas
  long ruleEvents = 0;       // ... of which reached the drag rules
  long enterEvents = 0;      // ... of which were enter events
  long paints = 0;           // paint events of canvases
  long mismatches = 0;       // checks that failed

  // The canvases with a repaint due (asked for by a drag step) that has not
  // been painted yet.
  std::vector<SceneCanvas*> PendingRepaints() const;
  // Paint events `canvas` has handled so far.
  long PaintsOf(const SceneCanvas* canvas) const;
  // Canvases seen (painted, or asked for a repaint) and not destroyed since.
  size_t CanvasesAlive() const { return canvases.size(); }

  // The shadow's fields.
  const DragFields& Fields() const { return shadow; }

  // Context printed with a mismatch (the driver's current action).
  void SetContext(const std::string& text) { context = text; }

private:
  void Check(const wxMouseEvent& event, SceneCanvas* canvas, const DragFields& before,
             bool handled);
  void CheckScales();

  struct CanvasRecord {
    long paints = 0;
    bool repaintDue = false;
  };

  DragFields shadow;
  const SceneState start;
  std::map<SceneCanvas*, CanvasRecord> canvases;
  std::string context;
  bool inside = false;
};

}  // namespace soak

#endif
