/*
 * Turns calls on the physics components into work on the world behind PhysicsSystem::Impl.
 * OnEnable finds the scene's system, hooks it up and registers the component; for bodies,
 * colliders and joints that fills entry_, the link the other methods go through. While a body has
 * no entry, its pose comes from the transform, its velocities read as zero and forces are dropped.
 * With an entry, the pose accessors first sync a directly edited transform into the body, so both
 * sides agree before a read or write.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/physics/detail/system_impl.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"

namespace tellomi {

// --- components ------------------------------------------------------------------------------

void Rigidbody2D::OnEnable() {
  if (!system_) system_ = PhysicsSystem::Of(GetScene());
  if (!system_) return;
  system_->impl_->Hook(GetScene());
  // After a disable the entry is still there, so this switches the same world body back on instead
  // of creating a second one.
  system_->impl_->RegisterBody(*this);
}

void Rigidbody2D::OnDisable() {
  if (system_) system_->impl_->DisableBody(*this);
}

// Gives a system only while entry_ is set, so callers that get one may dereference entry_ without
// a check of their own.
PhysicsSystem* Rigidbody2D::System() const {
  return entry_ ? system_ : nullptr;
}

Vec2 Rigidbody2D::position() const {
  PhysicsSystem* s = System();
  if (!s) return GetTransform().Position2D();
  s->impl_->SyncBodyPose(*entry_);
  return s->impl_->world.GetPosition(entry_->id);
}

float Rigidbody2D::rotation() const {
  PhysicsSystem* s = System();
  if (!s) return GetTransform().RotationZ();
  s->impl_->SyncBodyPose(*entry_);
  return s->impl_->world.GetAngle(entry_->id);
}

void Rigidbody2D::SetPosition(Vec2 p) {
  PhysicsSystem* s = System();
  if (!s) {
    GetTransform().SetPosition2D(p);
    return;
  }
  // The angle is read back from the body, so a rotation just set on the transform has to reach it
  // first; otherwise WriteTransform would put the old angle back.
  s->impl_->SyncBodyPose(*entry_);
  const float angle = s->impl_->world.GetAngle(entry_->id);
  s->impl_->world.SetTransform(entry_->id, p, angle);
  s->impl_->WriteTransform(*entry_, p, angle);
}

void Rigidbody2D::SetRotation(float degrees) {
  PhysicsSystem* s = System();
  if (!s) {
    GetTransform().SetRotationZ(degrees);
    return;
  }
  s->impl_->SyncBodyPose(*entry_);
  const Vec2 p = s->impl_->world.GetPosition(entry_->id);
  s->impl_->world.SetTransform(entry_->id, p, degrees);
  s->impl_->WriteTransform(*entry_, p, degrees);
}

Vec2 Rigidbody2D::worldCenterOfMass() const {
  PhysicsSystem* s = System();
  if (!s) return GetTransform().Position2D();
  s->impl_->SyncBodyPose(*entry_);
  return s->impl_->world.GetWorldCenter(entry_->id);
}

Vec2 Rigidbody2D::velocity() const {
  PhysicsSystem* s = System();
  return s ? s->impl_->world.GetVelocity(entry_->id) : Vec2{};
}

void Rigidbody2D::SetVelocity(Vec2 v) {
  if (PhysicsSystem* s = System()) s->impl_->world.SetVelocity(entry_->id, v);
}

float Rigidbody2D::angularVelocity() const {
  PhysicsSystem* s = System();
  return s ? s->impl_->world.GetAngularVelocity(entry_->id) : 0.0f;
}

void Rigidbody2D::SetAngularVelocity(float degPerSecond) {
  if (PhysicsSystem* s = System()) s->impl_->world.SetAngularVelocity(entry_->id, degPerSecond);
}

void Rigidbody2D::AddForce(Vec2 force, ForceMode2D mode) {
  PhysicsSystem* s = System();
  if (!s) return;
  if (mode == ForceMode2D::Impulse)
    s->impl_->world.AddImpulse(entry_->id, force);
  else
    s->impl_->world.AddForce(entry_->id, force);
}

void Rigidbody2D::AddForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode2D mode) {
  PhysicsSystem* s = System();
  if (!s) return;
  if (mode == ForceMode2D::Impulse)
    s->impl_->world.AddImpulseAtPoint(entry_->id, force, worldPoint);
  else
    s->impl_->world.AddForceAtPoint(entry_->id, force, worldPoint);
}

void Rigidbody2D::AddTorque(float torque) {
  if (PhysicsSystem* s = System()) s->impl_->world.AddTorque(entry_->id, torque);
}

void Rigidbody2D::MovePosition(Vec2 target) {
  if (PhysicsSystem* s = System()) s->impl_->world.MovePosition(entry_->id, target);
}

void Rigidbody2D::MoveRotation(float degrees) {
  if (PhysicsSystem* s = System()) s->impl_->world.MoveRotation(entry_->id, degrees);
}

// Without an entry the type is just stored, and EnsureBody reads it later. With one, the sync also
// pushes other pending field edits, not the type alone.
void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
  bodyType = type;
  if (PhysicsSystem* s = System()) s->impl_->SyncBodyFields(*entry_);
}

bool Rigidbody2D::IsAwake() const {
  PhysicsSystem* s = System();
  return s && s->impl_->world.IsAwake(entry_->id);
}

void Collider2D::OnEnable() {
  if (!system_) system_ = PhysicsSystem::Of(GetScene());
  if (!system_) return;
  system_->impl_->Hook(GetScene());
  system_->impl_->EnableCollider(*this);
}

void Collider2D::OnDisable() {
  if (system_) system_->impl_->DisableCollider(*this);
}

PhysicsSystem* Collider2D::System() const {
  return entry_ ? system_ : nullptr;
}

// With an entry this is the body the collider was last built on, so a reparent shows up after the
// next sync; without one the hierarchy is searched.
Rigidbody2D* Collider2D::attachedRigidbody() const {
  if (entry_) return entry_->body ? entry_->body->rb : nullptr;
  return Object().GetComponentInParent<Rigidbody2D>();
}

bool Collider2D::OverlapPoint(Vec2 world) const {
  PhysicsSystem* s = System();
  if (!s) return false;
  s->impl_->SyncAll();
  if (!entry_) return false;
  // The query covers all layers, so a collider on "Ignore Raycast" is found too. Hits are matched
  // by tag because a rebuild changes the id but keeps the tag.
  for (const ColliderHit& h : s->impl_->world.OverlapPoint(world, kEveryLayer, true))
    if (h.tag == entry_->tag) return true;
  return false;
}

// Touches are looked up with the smaller tag first, so the answer is the same from either side:
// tags 7 and 3 become (3, 7). Colliders of different systems never match.
bool Collider2D::IsTouching(const Collider2D* other) const {
  PhysicsSystem* s = System();
  if (!s || !other || !other->entry_ || other->system_ != s) return false;
  const uint64_t a = entry_->tag, b = other->entry_->tag;
  return s->impl_->FindTouch(std::min(a, b), std::max(a, b)) != nullptr;
}

ColliderOutline2D Collider2D::Outline() const {
  ColliderOutline2D out;
  PhysicsSystem* s = System();
  if (!s) return out;
  s->impl_->SyncAll();
  if (!entry_) return out;
  ColliderOutline o = s->impl_->world.GetColliderOutline(entry_->id);
  out.points = std::move(o.points);
  out.closed = o.closed;
  return out;
}

Bounds2D Collider2D::bounds() const {
  // Circles are worked out from the component, so this needs no world entry. Radius 0.5 under
  // scale (2, -3) gives 1.5.
  if (const auto* circle = dynamic_cast<const CircleCollider2D*>(this)) {
    const Vec2 c = GetTransform().TransformPoint(offset);
    const Vec3 ls = GetTransform().LossyScale();
    const float r = circle->radius * std::max(std::fabs(ls.x), std::fabs(ls.y));
    return {c - Vec2{r, r}, c + Vec2{r, r}};
  }
  ColliderOutline2D o = Outline();
  // No outline, as before the collider is registered: a box of zero size at the object's position.
  if (o.points.empty()) {
    const Vec2 p = GetTransform().Position2D();
    return {p, p};
  }
  Bounds2D b{o.points.front(), o.points.front()};
  for (Vec2 p : o.points) {
    b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
    b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
  }
  return b;
}

void HingeJoint2D::OnEnable() {
  if (!system_) system_ = PhysicsSystem::Of(GetScene());
  if (!system_) return;
  system_->impl_->Hook(GetScene());
  system_->impl_->EnableJoint(*this);
}

// Unlike bodies and colliders, the world joint is destroyed here, so enabling again makes a new
// hinge whose angle starts from 0.
void HingeJoint2D::OnDisable() {
  if (system_) system_->impl_->DisableJoint(*this);
}

float HingeJoint2D::jointAngle() const {
  return entry_ && entry_->id ? system_->impl_->world.GetHingeAngle(entry_->id) : 0.0f;
}

float HingeJoint2D::jointSpeed() const {
  return entry_ && entry_->id ? system_->impl_->world.GetHingeSpeed(entry_->id) : 0.0f;
}

bool HingeJoint2D::IsConnected() const {
  return entry_ && entry_->id && system_->impl_->world.IsValid(entry_->id);
}

void PointEffector2D::OnEnable() {
  if (!system_) system_ = PhysicsSystem::Of(GetScene());
  if (!system_) return;
  system_->impl_->Hook(GetScene());
  system_->impl_->EnableEffector(*this);
}

void PointEffector2D::OnDisable() {
  // The list entry is the effector's whole registration; erasing one that isn't listed does
  // nothing.
  if (system_) std::erase(system_->impl_->effectors, this);
}

}  // namespace tellomi
