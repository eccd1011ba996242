#pragma once

namespace tellomi {

// What the rope asks of the rest of the stage: the crowd (HumanController), the stage itself
// (GameplayController) and the HUD's length display (GameUI). The stage implements it and hands
// it to RopeController::SetListener; without a listener every call is a no-op and nobody is
// sliding. Every method has a harmless default so an implementer overrides only what it owns.
//
// All calls arrive on the main thread: IsHumenMoving from presses and physics steps, the others
// from physics steps (SetLength, OnRopeDisconnected) or from the release of the head
// (RopeConnected).
class RopeListener {
 public:
  virtual ~RopeListener() = default;

  // HumanController.IsHumenMoving(): is any figure sliding along the rope now. A connected rope
  // cannot be dragged, and a press on the head is ignored, while this is true.
  virtual bool IsHumenMoving() { return false; }
  // HumanController.OnRopeDisconnected(): a connected head has left the rescue zone.
  virtual void OnRopeDisconnected() {}
  // GameplayController.RopeConnected(): the head was released in the rescue zone. The rope's
  // points (RopeController::GetRopePositions) already hold the final connected rope.
  virtual void RopeConnected() {}
  // GameUI.SetLength(meter, time): limited rope only, every physics step of a drag. `meter` is
  // the length left in world units, `time` the fraction left (1 - used / cap).
  virtual void SetLength(float /*meter*/, float /*time*/) {}
};

}  // namespace tellomi
