#pragma once

#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace tellomi {

class Collider2D;
class GameObject;
class LiquidPass;
class ParticleSystem;
class SpriteRenderer;

// Pours `_numLiquid` drops of liquid from its place when it starts: clones of `_prefab`, its
// children. The drops then fall and flow by physics.
class LiquidGenarate final : public Component {
 public:
  int _numLiquid = 10;
  // The area the drops start in, centred on the pourer. Drops made on one point would leave
  // the physics no direction to push them apart in.
  float _width = 1;
  float _height = 1;
  GameObject* _prefab = nullptr;

  void Fields(FieldVisitor& v) override;
  void Start() override;
  const std::vector<GameObject*>& Drops() const { return drops_; }

 private:
  std::vector<GameObject*> drops_;
};

// On each drop: a drop that has fallen out of the world (below y = −10) is hidden for good.
class WaterControl final : public Component {
 public:
  static constexpr float kFloor = -10;

  void Start() override;
  void Update() override;

 private:
  Transform* tf_ = nullptr;
};

// The level's liquid look: the pass that blends the drops (its colour is the liquid's).
class LiquidManager final : public Component {
 public:
  LiquidPass* _material = nullptr;
  // What sees the drops alone; the pass draws their layers, so these are only kept.
  GameObject* _liquidCamera = nullptr;
  GameObject* bgCam = nullptr;
  bool ren = false;

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void SetMaterialColor(Color color);
};

// An air pipe: its fan (child 1) turns and its stream of light particles (child 2) pushes
// every body a particle is inside, along the particle's flight, with 2 × `power` units of force.
class Pipe final : public Component {
 public:
  SpriteRenderer* pipeSprite = nullptr;
  GameObject* blade = nullptr;
  ParticleSystem* lightPS = nullptr;
  bool isActivated = true;
  float power = 5;
  Vec3 rotateSpeed;
  // Force each particle gives the body it is in (set from `power` at start).
  float colliderForce = 0;
  // Layers the stream pushes.
  int pushMask = -1;

  void Fields(FieldVisitor& v) override;
  void Start() override;
  void FixedUpdate() override;

 private:
  std::vector<Collider2D*> inParticle_;  // one query per particle and step, kept
};

}  // namespace tellomi
