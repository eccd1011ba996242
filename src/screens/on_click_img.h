#pragma once

#include "platform/scene/component.h"

namespace tellomi {

// The release control: the big button of the game screen that the player holds to send the
// figures onto the rope. It sets the level controller's isClicked while held, and changes
// nothing while the level controller's canPress is false (the continue offer is up). It sits on
// a user-interface image so it takes presses before the world under it.
class OnClickImg final : public Component {
 public:
  // Shown while the rope is connected and the control is not held: tells a new player what to
  // do next.
  GameObject* hint = nullptr;
  // The button's drawing; dimmed until the rope is connected, pressed in while held.
  GameObject* visual = nullptr;
  float pressedScale = 0.92f;
  float idleAlpha = 0.55f;

  void Fields(FieldVisitor& v) override;
  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnDisable() override;
  void Update() override;

  bool Held() const { return held_; }

 private:
  bool held_ = false;
  // A release came while presses were locked; the hold ends once they are allowed again.
  bool releasedWhileLocked_ = false;
};

}  // namespace tellomi
