#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/sequence.h"
#include "platform/scene/single_instance.h"

namespace tellomi {

class GameObject;
class ParticleSystem;

// Indexes the effect templates of the pool.
enum class EffectType { Explode = 0 };

// Base of the effects the pool keeps. An effect is handed out only while IsActive() is false.
class EffectAbstract : public Component {
 public:
  virtual bool IsActive();
  // Moves the object to `pos` and shows it.
  virtual void Active(Vec3 pos);
  virtual void Active(Vec3 pos, float mass);
  virtual void Active(Vec3 pos, Color color, bool vibration);
  void Deactive();
};

// The pooled blast: debris systems and a sound. It hides itself once its debris is gone, which
// is what puts it back in the pool.
class ExplodeEffect final : public EffectAbstract {
 public:
  std::vector<ParticleSystem*> debrisPs;
  std::string explodeSFX;

  void Fields(FieldVisitor& v) override;
  void Update() override;
  bool IsActive() override;
  void Active(Vec3 pos, Color color, bool vibration) override;
  using EffectAbstract::Active;
};

// One particle system whose start colour is set by the caller.
class ExplodeFX final : public EffectAbstract {
 public:
  ParticleSystem* ps = nullptr;

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  bool IsActive() override;
  void Active(Vec3 pos) override;
  void Active(Vec3 pos, Color color, bool vibration) override;
  using EffectAbstract::Active;
};

// Sparks that point along their flight: a frame after each play the live ones are turned to
// their velocity's direction.
class SparkParticles final : public Component {
 public:
  static constexpr int kMaxTurned = 25;

  GameObject* BillboardTarget = nullptr;
  ParticleSystem* _particleSystem = nullptr;

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void Play();
  void FixRotations();

 private:
  Sequence TurnNextFrame();
};

// The layered explosion: a main burst, rings, sparks, a flash and debris.
class Explosion final : public EffectAbstract {
 public:
  ParticleSystem* Main = nullptr;
  std::vector<ParticleSystem*> Ring;
  SparkParticles* Sparks = nullptr;
  ParticleSystem* Flash = nullptr;
  std::vector<ParticleSystem*> Debris;

  void Fields(FieldVisitor& v) override;
  bool IsActive() override;
  void Active(Vec3 pos) override;
  // `force` (clamped to 4..14) sets the size of the rings.
  void Active(Vec3 pos, float force) override;
  void Active(Vec3, Color, bool) override {}
  // The rings' start sizes for `force`: {smallest, largest}.
  static Vec2 RingSize(float force);
  void Play();
};

// Ready-made copies of the pooled effects, children of this object, made at start so that
// nothing is created while a level runs. GetEffect hands out the first free copy; only when
// every copy is busy does the pool grow by one, and it never shrinks.
class EffectManager final : public Component, public SingleInstance<EffectManager> {
 public:
  static constexpr int kStartCopies = 5;

  // Templates, indexed by EffectType; kept hidden.
  std::vector<GameObject*> effectPrefabs;
  std::vector<ParticleSystem*> fireworks;
  std::vector<ParticleSystem*> fireworksTop;

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;

  void Init();
  // A hidden effect of `type`, or null when the type has no template.
  EffectAbstract* GetEffect(EffectType type);
  size_t PoolSize(EffectType type) const;

  void FireWork();
  void FireWorkTop();
  void StopFirework();

 private:
  EffectAbstract* AddCopy(EffectType type);
  std::map<EffectType, std::vector<EffectAbstract*>> effectList_;
};

// The one-off effects of the game, each one object that is moved and replayed.
class EffectController final : public Component, public SingleInstance<EffectController> {
 public:
  std::vector<GameObject*> fireWorks;
  ParticleSystem* waterSplash = nullptr;
  ExplodeFX* TNTEffect = nullptr;
  Explosion* explosion = nullptr;
  ParticleSystem* miniBall = nullptr;

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;

  // The crate explosion at `t`.
  void ExplosionEffect(Vec3 t);
  // A ball's burst on a spike.
  void BallMini(Vec3 pos);
  // The splash of `t` entering the water whose surface is at `pos`.
  void WaterSplash(Vec3 t, Vec3 pos);
  void StartFireWork();
  void HideFireWork();
  void FireWorkEndGame();
  void ClearFireWorkEndChapter();
};

// The win screen's sparkles: one at each star as it lands, one where the coin counter stands.
class ParticleController final : public Component, public SingleInstance<ParticleController> {
 public:
  ParticleSystem* coinParticle = nullptr;
  ParticleSystem* starParticle = nullptr;

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;

  void ActiveStarParticle(const GameObject& star);
  void ActiveCoinParticle();
};

// Removes its object two seconds of real time after it starts; a paused game does not delay it.
class DestroyTimer final : public Component {
 public:
  static constexpr double kSeconds = 2;

  void Start() override;
  void Update() override;

 private:
  double started_ = 0;
};

}  // namespace tellomi
