#pragma once

// The inside of PhysicsSystem, shared by the files that implement it: what each component was
// last synced to, and the touching pairs whose reports go out to components. Syncing lives in
// physics_sync.cpp, report delivery in contact_delivery.cpp.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/physics2d.h"
#include "platform/physics/physics_settings.h"
#include "platform/physics/physics_world.h"

namespace tellomi {

namespace physics_detail {

struct ColliderEntry;

struct BodyEntry {
  Rigidbody2D* rb = nullptr;
  BodyId id;
  uint64_t syncedVersion = 0;
  // What the world was last told, to spot field changes.
  RigidbodyType2D type = RigidbodyType2D::Dynamic;
  float gravityScale = 1, mass = 1, linearDrag = 0, angularDrag = 0;
  bool freezeRotation = false, freezeX = false, freezeY = false, bullet = false;
  bool enabled = false;
  // The pose last written to the transform, so resting bodies leave their transforms alone.
  Vec2 writtenPos;
  float writtenAngle = 0;
  int depth = 0;
  std::vector<ColliderEntry*> colliders;
};

struct ColliderEntry {
  Collider2D* col = nullptr;
  uint64_t tag = 0;  // stable for the component's life, unlike the world handle
  ColliderId id;
  BodyEntry* body = nullptr;  // null: on its own static body
  BodyId ownBody;
  uint64_t syncedVersion = 0;
  Affine2D rel;  // collider space to body space
  float radiusScale = 1;
  ColliderShape2D shape;  // as built
  int layer = 0;
  // The component is disabled but still exists: its world collider is kept switched off, so a
  // pooled object shown again costs no rebuild.
  bool parked = false;
};

struct JointEntry {
  HingeJoint2D* hinge = nullptr;
  bool active = false;
  JointId id;
  BodyEntry* body = nullptr;
  BodyEntry* connected = nullptr;
  Vec2 anchor;
  bool enableCollision = false;
  bool useMotor = false;
  float motorSpeed = 0, maxMotorTorque = 0;
  bool useLimits = false;
  float lowerAngle = 0, upperAngle = 0;
};

// A touching pair, keyed by the two colliders' tags (lo < hi).
struct Touch {
  uint64_t lo = 0, hi = 0;
  uint64_t key = 0;  // lo and hi packed, for ordering
  bool trigger = false;
  bool announced = false;  // its enter went out
  int pointCount = 0;
  std::array<Vec2, 2> points{};
  Vec2 normal;            // from lo towards hi
  Vec2 relativeVelocity;  // hi minus lo
};

enum class Phase : uint8_t { Enter, Stay, Exit };

struct Event {
  Phase phase;
  Touch touch;
};

struct Side {
  Collider2D* col = nullptr;
  Rigidbody2D* rb = nullptr;
};

struct PendingExit {
  Side lo, hi;
  Touch touch;
};

// Tags count up from 1 and stay far below 2^32.
inline uint64_t PairKey(uint64_t lo, uint64_t hi) {
  return (lo << 32) | hi;
}

inline bool TouchLess(const Touch& a, const Touch& b) {
  return a.key < b.key;
}

}  // namespace physics_detail

struct PhysicsSystem::Impl {
  using BodyEntry = physics_detail::BodyEntry;
  using ColliderEntry = physics_detail::ColliderEntry;
  using JointEntry = physics_detail::JointEntry;
  using Touch = physics_detail::Touch;
  using Phase = physics_detail::Phase;
  using Event = physics_detail::Event;
  using Side = physics_detail::Side;
  using PendingExit = physics_detail::PendingExit;

  explicit Impl(PhysicsSystem* o) : owner(o), world(physics_detail::Settings().gravity) {}

