/*
 * Static entry points for 2D physics: global settings, shape descriptions and scene queries. The
 * settings live in one process-wide object, and each setter here that changes it also raises its
 * revision, so a holder of an older number can tell that its copy is stale. Collider components
 * describe themselves into a caller's ColliderShape2D, common fields first and then their own.
 * Queries find a PhysicsSystem, either the current one or that of a given scene, and forward to
 * it; with no system they return an empty result.
 */
#include "platform/physics/physics2d.h"

#include "platform/core/log.h"
#include "platform/physics/physics_settings.h"
#include "platform/scene/registry.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(Rigidbody2D);
TELLOMI_REGISTER_COMPONENT(CircleCollider2D);
TELLOMI_REGISTER_COMPONENT(BoxCollider2D);
TELLOMI_REGISTER_COMPONENT(PolygonCollider2D);
TELLOMI_REGISTER_COMPONENT(EdgeCollider2D);
TELLOMI_REGISTER_COMPONENT(HingeJoint2D);
TELLOMI_REGISTER_COMPONENT(PointEffector2D);

namespace physics_detail {

// Built on the first call, so code that runs during static initialisation in another source file
// still gets a constructed object.
GlobalSettings& Settings() {
  static GlobalSettings settings;
  return settings;
}

}  // namespace physics_detail

namespace {

// A layer is both a row index and a bit position in a 32-bit mask. Shifting by a negative amount
// or by 32 and more is undefined, so callers test this before they shift.
bool ValidLayer(int layer) {
  return layer >= 0 && layer < 32;
}

// Can return null, so callers must check. The flag is shared by all queries that come through
// here: only the first failure is logged, not one per frame. Queries that take a Scene don't pass
// here and stay silent.
PhysicsSystem* CurrentOrWarn() {
  PhysicsSystem* s = PhysicsSystem::Current();
  if (!s) {
    static bool warned = false;
    if (!warned) LogWarn("physics query without a physics scene");
    warned = true;
  }
  return s;
}

}  // namespace

// --- shapes ---------------------------------------------------------------------------------

void Collider2D::DescribeCommon(ColliderShape2D& out, ColliderShape2D::Kind kind) const {
  out.kind = kind;
  out.isTrigger = isTrigger;
  out.offset = offset;
  out.density = density;
  out.friction = friction;
  out.bounciness = bounciness;
  out.surfaceSpeed = surfaceSpeed;
  // The caller may reuse one object for different shapes, so whatever the previous one left is
  // wiped. This is why a DescribeShape must call DescribeCommon before it fills in its own radius,
  // size or points.
  out.radius = 0;
  out.size = {};
  out.points.clear();
}

void CircleCollider2D::DescribeShape(ColliderShape2D& out) const {
  DescribeCommon(out, ColliderShape2D::Kind::Circle);
  out.radius = radius;
}

void BoxCollider2D::DescribeShape(ColliderShape2D& out) const {
  DescribeCommon(out, ColliderShape2D::Kind::Box);
  out.size = size;
}

void PolygonCollider2D::DescribeShape(ColliderShape2D& out) const {
  DescribeCommon(out, ColliderShape2D::Kind::Polygon);
  out.points.assign(points.begin(), points.end());
}

void EdgeCollider2D::DescribeShape(ColliderShape2D& out) const {
  DescribeCommon(out, ColliderShape2D::Kind::Edge);
  out.points.assign(points.begin(), points.end());
}

// --- Physics2D ------------------------------------------------------------------------------

Vec2 Physics2D::Gravity() {
  return physics_detail::Settings().gravity;
}

void Physics2D::SetGravity(Vec2 gravity) {
  auto& s = physics_detail::Settings();
  s.gravity = gravity;
  ++s.revision;
}

