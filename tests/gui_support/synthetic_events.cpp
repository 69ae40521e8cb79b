/*
 * Builds mouse and menu events by hand and hands each straight to the target's ProcessWindowEvent,
 * so its handlers have run by the time the call returns, with no X server round trip.
 */
#include <wx/frame.h>

#include "gui_test.h"

namespace gui_test {

void SendMouse(wxWindow& target, wxEventType type, wxPoint at, int held) {
  wxMouseEvent event(type);
  event.SetEventObject(&target);
  event.SetId(target.GetId());
  event.SetPosition(at);
  event.SetLeftDown((held & kLeftHeld) != 0);
  event.SetMiddleDown((held & kMiddleHeld) != 0);
  event.SetRightDown((held & kRightHeld) != 0);
  if (type == wxEVT_MOUSEWHEEL) {
    // Rotation equal to the delta makes exactly one notch, so a handler that divides the two gets
    // 1.
    event.m_wheelRotation = 120;
    event.m_wheelDelta = 120;
  }
  target.ProcessWindowEvent(event);
}

void SendMenuCommand(wxFrame& frame, int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetEventObject(&frame);
  frame.ProcessWindowEvent(event);
}

}  // namespace gui_test
