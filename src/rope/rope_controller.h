#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/single_instance.h"

namespace tellomi {

class Camera;
class CircleCollider2D;
class Collider2D;
class EdgeCollider2D;
class LineRenderer;
class Rigidbody2D;
class RopeListener;
struct Collision2D;

// What a bend wraps around. The rope only ever bends around circles.
enum class ObstanceTag : int32_t { Circle = 0, Square = 1 };

// One bend of the rope around an obstacle.
struct NodeInfo {
  GameObject* obstance = nullptr;  // its live position is the circle's centre
  ObstanceTag tag = ObstanceTag::Circle;
  Vec2 prePos;             // the last fixed point when the bend was made
  Vec2 linearPos1;         // the bend's rope point nearer the anchor
  Vec2 linearPos2;         // the one nearer the head
  Vec2 collisionPosition;  // the contact, on the obstacle's circle

  void Fields(FieldVisitor& v) {
    v("obstance", obstance);
    v("tag", tag);
    v("prePos", prePos);
    v("linearPos1", linearPos1);
    v("linearPos2", linearPos2);
    v("collisionPosition", collisionPosition);
  }
};

// The player's rope: a polyline from the anchor to a head that the player drags. It wraps around
// circular obstacles that its last straight piece touches, unwraps when the head swings back, and
// connects when the head is released in the rescue zone.
//
// positions = [anchor, (linearPos1, linearPos2) of each bend, head]; bend k owns positions 1 + 2k
// and 2 + 2k. The line draws the same points, its last one 1/6 unit short of the head. One edge
// collider on a position-frozen body stands for the last straight piece only.
class RopeController final : public Component, public SingleInstance<RopeController> {
 public:
  // Scene links.
  Camera* mainCam = nullptr;
  Rigidbody2D* ropeHead = nullptr;
  LineRenderer* ropeLine = nullptr;
  // Marks at the head beside the line's colour, so the states differ in shape too: a tick
  // while the head is in the rescue zone, a cross while the rope is too long or blocked.
  GameObject* connectedMark = nullptr;
  GameObject* blockedMark = nullptr;
  EdgeCollider2D* ropeCollider = nullptr;
  Rigidbody2D* ropeRigi = nullptr;

  // The rope. GetRopePositions() hands out the live list.
  std::vector<Vec2> positions;
  std::vector<NodeInfo> nodes;

  bool isMoving = false;
  bool atTheEndPos = false;
  bool wasConnected = false;
  float headMoveSpeed = 3;
  float minNodeDistance = 0.2f;
  float minNodeLength = 0.001f;
  float offsetCenterDistance = 0.1f;
  float offsetUncollisionAngle = 5;
  GameObject* wheelTransform = nullptr;
  Vec3 rotateVector{0, 0, -10};
  std::string fastWhooshSFX, strapSFX, strap2SFX, unbuckleSFX;
  GameObject* handObj = nullptr;
  GameObject* handObj2 = nullptr;
  float idleTimer = 7;
  float hideTimer = 4;
  Vec3 lastPoint;
  bool canPlaySFX = true;
  bool active = false;
  std::function<void()> callback;
  Vec3 endPosition;
  bool wasHeadTrigger = false;
  bool isLimitRope = false;
  float maxRopeLength = 0;
  float currentRopeLength = 0;

  static constexpr Color kWhite{1, 1, 1, 1};
  static constexpr Color kGreen{0, 1, 0, 1};
  static constexpr Color kRed{1, 0, 0, 1};
  // A hint timer at this value never runs out within a level run.
  static constexpr float kNeverTimer = 1000;
  static constexpr float kWhooshSpeed = 70;
  // Bends one drag step may add for pegs its last piece swept across unseen.
  static constexpr size_t kMaxSweptBendsPerStep = 8;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Awake() override;
  void OnDestroy() override;
  void FixedUpdate() override;

  // The stage's side of the rope; null: no-ops. The caller keeps ownership.
  void SetListener(RopeListener* listener) { listener_ = listener; }
  RopeListener* Listener() const { return listener_; }
  // The crowd's answer, false without a listener.
  bool IsHumenMoving() const;

  // Once, before any Create.
  void OnStart();
  // A fresh two-point rope beside `startPos` on the house's open side. `endPos` is not used.
  void Create(Vec3 startPos, Vec3 endPos, bool isRight);
  // A fresh rope from where the previous one connected (between hardest-challenge stages).
  void Create();
  void Clear();
  Vec3 GetLastEndPos() const { return endPosition; }

  void OnPointerDown();
  void OnPointerUp();
  void OnHeadTrigger(Collider2D* zone);
  void OnHeadUntrigger(Collider2D* zone);
  // A contact between the rope's collider and an obstacle began.
  void OnRopeCollider(const Collision2D& collision, GameObject* obstance);
  // The wrap rules for a contact at `pt` with `obstance`; true when a bend was made.
  bool WrapAt(Vec2 pt, GameObject* obstance);
  // Bends round every peg the last piece crossed while the head moved from `from` to `to`
  // without the physics seeing a contact.
  void WrapSweptPegs(Vec2 from, Vec2 to);
  // Replaces any stored first-connect callback; it runs once, at the next connection.
  void RegisterFirstConnectEvent(std::function<void()> fn) { callback = std::move(fn); }

  std::vector<Vec2>& GetRopePositions() { return positions; }
  // Whole length; also stored in currentRopeLength.
  float GetRopeLength();
  // Anchor to the last fixed point.
  float GetStaticRopeLength() const;
  bool CheckRopeLength();

  // Drag-time unwrap of the last bend against the head at `ropeHeadPos`; true when removed.
  bool UncollisionLasestNode(Vec2 ropeHeadPos);
  // Release-time unwrap: only the tangent rule.
  bool Uncollision(Vec2 ropeHeadPos);
  void SetRopeCollisition();
  void SetRopeCollisitionImmediateRotate();
  void ResetSFX() { canPlaySFX = true; }

 private:
  // A two-point rope from `s` to `d` units to its right, the collider from (0, 0) to
  // `colliderEnd` in the body's frame, the head at depth `headZ`.
  void Build(Vec3 s, float d, Vec2 colliderEnd, float headZ);
  void DragStep(float dt);
  void HintStep(float dt);
  void RebuildCollider();
  void RemoveLastNode(Vec2 head);
  void PlaceHead(Vec3 p);
  Vec2 HeadPosition() const;
  Vec2 PointerTarget() const;
  Vec2 ObstacleCentre(const GameObject* obstance) const;
  float ObstacleRadius(const CircleCollider2D& circle) const;
  void SetLineColor(Color c);
  void SetLineEnd(Vec2 head);
  void PlaySfx(const std::string& clip, float vol);

  RopeListener* listener_ = nullptr;
};

// The rope's collider meets only the "Obstacle" layer and the head's trigger only "RescueZone":
// every obstacle contact becomes a bend test and every overlapped trigger counts as the zone.
// The head's larger grab area ("RopeGrab") meets nothing; it is there for presses.
// Sets the project-wide matrix rows of the "Rope", "RopeHead" and "RopeGrab" layers; OnStart
// calls it.
void ApplyRopeLayerRules();

// Rope piece that ignores lasting contacts.
class RopeLine final : public Component {
 public:
  void OnCollisionStay2D(const Collision2D&) override {}
};

}  // namespace tellomi
