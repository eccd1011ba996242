#pragma once

#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/single_instance.h"

namespace tellomi {

class Animator;
class Rigidbody2D;
class Transform;

// How long a shot flies before it goes back to the pool.
inline constexpr float kShotLifetime = 4;

// A straight shot: it flies along its own right axis at `speed` and kills a figure it enters.
// Whatever it enters, it is put back in the pool at once.
class StraightShot : public Component {
 public:
  float speed = 8;
  Transform* trans = nullptr;
  float timer = kShotLifetime;

  void Fields(FieldVisitor& v) override;
  void Update() override;
  void OnTriggerEnter2D(Collider2D* other) override;

  // `angle`: Euler angles in degrees.
  void Shoot(Vec3 pos, Vec3 angle);
  bool IsActive() const;
  void Deactive();
};

class Bullet final : public StraightShot {};
class Arrow final : public StraightShot {};

// A cannonball: a body thrown by a force that bursts on whatever it meets, killing the figures
// in its blast. A figure that waits, or one already dead, does not stop it.
class BulletCanon final : public Component {
 public:
  float timer = kShotLifetime;
  int collisionMask = 0;  // 0: the figures' layer
  float exploreRadius = 1;
  float delayTimeBomb = 0.2f;
  Transform* trans = nullptr;
  Rigidbody2D* rigi = nullptr;

  void Fields(FieldVisitor& v) override;
  void Update() override;
  void OnTriggerEnter2D(Collider2D* other) override;

  void Shoot(Vec3 pos, Vec3 angle, Vec2 force, float torque);
  bool IsActive() const;
  void Deactive();
  // Kills the figures in range; returns how many colliders with a figure it found.
  int Blast();
  float BlastRadius() const;

 private:
  void TakeParts();
  void ShowBurst();

  std::vector<Collider2D*> inBlast_;  // kept, so a blast allocates nothing
};

// Holds every projectile of the level as a hidden child made with the scene, so that shooting
// creates nothing; a weapon takes the first hidden one, and none when all are flying.
class BulletManager final : public Component, public SingleInstance<BulletManager> {
 public:
  std::vector<Bullet*> bullets;
  std::vector<Arrow*> arrows;
  std::vector<BulletCanon*> bulletCanons;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  Bullet* Get();
  Arrow* GetArrow();
  BulletCanon* GetBulletCanon();
  // Hides every projectile; when a level starts and when it is won.
  void DeactiveAll();

 private:
  void Fill();
  bool filled_ = false;
};

// Fires a bullet from its muzzle every `reloadTime` seconds, the first in its first frame.
class Gun final : public Component {
 public:
  GameObject* gunHead = nullptr;
  float reloadTime = 1.25f;
  float loadingTime = 0;

  void Fields(FieldVisitor& v) override;
  void Update() override;
};

// Like the gun, but each period starts the load animation, whose event shoots the arrow.
class Bow final : public Component {
 public:
  GameObject* gunHead = nullptr;
  float reloadTime = 1.25f;
  float loadingTime = 0;
  Animator* anim = nullptr;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Start() override;
  void Update() override;
  void Shoot();
};

// Throws a cannonball from its muzzle every `reloadTime` seconds with a random spin; a mirrored
// cannon (negative x scale) throws to the other side.
class Canon final : public Component {
 public:
  float force = 100;
  float torque = 50;
  float reloadTime = 1.25f;
  float cooldown = 0;
  GameObject* gunHead = nullptr;
  Transform* trans = nullptr;

  void Fields(FieldVisitor& v) override;
  void Start() override;
  void Update() override;
};

}  // namespace tellomi