  PhysicsSystem* owner;
  PhysicsWorld world;
  Scene* scene = nullptr;
  bool adopted = false;
  bool pickerSet = false;
  uint64_t settingsRevision = 0;
  uint64_t nextTag = 1;
  std::vector<std::unique_ptr<BodyEntry>> bodies;
  std::vector<BodyEntry*> writeOrder;
  bool writeOrderDirty = true;
  std::vector<std::unique_ptr<ColliderEntry>> colliders;
  std::vector<ColliderEntry*> byTag;  // by tag; null once gone
  std::vector<std::unique_ptr<JointEntry>> joints;
  std::vector<PointEffector2D*> effectors;
  std::vector<Touch> touching;  // sorted by key
  std::vector<Touch> now;
  std::vector<Event> events;
  std::vector<Event> reordered;  // CollectEvents' scratch
  // Touching pairs (indices into `touching`) where some component may take the stay reports,
  // kept while the world's reports repeat; recounted when the pairs or the components change.
  std::vector<size_t> heard;
  bool heardValid = false;
  bool touchingEdited = false;   // pairs ended outside CollectEvents since it last ran
  uint64_t heardComponents = 0;  // Component::CreatedCount() when counted
  std::vector<PendingExit> pendingExits;
  std::vector<std::vector<PendingExit>> flushLists;  // by nesting depth of FlushExits
  size_t flushDepth = 0;
  int syncDepth = 0;
  size_t deliveryDepth = 0;
  std::vector<std::unique_ptr<Collision2D>> scratch;
  ColliderShape2D scratchShape;
  std::vector<Vec2> scratchPoints;
  std::vector<BodyEntry*> pushed;

  ColliderEntry* Find(uint64_t tag) const { return tag < byTag.size() ? byTag[tag] : nullptr; }
  static Side SideOf(const ColliderEntry& e) { return {e.col, e.body ? e.body->rb : nullptr}; }

  // Scene hookup, bodies, colliders, joints and effectors (physics_sync.cpp).
  void Hook(Scene& s);
  void Adopt(Scene& s);
  void ApplySettings();
  static bool WantEnabled(const Rigidbody2D& rb);
  BodyEntry* EnsureBody(Rigidbody2D& rb);
  void RegisterBody(Rigidbody2D& rb);
  void DisableBody(Rigidbody2D& rb);
  void RemoveBody(Rigidbody2D& rb);
  void SyncBodyFields(BodyEntry& b);
  void SyncBodyPose(BodyEntry& b);
  static void Place(Transform& t, Vec2 p, float angleDeg);
  void WriteTransform(BodyEntry& b, Vec2 p, float angleDeg);
  void WriteBack();
  static Rigidbody2D* NearestBody(const Collider2D& c);
  void EnableCollider(Collider2D& c);
  void DisableCollider(Collider2D& c);
  void RemoveCollider(Collider2D& c);
  void Build(ColliderEntry& e);
  void Rebuild(ColliderEntry& e);
  ColliderId AddShape(const ColliderEntry& e, BodyId body);
  bool MovePointsOnly(ColliderEntry& e);
  void SyncCollider(ColliderEntry& e);
  JointEntry* JointOf(const HingeJoint2D& h);
  void EnableJoint(HingeJoint2D& h);
  void DisableJoint(HingeJoint2D& h);
  void ForgetJoint(HingeJoint2D& h);
  void SyncJoint(JointEntry& j);
  void DropLinksTo(const Rigidbody2D& rb);
  void EnableEffector(PointEffector2D& e);
  void ApplyEffectors();
  void SyncAll();

  // Touching pairs and their reports (contact_delivery.cpp).
  Touch* FindTouch(uint64_t lo, uint64_t hi);
  void QueueExits(const ColliderEntry& e);
  void QueueExitsOfBody(const BodyEntry& b);
  void FlushExits();
  void CollectEvents();
  void RepeatStays();
  static bool MayHearStays(const Side& side, bool trigger);
  void DeliverEvents();
  Collision2D& Scratch();
  void DeliverSide(Phase phase, const Touch& t, const Side& own, const Side& other, bool ownIsLo);

  // The fixed step and query results (physics_system.cpp).
  void Step(float dt);
  RaycastHit2D ToHit(const RayHit& h) const;
  std::vector<Collider2D*> ToColliders(const std::vector<ColliderHit>& hits) const;
  void ToColliders(const std::vector<ColliderHit>& hits, std::vector<Collider2D*>& out) const;
  // Scratch of the overlap queries, kept for its capacity.
  std::vector<ColliderHit> queryHits;
  mutable std::vector<const ColliderEntry*> queryEntries;
};

}  // namespace tellomi
