/*
 * Implements the independent model of the canvas drag rules and the process-wide event filter that
 * checks the real scene state against it. FilterEvent sees every event: a destroy event drops a
 * canvas's record, and a paint event counts for its canvas and clears its due repaint. A mouse
 * event aimed at a SceneCanvas is run through that canvas's own handlers inside the filter. Check
 * then steps the shadow with ApplyDragRules and compares it bit for bit with sceneState. After a
 * mismatch is reported, the shadow copies the real state, so one divergence is reported once.
 */
#include "drag_shadow.h"

#include <cstring>
#include <sstream>

#include <gtest/gtest.h>
#include <wx/window.h>

#include "scene/scene_canvas.h"

namespace soak {

namespace {

// Mismatches printed in full; later ones are only counted.
constexpr long kReportedMismatches = 10;

// memcpy reads the float's representation without an aliasing cast; unlike ==, equal NaN bits
// compare equal and -0 differs from 0.
uint32_t Bits(float f) {
  uint32_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// value + delta * scale, formed in double and rounded once when stored.
float Stepped(float value, double delta, float scale) {
  // For example, value 2, delta -4 and scale 0.5 give 2 + -2 = 0 in double, stored as float 0.
  return static_cast<float>(static_cast<double>(value) + delta * static_cast<double>(scale));
}

const char* TypeName(wxEventType type) {
  // Built once on first call; any type not listed prints as "other".
  static const std::map<wxEventType, const char*> names = {
      {wxEVT_LEFT_DOWN, "LEFT_DOWN"},     {wxEVT_LEFT_UP, "LEFT_UP"},
      {wxEVT_MIDDLE_DOWN, "MIDDLE_DOWN"}, {wxEVT_MIDDLE_UP, "MIDDLE_UP"},
      {wxEVT_RIGHT_DOWN, "RIGHT_DOWN"},   {wxEVT_RIGHT_UP, "RIGHT_UP"},
      {wxEVT_MOTION, "MOTION"},           {wxEVT_LEFT_DCLICK, "LEFT_DCLICK"},
      {wxEVT_MIDDLE_DCLICK, "MIDDLE_DCLICK"}, {wxEVT_RIGHT_DCLICK, "RIGHT_DCLICK"},
      {wxEVT_ENTER_WINDOW, "ENTER"},      {wxEVT_LEAVE_WINDOW, "LEAVE"},
      {wxEVT_MOUSEWHEEL, "WHEEL"},        {wxEVT_AUX1_DOWN, "AUX1_DOWN"},
      {wxEVT_AUX1_UP, "AUX1_UP"},         {wxEVT_AUX2_DOWN, "AUX2_DOWN"},
      {wxEVT_AUX2_UP, "AUX2_UP"},         {wxEVT_AUX1_DCLICK, "AUX1_DCLICK"},
      {wxEVT_AUX2_DCLICK, "AUX2_DCLICK"}, {wxEVT_MAGNIFY, "MAGNIFY"}};
  const auto it = names.find(type);
  return it != names.end() ? it->second : "other";
}

std::string DescribeEvent(const wxMouseEvent& e) {
  std::ostringstream out;
  // For example, a left-button drag prints "MOTION at (12, 40) L", and presses, releases and
  // double clicks also get " [button]".
  out << TypeName(e.GetEventType()) << " at (" << e.GetX() << ", " << e.GetY() << ")"
      << (e.LeftIsDown() ? " L" : "") << (e.MiddleIsDown() ? " M" : "")
      << (e.RightIsDown() ? " R" : "") << (e.IsButton() ? " [button]" : "");
  return out.str();
}

}  // namespace

DragFields FieldsOf(const SceneState& s) {
  // The order follows DragFields' members, so a new field must be added to the struct and here
  // together.
  return {s.lastMouseX, s.lastMouseY, s.panX, s.panY, s.dollyZ, s.spinAngle, s.dragging};
}

bool SameBits(const DragFields& a, const DragFields& b) {
  return Bits(a.lastMouseX) == Bits(b.lastMouseX) && Bits(a.lastMouseY) == Bits(b.lastMouseY) &&
         Bits(a.panX) == Bits(b.panX) && Bits(a.panY) == Bits(b.panY) &&
         Bits(a.dollyZ) == Bits(b.dollyZ) && Bits(a.spinAngle) == Bits(b.spinAngle) &&
         a.dragging == b.dragging;
}

std::string Describe(const DragFields& f) {
  std::ostringstream out;
  out.precision(9);
  out << "last (" << f.lastMouseX << ", " << f.lastMouseY << ") pan (" << f.panX << ", "
      << f.panY << ") dolly " << f.dollyZ << " spin " << f.spinAngle << " dragging "
      << f.dragging;
  return out.str();
}

bool ReachesDragRules(wxEventType type) {
  return type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_UP || type == wxEVT_MIDDLE_DOWN ||
         type == wxEVT_MIDDLE_UP || type == wxEVT_RIGHT_DOWN || type == wxEVT_RIGHT_UP ||
         type == wxEVT_MOTION || type == wxEVT_LEFT_DCLICK || type == wxEVT_MIDDLE_DCLICK ||
         type == wxEVT_RIGHT_DCLICK || type == wxEVT_LEAVE_WINDOW || type == wxEVT_MOUSEWHEEL;
}

bool ApplyDragRules(DragFields& f, wxEventType type, float x, float y, bool left, bool right) {
  if (!ReachesDragRules(type)) return false;
  // With neither left nor right held, every rule event disarms, including plain motion, and no
  // repaint is due.
  if (!left && !right) {
    f.dragging = 0;
    f.spinAngle = 0.0f;
    return false;
  }
  // Read before dragging is overwritten, since the first held event only records the position.
  const bool armed = f.dragging != 0;
  const double dx = static_cast<double>(x) - static_cast<double>(f.lastMouseX);
  const double dy = static_cast<double>(y) - static_cast<double>(f.lastMouseY);
  f.dragging = 1;
  f.lastMouseX = x;
  f.lastMouseY = y;
  // Trace: armed at last (10, 20), left held, motion to (13, 18) gives dx 3 and dy -2, so panX
  // gains 3 * panScaleX and panY gains 2 * panScaleY.
  if (!armed) return false;
  // A default-built SceneState supplies the scales; CheckScales fails the test if the real ones
  // ever leave their start values.
  const SceneState scales;  // the scales never change from their start values
  // Left wins when both buttons are held; right alone spins by dx and dollies by dy.
  if (left) {
    f.panX = Stepped(f.panX, dx, scales.panScaleX);
    f.panY = Stepped(f.panY, -dy, scales.panScaleY);
  } else {
    f.spinAngle = Stepped(f.spinAngle, dx, scales.spinScale);
    f.dollyZ = Stepped(f.dollyZ, dy, scales.dollyScale);
  }
  return true;
}

DragShadow::DragShadow() : shadow(FieldsOf(sceneState)), start(sceneState) {
  // Registering makes wx pass every event of the process through FilterEvent until the destructor
  // removes it.
  wxEvtHandler::AddFilter(this);
}

DragShadow::~DragShadow() { wxEvtHandler::RemoveFilter(this); }

std::vector<SceneCanvas*> DragShadow::PendingRepaints() const {
  std::vector<SceneCanvas*> pending;
  for (const auto& [canvas, record] : canvases) {
    if (record.repaintDue) pending.push_back(canvas);
  }
  return pending;
}

long DragShadow::PaintsOf(const SceneCanvas* canvas) const {
  // find, unlike operator[], adds no record for an unseen canvas, which then reports 0 paints.
  const auto it = canvases.find(const_cast<SceneCanvas*>(canvas));
  return it != canvases.end() ? it->second.paints : 0;
}

int DragShadow::FilterEvent(wxEvent& event) {
  // ProcessEvent below sends the same event through the filter again; skipping it here prevents
  // handling it twice.
  if (inside) return Event_Skip;
  const wxEventType type = event.GetEventType();
  // A canvas being destroyed is no longer of its own class here; its
  // record is found by address.
  if (type == wxEVT_DESTROY) {
    for (auto it = canvases.begin(); it != canvases.end();) {
      if (static_cast<const wxObject*>(it->first) == event.GetEventObject()) {
        it = canvases.erase(it);
      } else {
        ++it;
      }
    }
    return Event_Skip;
  }
  auto* canvas = dynamic_cast<SceneCanvas*>(event.GetEventObject());
  if (canvas == nullptr) return Event_Skip;
  if (type == wxEVT_PAINT) {
    // operator[] adds the record for a canvas first seen by a paint.
    CanvasRecord& record = canvases[canvas];
    ++record.paints;
    record.repaintDue = false;
    ++paints;
    return Event_Skip;
  }
  auto* mouse = dynamic_cast<wxMouseEvent*>(&event);
  if (mouse == nullptr) return Event_Skip;
  // Handled here, through the canvas's own handler chain, so that the state
  // can be read the moment its handler returns.
  const DragFields before = FieldsOf(sceneState);
  inside = true;
  const bool handled = canvas->GetEventHandler()->ProcessEvent(event);
  inside = false;
  Check(*mouse, canvas, before, handled);
  // Either value stops wx from dispatching the event a second time; only whether it counts as
  // handled differs.
  return handled ? Event_Processed : Event_Ignore;
}

void DragShadow::Check(const wxMouseEvent& event, SceneCanvas* canvas, const DragFields& before,
                       bool handled) {
  ++mouseEvents;
  const wxEventType type = event.GetEventType();
  const DragFields shadowBefore = shadow;
  if (ReachesDragRules(type)) {
    ++ruleEvents;
    // Only left and right reach the rules, so a middle button alone disarms.
    if (ApplyDragRules(shadow, type, static_cast<float>(event.GetX()),
                       static_cast<float>(event.GetY()), event.LeftIsDown(),
                       event.RightIsDown())) {
      canvases[canvas].repaintDue = true;
    }
  }
  const DragFields real = FieldsOf(sceneState);
  std::string fault;
  // The checks are tried in this order, so at most one fault is reported per event.
  if (!SameBits(real, shadow)) {
    fault = "the state left the drag rules";
  } else if (type == wxEVT_ENTER_WINDOW && wxWindow::FindFocus() != canvas) {
    fault = "entering did not give the canvas the focus";
  } else if ((ReachesDragRules(type) || type == wxEVT_ENTER_WINDOW) && !handled) {
    fault = "the canvas did not handle the event";
  }
  if (type == wxEVT_ENTER_WINDOW) ++enterEvents;
  CheckScales();
  if (fault.empty()) return;
  // Counting goes on past the limit, so mismatches gives the total while only the first ten are
  // printed.
  if (++mismatches <= kReportedMismatches) {
    ADD_FAILURE() << fault << " on " << DescribeEvent(event) << " (" << context
                  << ")\n  before:  " << Describe(before) << "\n  shadow before: "
                  << Describe(shadowBefore) << "\n  real:    " << Describe(real)
                  << "\n  shadow:  " << Describe(shadow);
  }
  shadow = real;
}

void DragShadow::CheckScales() {
  if (sceneState.panScaleX == start.panScaleX && sceneState.panScaleY == start.panScaleY &&
      sceneState.spinScale == start.spinScale && sceneState.dollyScale == start.dollyScale) {
    return;
  }
  if (++mismatches <= kReportedMismatches) {
    ADD_FAILURE() << "a drag scale changed (" << context << ")";
  }
}

}  // namespace soak
