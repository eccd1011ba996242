#pragma once

#include "platform/scene/component.h"

namespace tellomi {

// Turns its object at a steady rate so a saw visibly spins before the player commits. Put it on
// the blade's drawing, a child of the object tagged "Saw" that holds the trigger, so the
// collider itself never moves.
class SawSpinner final : public Component {
 public:
  // Degrees per second; negative turns clockwise.
  float speed = -360;

  void Fields(FieldVisitor& v) override { v("speed", speed); }
  void Update() override;
};

}  // namespace tellomi
