#pragma once

#include "platform/scene/component.h"

namespace tellomi {

// A bomb on the figures' way: a figure sliding on the rope sets it off, and a moment later every
// figure within its radius dies. It is tagged "Saw" so it stands among the hazards, but it never
// cuts (the figure's own saw rule skips objects that carry a Bomb); it kills only by its blast.
class Bomb final : public Component {
 public:
  // Layers the blast catches; 0 means the figures' layer.
  int collisionMask = 0;
  // Before scaling by the object's own x scale.
  float exploreRadius = 1;
  bool wasExplore = false;
  float delayTimeBomb = 0.2f;

  void Fields(FieldVisitor& v) override;
  void OnTriggerEnter2D(Collider2D* other) override;
  float BlastRadius() const;
  // Kills the figures in range, shows the blast and removes the bomb.
  void Blast();
};

}  // namespace tellomi
