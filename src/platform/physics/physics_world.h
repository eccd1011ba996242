#pragma once

// A 2D physics world over Box2D that knows nothing about scene objects: bodies, colliders and
// joints are opaque handles, and each collider carries a caller-chosen 64-bit tag that comes back
// in reports and queries. Angles are degrees, angular speeds degrees per second, and all collider
// geometry is given in the body's local frame.

#include <array>
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/layers.h"

namespace tellomi {

enum class BodyType : uint8_t { Static, Kinematic, Dynamic };

// Handles are never reused within a world, so a stale handle is simply ignored. 0 is invalid.
struct BodyId {
  uint32_t value = 0;
  constexpr explicit operator bool() const { return value != 0; }
  constexpr auto operator<=>(const BodyId&) const = default;
};
struct ColliderId {
  uint32_t value = 0;
  constexpr explicit operator bool() const { return value != 0; }
  constexpr auto operator<=>(const ColliderId&) const = default;
};
struct JointId {
  uint32_t value = 0;
  constexpr explicit operator bool() const { return value != 0; }
  constexpr auto operator<=>(const JointId&) const = default;
};

inline constexpr int kPhysicsLayerCount = 32;

struct BodyDesc {
  BodyType type = BodyType::Static;
  Vec2 position;
  float angleDeg = 0;
  float gravityScale = 1;
  float linearDamping = 0;
  float angularDamping = 0;
  bool fixedRotation = false;
  // Dynamic bodies only: the solver never moves a frozen axis; commanded moves and teleports do.
  bool freezeX = false;
  bool freezeY = false;
  bool bullet = false;
  bool allowSleep = true;
  bool enabled = true;
  // Dynamic bodies only: replaces the mass from collider densities, keeping the centre of mass.
  std::optional<float> mass;
};

struct ColliderDesc {
  bool isTrigger = false;
  int layer = 0;  // 0..31
  // Layers this collider may touch. Both colliders' masks and the layer matrix must agree.
  uint32_t collisionMask = kAllLayers;
  float friction = 0.4f;
  float restitution = 0;
  float density = 1;
  // A belt's speed along its surface, units per second: bodies resting on it are carried
  // clockwise round the collider (to the right on its top face) by friction.
  float surfaceSpeed = 0;
  uint64_t userTag = 0;
};

enum class ContactKind : uint8_t {
  ContactBegin,
  ContactStay,
  ContactEnd,
  TriggerEnter,
  TriggerStay,
  TriggerExit,
};
const char* ContactKindName(ContactKind kind);

// One report per touching collider pair and step. colliderA has the lower handle value. After a
// collider is destroyed its handle is stale, but the tags still identify both sides.
struct ContactEvent {
  ContactKind kind = ContactKind::ContactBegin;
  ColliderId colliderA, colliderB;
  uint64_t tagA = 0, tagB = 0;
  BodyId bodyA, bodyB;
  // Solid begin/stay only: world contact points and the normal pointing from A towards B.
  int pointCount = 0;
  std::array<Vec2, 2> points{};
  Vec2 normal;
  // Velocity of B's body minus A's; on a begin reported by Box2D it is taken before the solver
  // resolved the impact.
  Vec2 relativeVelocity;
};

struct RayHit {
  ColliderId collider;
  uint64_t tag = 0;
  BodyId body;
  Vec2 point;
  Vec2 normal;
  float fraction = 0;  // of the cast distance
  float distance = 0;
};

struct ColliderHit {
  ColliderId collider;
  uint64_t tag = 0;
  constexpr bool operator==(const ColliderHit&) const = default;
};

struct ColliderOutline {
  std::vector<Vec2> points;  // world space
  bool closed = true;        // false for an open edge chain
};

// A revolute joint. The angle is bodyA's rotation relative to bodyB (or to the world), counter-
// clockwise positive, 0 at creation; a positive motor speed turns bodyA counter-clockwise.
struct HingeDesc {
  BodyId bodyA;
  BodyId bodyB;  // invalid: pinned to the world at the anchor
  Vec2 anchor;   // world point
  bool collideConnected = false;
  bool useMotor = false;
  float motorSpeedDeg = 0;
  float maxMotorTorque = 0;
  bool useLimits = false;
  float lowerAngleDeg = 0;
  float upperAngleDeg = 0;
};

class PhysicsWorld {
 public:
  explicit PhysicsWorld(Vec2 gravity = {0.0f, -9.81f});
  ~PhysicsWorld();
  PhysicsWorld(PhysicsWorld&&) noexcept;
  PhysicsWorld& operator=(PhysicsWorld&&) noexcept;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  void SetGravity(Vec2 gravity);
  Vec2 GetGravity() const;

  // Bodies. Destroying a body destroys its colliders and joints.
  BodyId CreateBody(const BodyDesc& desc);
  void DestroyBody(BodyId body);
  bool IsValid(BodyId body) const;
  size_t BodyCount() const;

