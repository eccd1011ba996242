#pragma once

// Scene components over the physics world: bodies, colliders, joints, effectors, the reports
// they send to components and the scene-wide queries. Box2D stays behind physics_world.h.

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/scene.h"

namespace tellomi {

class Rigidbody2D;
class Collider2D;
class PhysicsSystem;
class PhysicsWorld;

namespace physics_detail {
struct BodyEntry;
struct ColliderEntry;
struct JointEntry;
}  // namespace physics_detail

// Scene files store enums as numbers, in this order.
enum class RigidbodyType2D { Dynamic = 0, Kinematic = 1, Static = 2 };
enum class RigidbodySleepMode2D { NeverSleep = 0, StartAwake = 1 };
enum class ForceMode2D { Force, Impulse };
enum class EffectorForceMode2D { Constant = 0, InverseLinear = 1, InverseSquared = 2 };

// Every layer but "Ignore Raycast" (2), the default of queries and pointer picking.
inline constexpr uint32_t kDefaultRaycastLayers = ~(1u << 2);
inline constexpr uint32_t kEveryLayer = 0xFFFFFFFFu;

struct ContactPoint2D {
  Vec2 point;
  Vec2 normal;  // from the other collider towards the receiving one
  constexpr bool operator==(const ContactPoint2D&) const = default;
};

// What OnCollisionEnter2D/Stay2D/Exit2D receive. Exit carries no contacts.
struct Collision2D {
  Collider2D* collider = nullptr;       // the other
  Collider2D* otherCollider = nullptr;  // the receiver's own
  // The other's rigidbody object when it has one, else the other collider's object.
  GameObject* gameObject = nullptr;
  Rigidbody2D* rigidbody = nullptr;       // the other's, null for a static collider
  Rigidbody2D* otherRigidbody = nullptr;  // the receiver's own
  std::vector<ContactPoint2D> contacts;
  Vec2 relativeVelocity;  // the other's velocity minus the receiver's

  int ContactCount() const { return static_cast<int>(contacts.size()); }
};

struct RaycastHit2D {
  Collider2D* collider = nullptr;
  Rigidbody2D* rigidbody = nullptr;
  Vec2 point;
  Vec2 normal;
  float fraction = 0;
  float distance = 0;
  explicit operator bool() const { return collider != nullptr; }
};

struct Bounds2D {
  Vec2 min, max;
  Vec2 Center() const { return (min + max) * 0.5f; }
  Vec2 Size() const { return max - min; }
  bool Contains(Vec2 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
  }
};

struct ColliderOutline2D {
  std::vector<Vec2> points;  // world space
  bool closed = true;
};

// A collider's shape as authored, before the transform; the physics system rebuilds the collider
// whenever this changes.
struct ColliderShape2D {
  enum class Kind : uint8_t { Circle, Box, Polygon, Edge };
  Kind kind = Kind::Circle;
  bool isTrigger = false;
  Vec2 offset;
  float density = 1;
  float friction = 0.4f;
  float bounciness = 0;
  float surfaceSpeed = 0;
  float radius = 0;
  Vec2 size;
  std::vector<Vec2> points;
  bool operator==(const ColliderShape2D&) const = default;
};

class Rigidbody2D : public Component {
 public:
  RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
  float gravityScale = 1;
  float mass = 1;  // 0: from the colliders' densities
  float linearDrag = 0;
  float angularDrag = 0.05f;
  bool freezeRotation = false;
  bool freezePositionX = false;
  bool freezePositionY = false;
  bool isBullet = false;
  bool simulated = true;
  // Read when the body is created.
  RigidbodySleepMode2D sleepMode = RigidbodySleepMode2D::StartAwake;

  void Fields(FieldVisitor& v) override {
    v("bodyType", bodyType);
    v("gravityScale", gravityScale);
    v("mass", mass, kNonNegativeRange);
    v("linearDrag", linearDrag, kNonNegativeRange);
    v("angularDrag", angularDrag, kNonNegativeRange);
    v("freezeRotation", freezeRotation);
    v("freezePositionX", freezePositionX);
    v("freezePositionY", freezePositionY);
    v("isBullet", isBullet);
    v("simulated", simulated);
    v("sleepMode", sleepMode);
  }

  void OnEnable() override;
  void OnDisable() override;

  // The body's pose; the transform follows after each step.
  Vec2 position() const;
  float rotation() const;  // degrees, not wrapped
  // Teleports the body and its transform.
  void SetPosition(Vec2 p);
  void SetRotation(float degrees);
  Vec2 worldCenterOfMass() const;

