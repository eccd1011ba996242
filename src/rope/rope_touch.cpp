/*
 * Passes presses and trigger overlaps from scene objects on to the single RopeController. Each
 * component looks the controller up in Start, and again on use while the pointer is still null;
 * events are dropped when there is none.
 */
#include "rope/rope_touch.h"

#include "platform/core/log.h"
#include "platform/scene/registry.h"
#include "rope/rope_controller.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(RopeMove);
TELLOMI_REGISTER_COMPONENT(RopeHead);

void RopeMove::Start() {
  ropeController = RopeController::Instance();
}

// A press can arrive before the first Start of a freshly loaded head.
RopeController* RopeMove::Rope() {
  if (!ropeController) ropeController = RopeController::Instance();
  return ropeController;
}

void RopeMove::OnPointerDown(const PointerEvent&) {
  RopeController* rope = Rope();
  if (!rope) return;
  // Read once, so the logged answer and the decision to ignore the press agree.
  const bool sliding = rope->IsHumenMoving();
  LogDebug("DOWN:{}", sliding ? "True" : "False");
  if (sliding) return;
  LogDebug("PointerDown");
  rope->OnPointerDown();
}

void RopeMove::OnPointerUp(const PointerEvent&) {
  LogDebug("PointerUp");
  if (RopeController* rope = Rope()) rope->OnPointerUp();
}

void RopeHead::Start() {
  ropeController = RopeController::Instance();
}

RopeController* RopeHead::Rope() {
  if (!ropeController) ropeController = RopeController::Instance();
  return ropeController;
}

void RopeHead::OnTriggerEnter2D(Collider2D* other) {
  if (RopeController* rope = Rope()) rope->OnHeadTrigger(other);
}

// Repeats the enter call on each step of an overlap, so OnHeadTrigger must tolerate being called
// again for the same zone.
void RopeHead::OnTriggerStay2D(Collider2D* other) {
  if (RopeController* rope = Rope()) rope->OnHeadTrigger(other);
}

void RopeHead::OnTriggerExit2D(Collider2D* other) {
  if (RopeController* rope = Rope()) rope->OnHeadUntrigger(other);
}

}  // namespace tellomi
