#pragma once

#include "platform/scene/component.h"
#include "rope/rope_controller.h"

namespace tellomi {


// A level object the rope bends around. Every contact that begins with its collider goes to the
// rope unchanged; the rope decides whether it makes a bend (only circle colliders do). Obstacles
// sit on the "Obstacle" layer, which only the rope's collider meets.
class Obstance final : public Component {
 public:
  RopeController* ropeController = nullptr;

  void Fields(FieldVisitor& v) override { v("ropeController", ropeController); }
  void Start() override;
  void OnCollisionEnter2D(const Collision2D& collision) override;
};

}  // namespace tellomi