  Vec2 velocity() const;
  void SetVelocity(Vec2 v);
  float angularVelocity() const;  // degrees per second
  void SetAngularVelocity(float degPerSecond);
  void AddForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
  void AddForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode2D mode = ForceMode2D::Force);
  void AddTorque(float torque);
  // Commanded moves: the body travels there during the next physics step.
  void MovePosition(Vec2 target);
  void MoveRotation(float degrees);
  void SetBodyType(RigidbodyType2D type);
  bool IsAwake() const;

 private:
  friend class PhysicsSystem;
  PhysicsSystem* System() const;
  PhysicsSystem* system_ = nullptr;
  physics_detail::BodyEntry* entry_ = nullptr;
};

class Collider2D : public Component {
 public:
  bool isTrigger = false;
  Vec2 offset;
  float density = 1;
  float friction = 0.4f;
  float bounciness = 0;
  // A conveyor belt: what rests on it is carried at this speed, clockwise round the collider.
  float surfaceSpeed = 0;

  void Fields(FieldVisitor& v) override {
    v("isTrigger", isTrigger);
    v("offset", offset);
    v("density", density, kNonNegativeRange);
    v("friction", friction, kNonNegativeRange);
    v("bounciness", bounciness, kNonNegativeRange);
    v("surfaceSpeed", surfaceSpeed);
  }

  void OnEnable() override;
  void OnDisable() override;

  // The Rigidbody2D this collider moves with: on its object or the nearest parent; null = static.
  Rigidbody2D* attachedRigidbody() const;
  bool OverlapPoint(Vec2 world) const;
  // Whether the physics reported the two touching in the last step.
  bool IsTouching(const Collider2D* other) const;
  Bounds2D bounds() const;
  ColliderOutline2D Outline() const;

  virtual void DescribeShape(ColliderShape2D& out) const = 0;

 protected:
  void DescribeCommon(ColliderShape2D& out, ColliderShape2D::Kind kind) const;

 private:
  friend class PhysicsSystem;
  PhysicsSystem* System() const;
  PhysicsSystem* system_ = nullptr;
  physics_detail::ColliderEntry* entry_ = nullptr;
};

// Radius scaled by the larger absolute scale of x and y.
class CircleCollider2D : public Collider2D {
 public:
  float radius = 0.5f;
  void Fields(FieldVisitor& v) override {
    Collider2D::Fields(v);
    v("radius", radius, kNonNegativeRange);
  }
  void DescribeShape(ColliderShape2D& out) const override;
};

class BoxCollider2D : public Collider2D {
 public:
  Vec2 size{1, 1};
  void Fields(FieldVisitor& v) override {
    Collider2D::Fields(v);
    v("size", size, kNonNegativeRange);
  }
  void DescribeShape(ColliderShape2D& out) const override;
};

// A closed outline in local space; concave outlines are split into convex pieces.
class PolygonCollider2D : public Collider2D {
 public:
  std::vector<Vec2> points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  void Fields(FieldVisitor& v) override {
    Collider2D::Fields(v);
    v("points", points);
  }
  void DescribeShape(ColliderShape2D& out) const override;
};

// An open chain of two-sided segments in local space.
class EdgeCollider2D : public Collider2D {
 public:
  std::vector<Vec2> points{{-0.5f, 0}, {0.5f, 0}};
  void Fields(FieldVisitor& v) override {
    Collider2D::Fields(v);
    v("points", points);
  }
  // The collider follows at the next physics step (or query).
  void SetPoints(std::span<const Vec2> newPoints) {
    points.assign(newPoints.begin(), newPoints.end());
  }
  void DescribeShape(ColliderShape2D& out) const override;
};

// Pins this object's Rigidbody2D to connectedBody (null: the world) at `anchor`, given in this
// object's local space. Angles are degrees, counter-clockwise positive, 0 when the joint is made;
// a positive motor speed turns this body counter-clockwise.
class HingeJoint2D : public Component {
 public:
  Rigidbody2D* connectedBody = nullptr;
  Vec2 anchor;
  bool enableCollision = false;
  bool useMotor = false;
  float motorSpeed = 0;
  float maxMotorTorque = 10000;
  bool useLimits = false;
  float lowerAngle = 0;
  float upperAngle = 359;

  void Fields(FieldVisitor& v) override {
    v("connectedBody", connectedBody);
    v("anchor", anchor);
    v("enableCollision", enableCollision);
    v("useMotor", useMotor);
    v("motorSpeed", motorSpeed);
    v("maxMotorTorque", maxMotorTorque);
    v("useLimits", useLimits);
    v("lowerAngle", lowerAngle);
    v("upperAngle", upperAngle);
  }

  void OnEnable() override;
  void OnDisable() override;
  float jointAngle() const;
  float jointSpeed() const;
  bool IsConnected() const;  // the joint exists in the world

 private:
  friend class PhysicsSystem;
  PhysicsSystem* system_ = nullptr;
  physics_detail::JointEntry* entry_ = nullptr;
};

