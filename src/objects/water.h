#pragma once

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace tellomi {

class GameObject;
class LineRenderer;

// A body of water: a trigger whose object carries the "Underwater" tag, so that blocks float or
// sink by their material. Whatever enters it with more than 1 unit of kinetic energy splashes
// at the surface, with the drop sound; slower entries go in quietly.
class WaterZone final : public Component {
 public:
  static constexpr float kSplashEnergy = 1;

  // Marks the surface; its y is where the splash shows. The zone's own object when not set.
  GameObject* pos = nullptr;

  void Fields(FieldVisitor& v) override;
  void OnTriggerEnter2D(Collider2D* other) override;

  // ½ m |v|² of the body on `x` or its nearest parent with one; 0 without a body.
  static float GetForce(const GameObject& x);
};

// A waterfall whose texture runs downwards: the offset grows by `scrollSpeed` repeats a second
// of game time. The drawing is child 1's line (drawn top to bottom, so along the line is down).
class Waterfall final : public Component {
 public:
  LineRenderer* renderer = nullptr;
  Vec2 scrollVector;
  float timer = 0;
  float scrollSpeed = 0.34f;

  void Fields(FieldVisitor& v) override;
  void Start() override;
  void Update() override;

 private:
  double started_ = 0;
};

}  // namespace tellomi