void Physics2D::SetLayerCollision(int layerA, int layerB, bool collide) {
  if (!ValidLayer(layerA) || !ValidLayer(layerB)) {
    LogWarn("layer collision {} / {}: no such layer", layerA, layerB);
    return;
  }
  auto& s = physics_detail::Settings();
  // Both rows are written to keep the matrix symmetric, so a test that reads one row gets the same
  // answer in either order. Starting from full rows, layers 3 and 5 with collide false clear bit 5
  // of row 3 (0xFFFFFFDF) and bit 3 of row 5 (0xFFFFFFF7).
  auto set = [&s, collide](int a, int b) {
    if (collide)
      s.layerMatrix[size_t(a)] |= 1u << b;
    else
      s.layerMatrix[size_t(a)] &= ~(1u << b);
  };
  set(layerA, layerB);
  set(layerB, layerA);
  ++s.revision;
}

void Physics2D::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  SetLayerCollision(layerA, layerB, !ignore);
}

bool Physics2D::GetIgnoreLayerCollision(int layerA, int layerB) {
  // An invalid layer reads as not ignored, and without a log line.
  if (!ValidLayer(layerA) || !ValidLayer(layerB)) return false;
  return ((physics_detail::Settings().layerMatrix[size_t(layerA)] >> layerB) & 1u) == 0;
}

void Physics2D::ResetLayerCollisions() {
  auto& s = physics_detail::Settings();
  // All bits set means that each layer collides with each other one and with itself.
  s.layerMatrix.fill(0xFFFFFFFFu);
  ++s.revision;
}

RaycastHit2D Physics2D::Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t layerMask,
                                bool hitTriggers) {
  PhysicsSystem* s = CurrentOrWarn();
  return s ? s->Raycast(origin, direction, distance, layerMask, hitTriggers) : RaycastHit2D{};
}

RaycastHit2D Physics2D::Raycast(Scene& scene, Vec2 origin, Vec2 direction, float distance,
                                uint32_t layerMask, bool hitTriggers) {
  PhysicsSystem* s = PhysicsSystem::Of(scene);
  return s ? s->Raycast(origin, direction, distance, layerMask, hitTriggers) : RaycastHit2D{};
}

std::vector<RaycastHit2D> Physics2D::RaycastAll(Vec2 origin, Vec2 direction, float distance,
                                                uint32_t layerMask, bool hitTriggers) {
  PhysicsSystem* s = CurrentOrWarn();
  if (!s) return {};
  return s->RaycastAll(origin, direction, distance, layerMask, hitTriggers);
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vec2 center, float radius,
                                                     uint32_t layerMask) {
  PhysicsSystem* s = CurrentOrWarn();
  return s ? s->OverlapCircleAll(center, radius, layerMask) : std::vector<Collider2D*>{};
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Scene& scene, Vec2 center, float radius,
                                                     uint32_t layerMask) {
  PhysicsSystem* s = PhysicsSystem::Of(scene);
  return s ? s->OverlapCircleAll(center, radius, layerMask) : std::vector<Collider2D*>{};
}

size_t Physics2D::OverlapCircleNonAlloc(Scene& scene, Vec2 center, float radius,
                                        std::vector<Collider2D*>& out, uint32_t layerMask) {
  // Cleared before the lookup, so a scene without physics yields 0 rather than the last call's
  // colliders. The vector keeps its capacity, which spares repeated queries an allocation.
  out.clear();
  if (PhysicsSystem* s = PhysicsSystem::Of(scene)) s->OverlapCircleAll(center, radius, layerMask, out);
  return out.size();
}

Collider2D* Physics2D::OverlapCircle(Vec2 center, float radius, uint32_t layerMask) {
  // Gathers all matches and takes the first in the system's order; no distance is compared here.
  std::vector<Collider2D*> all = OverlapCircleAll(center, radius, layerMask);
  return all.empty() ? nullptr : all.front();
}

Collider2D* Physics2D::OverlapPoint(Vec2 point, uint32_t layerMask) {
  PhysicsSystem* s = CurrentOrWarn();
  if (!s) return nullptr;
  std::vector<Collider2D*> all = s->OverlapPointAll(point, layerMask);
  return all.empty() ? nullptr : all.front();
}

Collider2D* Physics2D::OverlapPoint(Scene& scene, Vec2 point, uint32_t layerMask) {
  PhysicsSystem* s = PhysicsSystem::Of(scene);
  if (!s) return nullptr;
  std::vector<Collider2D*> all = s->OverlapPointAll(point, layerMask);
  return all.empty() ? nullptr : all.front();
}

}  // namespace tellomi