// Pushes dynamic bodies inside this object's trigger colliders away from the object's position
// (pulls when forceMagnitude < 0), once per physics step.
class PointEffector2D : public Component {
 public:
  float forceMagnitude = 0;
  EffectorForceMode2D forceMode = EffectorForceMode2D::Constant;
  float distanceScale = 1;  // for the inverse modes

  void Fields(FieldVisitor& v) override {
    v("forceMagnitude", forceMagnitude);
    v("forceMode", forceMode);
    v("distanceScale", distanceScale);
  }
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsSystem;
  PhysicsSystem* system_ = nullptr;
};

// The scene's physics: keeps bodies and colliders in step with the components and transforms,
// steps the world in each fixed step and delivers the reports. Every App scene gets one.
class PhysicsSystem final : public SceneSystem {
 public:
  PhysicsSystem();
  ~PhysicsSystem() override;

  // Null when the scene has no physics (a bare test scene without default systems).
  static PhysicsSystem* Of(Scene& scene);
  // The system of the scene that ran last; what the scene-less Physics2D queries use.
  static PhysicsSystem* Current();

  void BeginFrame(Scene& scene) override;
  void FixedStep(Scene& scene, float dt) override;
  void EndFrame(Scene& scene) override;
  void Forget(Component* c) override;

  // Pushes changed transforms and fields into the world now; queries do it themselves.
  void SyncTransforms();

  // This world's gravity; Physics2D::SetGravity sets it for every scene.
  Vec2 Gravity() const;

  RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t layerMask,
                       bool hitTriggers);
  std::vector<RaycastHit2D> RaycastAll(Vec2 origin, Vec2 direction, float distance,
                                       uint32_t layerMask, bool hitTriggers);
  std::vector<Collider2D*> OverlapCircleAll(Vec2 center, float radius, uint32_t layerMask);
  // Into `out` (cleared first), allocating nothing once `out` has grown.
  void OverlapCircleAll(Vec2 center, float radius, uint32_t layerMask,
                        std::vector<Collider2D*>& out);
  std::vector<Collider2D*> OverlapPointAll(Vec2 point, uint32_t layerMask);
  // What a press at this world point hits: the nearest object (smallest z), then the newest.
  Collider2D* PickCollider(Vec2 world);

  size_t BodyCount() const;
  size_t ColliderCount() const;
  PhysicsWorld& World();

 private:
  friend class Rigidbody2D;
  friend class Collider2D;
  friend class HingeJoint2D;
  friend class PointEffector2D;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Scene-wide queries and settings. The forms without a Scene use PhysicsSystem::Current().
class Physics2D {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  static Vec2 Gravity();
  static void SetGravity(Vec2 gravity);

  // The project's layer matrix, shared by every scene; every pair collides by default.
  static void SetLayerCollision(int layerA, int layerB, bool collide);
  static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layerA, int layerB);
  static void ResetLayerCollisions();

  // Nearest hit; triggers are skipped unless asked, a collider holding the origin is hit at 0.
  static RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance = kInfinity,
                              uint32_t layerMask = kDefaultRaycastLayers, bool hitTriggers = false);
  static RaycastHit2D Raycast(Scene& scene, Vec2 origin, Vec2 direction, float distance = kInfinity,
                              uint32_t layerMask = kDefaultRaycastLayers, bool hitTriggers = false);
  // Every collider along the ray, nearest first.
  static std::vector<RaycastHit2D> RaycastAll(Vec2 origin, Vec2 direction,
                                              float distance = kInfinity,
                                              uint32_t layerMask = kDefaultRaycastLayers,
                                              bool hitTriggers = false);
  // Overlaps include triggers.
  static std::vector<Collider2D*> OverlapCircleAll(Vec2 center, float radius,
                                                   uint32_t layerMask = kDefaultRaycastLayers);
  static std::vector<Collider2D*> OverlapCircleAll(Scene& scene, Vec2 center, float radius,
                                                   uint32_t layerMask = kDefaultRaycastLayers);
  // The same into `out` (cleared first), for queries made every step: nothing is allocated
  // once `out` has grown. Returns how many were found.
  static size_t OverlapCircleNonAlloc(Scene& scene, Vec2 center, float radius,
                                      std::vector<Collider2D*>& out,
                                      uint32_t layerMask = kDefaultRaycastLayers);
  static Collider2D* OverlapCircle(Vec2 center, float radius,
                                   uint32_t layerMask = kDefaultRaycastLayers);
  static Collider2D* OverlapPoint(Vec2 point, uint32_t layerMask = kDefaultRaycastLayers);
  static Collider2D* OverlapPoint(Scene& scene, Vec2 point,
                                  uint32_t layerMask = kDefaultRaycastLayers);
};

}  // namespace tellomi
