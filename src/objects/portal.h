#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace tellomi {

class Animator;
class ParticleSystem;
class Transform;

// One object on its way through a pair of portals, with what it had when it went in.
struct ReceivedPackage {
  Transform* t = nullptr;
  Vec3 defaultScale;
  Vec2 defaultVelocity;
  float defaultAngularVelocity = 0;
};

// One of a linked pair. A ball entering it is frozen, moved to the partner's reference point
// (keeping its sideways offset), hidden for a frame and queued at the partner, which lets its
// queue out one object at a time, at least 0.2 s apart, each with the speed and spin it had.
// After taking an object in, the partner ignores its own trigger for a second.
class TeleportPortal final : public Component {
 public:
  static constexpr float kReleaseGap = 0.2f;
  static constexpr float kPartnerPause = 1.0f;

  TeleportPortal* other = nullptr;
  Transform* _transform = nullptr;
  GameObject* pos = nullptr;
  Animator* ani = nullptr;
  bool isUsing = false;
  ParticleSystem* par = nullptr;
  bool Used = false;
  std::vector<Transform*> currentObjs;
  std::deque<ReceivedPackage> queue;

  void Fields(FieldVisitor& v) override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(Collider2D* collider) override;

  void Send(Transform* t, Vec3 defaultScale, Vec2 defaultVelocity, float defaultAngularVelocity);
  void Receive(const ReceivedPackage& package);
  // Pauses the portal for a second.
  void Resett();

 private:
  struct Taking {
    ReceivedPackage package;
    int frames = 0;
  };
  void TakeIn(Transform& t);
  void PauseFor(float seconds);
  Vec3 ReferencePoint() const;

  std::vector<Taking> taking_;
  // The frame each queued package arrived in: it stays out of sight for at least that frame.
  std::deque<int64_t> arrived_;
  // The object being let out; it moves again the frame after it shows.
  ReceivedPackage releasing_;
  bool releaseDue_ = false;
  float nextRelease_ = 0;
  float usedFor_ = 0;
};

}  // namespace tellomi