  // Moves the body at once, without sweeping through what lies between.
  void SetTransform(BodyId body, Vec2 position, float angleDeg);
  Vec2 GetPosition(BodyId body) const;
  float GetAngle(BodyId body) const;
  Vec2 GetWorldCenter(BodyId body) const;
  Vec2 GetVelocity(BodyId body) const;
  void SetVelocity(BodyId body, Vec2 velocity);
  float GetAngularVelocity(BodyId body) const;
  void SetAngularVelocity(BodyId body, float degPerSecond);
  void AddForce(BodyId body, Vec2 force);
  void AddForceAtPoint(BodyId body, Vec2 force, Vec2 worldPoint);
  void AddImpulse(BodyId body, Vec2 impulse);
  void AddImpulseAtPoint(BodyId body, Vec2 impulse, Vec2 worldPoint);
  void AddTorque(BodyId body, float torque);
  void SetGravityScale(BodyId body, float scale);
  void SetLinearDamping(BodyId body, float damping);
  void SetAngularDamping(BodyId body, float damping);
  void SetType(BodyId body, BodyType type);
  BodyType GetType(BodyId body) const;
  void SetEnabled(BodyId body, bool enabled);
  bool IsEnabled(BodyId body) const;
  void SetFreeze(BodyId body, bool freezeX, bool freezeY);
  void SetFixedRotation(BodyId body, bool fixedRotation);
  void SetBullet(BodyId body, bool bullet);
  // nullopt goes back to the mass from densities.
  void SetMass(BodyId body, std::optional<float> mass);
  float GetMass(BodyId body) const;
  bool IsAwake(BodyId body) const;

  // Commanded moves for the next Step: the body travels there during that step, pushing what is
  // in the way, and keeps its previous velocity afterwards. Kinematic bodies land exactly on the
  // target; a dynamic body may be stopped by what it hits. A rotation turns by the plain
  // difference of angles, so 350 -> 10 turns back 340 degrees.
  void MovePosition(BodyId body, Vec2 target);
  void MoveRotation(BodyId body, float angleDeg);

  // Colliders. Degenerate shapes (no area, collapsed edges) still get a handle but never touch
  // anything. Concave or large polygons are split into convex pieces behind the one handle.
  ColliderId AddCircle(BodyId body, Vec2 center, float radius, const ColliderDesc& desc);
  ColliderId AddBox(BodyId body, Vec2 center, Vec2 size, float angleDeg, const ColliderDesc& desc);
  ColliderId AddPolygon(BodyId body, std::span<const Vec2> points, const ColliderDesc& desc);
  // Two-sided segments through the points; loop closes the last point back to the first.
  ColliderId AddEdge(BodyId body, std::span<const Vec2> points, const ColliderDesc& desc,
                     bool loop = false);
  // Moves an open edge's points in place, keeping its contacts; false (nothing changed) when it
  // cannot: another shape, a loop, disabled, or a different number of points after welding.
  bool SetEdgePoints(ColliderId collider, std::span<const Vec2> points);
  void DestroyCollider(ColliderId collider);
  bool IsValid(ColliderId collider) const;
  size_t ColliderCount() const;
  void SetColliderEnabled(ColliderId collider, bool enabled);
  bool IsColliderEnabled(ColliderId collider) const;
  void SetColliderLayer(ColliderId collider, int layer);
  void SetColliderMask(ColliderId collider, uint32_t mask);
  BodyId GetColliderBody(ColliderId collider) const;
  uint64_t GetColliderTag(ColliderId collider) const;
  ColliderOutline GetColliderOutline(ColliderId collider) const;

  // Symmetric; every pair of layers collides by default.
  void SetLayerCollision(int layerA, int layerB, bool collide);
  bool GetLayerCollision(int layerA, int layerB) const;

  // Commanded moves, one Box2D step (8 velocity, 3 position iterations), then the reports.
  // A step with dt <= 0 does nothing and keeps pending moves.
  void Step(float dt);
  const std::vector<ContactEvent>& Reports() const;
  // Whether the last Step's reports are exactly the ones before it, every pair a stay: nothing
  // was awake and nothing was changed, so nothing could have moved.
  bool ReportsRepeat() const;
  // Whether the last Step left every body where it was: all asleep, nothing changed.
  bool MovedNothing() const;

  // Queries. A mask selects layers; disabled colliders and bodies are never found.
  // A collider containing the ray's start is hit at fraction 0 with the normal against the ray.
  std::optional<RayHit> RayCast(Vec2 origin, Vec2 direction, float distance,
                                uint32_t mask = kAllLayers, bool includeTriggers = false) const;
  // Every collider along the ray once, nearest first.
  std::vector<RayHit> RayCastAll(Vec2 origin, Vec2 direction, float distance,
                                 uint32_t mask = kAllLayers, bool includeTriggers = false) const;
  // Results are ordered by handle.
  std::vector<ColliderHit> OverlapCircle(Vec2 center, float radius, uint32_t mask = kAllLayers,
                                         bool includeTriggers = false) const;
  // The same into `out` (cleared first), allocating nothing once `out` has grown: for queries
  // made every step.
  void OverlapCircle(Vec2 center, float radius, uint32_t mask, bool includeTriggers,
                     std::vector<ColliderHit>& out) const;
  // Pointer picking wants triggers too, hence the different default.
  std::vector<ColliderHit> OverlapPoint(Vec2 point, uint32_t mask = kAllLayers,
                                        bool includeTriggers = true) const;

  // Pushes every dynamic body with a solid collider on the mask inside the circle away from the
  // centre (pulls when force < 0) until the next Step.
  void ApplyRadialForce(Vec2 center, float radius, float force, uint32_t mask = kAllLayers);

  // Joints.
  JointId CreateHinge(const HingeDesc& desc);
  void DestroyJoint(JointId joint);
  bool IsValid(JointId joint) const;
  void SetHingeMotor(JointId joint, bool enabled, float speedDeg, float maxTorque);
  void SetHingeLimits(JointId joint, bool enabled, float lowerDeg, float upperDeg);
  float GetHingeAngle(JointId joint) const;
  float GetHingeSpeed(JointId joint) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tellomi
