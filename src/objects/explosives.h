#pragma once

#include "platform/scene/component.h"

namespace tellomi {

class Animator;
class BoxCollider2D;
class CircleCollider2D;
class ParticleSystem;
class PointEffector2D;
class Transform;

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

// A TNT crate: anything entering its trigger lights the fuse; when the fuse animation ends the
// crate blows, sets off the crates its circle touches 0.1 s later each, and throws its debris,
// whose particles push the bodies they hit. That push is its only effect on the level.
class TNT final : public Component {
 public:
  static constexpr float kChainDelay = 0.1f;
  static constexpr int kMaxNeighbours = 10;

  bool isExploded = false;
  float durable = 5;
  float radius = 2;
  float maxForce = 20;
  Transform* _transform = nullptr;
  PointEffector2D* pointEffector = nullptr;
  ParticleSystem* ps = nullptr;
  GameObject* tntSPrite = nullptr;
  GameObject* handGrip = nullptr;
  CircleCollider2D* collider = nullptr;
  BoxCollider2D* bc = nullptr;
  Animator* anim = nullptr;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Start() override;
  void OnTriggerEnter2D(Collider2D* other) override;

  // The end of the fuse animation.
  void Active();
  void Blow();
  void DelayBlow(float time);
  void Deactive();
  bool Blown() const { return blown_; }

 private:
  void TakeParts();
  bool blown_ = false;
};

}  // namespace tellomi
