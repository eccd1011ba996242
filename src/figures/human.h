#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace tellomi {

class HumanController;
class LevelMap;
class ParticleSystem;
class Rigidbody2D;
class SkeletonAnimation;
class Transform;

// One stick figure. In the burning house it wanders between two nearby points and hops now and
// then; sent by the crowd it slides along the rope's points at the crowd's speed, hanging 0.4
// below the rope; past the last point it is saved and settles beside the rescue vehicle. A
// hazard kills it through KillHuman, which turns it into a tumbling physics body. A figure placed
// along the way (not isStartHuman) stands still until a sliding figure touches it, then follows
// that figure down the rope.
class Human final : public Component {
 public:
  static constexpr float kHopHeight = 0.2f;
  static constexpr float kSettleDrop = 0.27f;
  static constexpr float kSettleDelay = 0.15f;
  static constexpr float kPickUpDelayStep = 0.08f;
  static constexpr float kDeathImpulse = 30;
  static constexpr int kDrawOrder = 50;
  static constexpr float kReachedIdlePoint = 0.05f;

  Transform* trans = nullptr;
  float angle = 0;
  // Where the figure is relative to the rope point it heads for: it hangs below the rope.
  Vec2 offset{0, -0.4f};
  Vec3 jumpVector;
  bool active = false;
  Rigidbody2D* rigi = nullptr;
  std::vector<std::string> deadSFXs;
  int currentPos = 0;
  bool isMoving = false;
  bool isDead = false;
  bool isWaiting = true;
  bool isWaitingForOther = false;
  bool isStartHuman = false;
  bool wasReach = false;
  bool canUpdate = false;
  // Ends of the idle wander, in the parent's frame.
  std::vector<Vec3> points{{-1.5f, 0, 0}, {0.9f, 0, 0}};
  Vec3 groundLevelPos;
  float jumpDelay = 0;
  // Frames a hop lasts.
  float jumpPower = 20;
  // Share of the remaining way to the wander target covered per frame.
  float speedIdle = 0.015f;
  SkeletonAnimation* ani = nullptr;
  ParticleSystem* ps = nullptr;
  bool isStartRight = false;
  bool isEndRight = true;
  bool isChallenge = false;
  bool canGoToAmbulance = true;
  int skinID = 0;
  // The crowd's pruned copy of the rope, anchor first.
  std::vector<Vec2> positions;
  int currentPoint = 0;
  int dir = 1;
  float timer = 0;
  int rescueCount = 0;
  Vec3 lastPosition;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  void OnTriggerEnter2D(Collider2D* other) override;

  // Once, from the crowd's start-up: hidden, at rest, a crowd figure.
  void OnStart();
  // A house figure for a new level, standing at local `pos`.
  void SetUp(Vec3 pos, bool startRight, bool endRight, bool challenge);
  void Show();
  void Hide();
  // `index` -1 draws a variant in 1..7. The skin is "<id>_<index>".
  void SetSkin(int id, int index);
  // Departure: placed on the first point, sliding from there.
  void Swap(const std::vector<Vec2>& path);
  // Ignored for a figure that is dead, saved or still waiting along the way unpicked, so a
  // hazard may call it every frame.
  void KillHuman();
  // Timed continue: slides on from where it died, towards the same rope point.
  void Revive();
  void GetReady();
  void DelaySlideRope() { canUpdate = true; }
  // Arrival: counted as saved, then it settles beside the rescue vehicle.
  void ReachEndPos();

  bool CanDie() const { return !isDead && !wasReach && isStartHuman && !isWaitingForOther; }

 private:
  void Slide(float dt);
  void Wait(float dt);
  void JoinCarrier(Human& carrier);
  void PlayAnimation(std::string_view name);
  void StopBody();
  Sequence DoGoToAmbulance();
  static float CrowdSpeed();
};

}  // namespace tellomi
