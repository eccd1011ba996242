/*
 * Wraps a Box2D world behind ids, so callers hold no Box2D pointers. Records in Impl tie each id
 * to its Box2D object; with an unknown id a setter does nothing and a getter returns a neutral
 * value. Angles are degrees at this interface and radians inside. Changes clear a shared quiet
 * flag, and Step combines that flag with the state left by earlier steps to decide whether it can
 * repeat its last reports instead of building new ones.
 */
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/log.h"
#include "platform/physics/detail/world_impl.h"

namespace tellomi {

using namespace world_detail;

// Returns string literals, so the pointer stays valid for good. The switch has no default; a value
// outside the enum ends at the question mark.
const char* ContactKindName(ContactKind kind) {
  switch (kind) {
    case ContactKind::ContactBegin:
      return "ContactBegin";
    case ContactKind::ContactStay:
      return "ContactStay";
    case ContactKind::ContactEnd:
      return "ContactEnd";
    case ContactKind::TriggerEnter:
      return "TriggerEnter";
    case ContactKind::TriggerStay:
      return "TriggerStay";
    case ContactKind::TriggerExit:
      return "TriggerExit";
  }
  return "?";
}

// --- PhysicsWorld ----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Vec2 gravity) : impl_(std::make_unique<Impl>(gravity)) {}
PhysicsWorld::~PhysicsWorld() = default;
// A moved-from world has a null impl_, so it may only be destroyed or assigned to.
PhysicsWorld::PhysicsWorld(PhysicsWorld&&) noexcept = default;
PhysicsWorld& PhysicsWorld::operator=(PhysicsWorld&&) noexcept = default;

void PhysicsWorld::SetGravity(Vec2 gravity) {
  // A method that can change the outcome of a step has to clear this, or Step may take the next
  // step for a repeat. The setters clear it before the id lookup, so even a call with an unknown
  // id makes the next step build its reports anew.
  impl_->quiet = false;
  impl_->world.SetGravity(ToB2(gravity));
}
Vec2 PhysicsWorld::GetGravity() const {
  return FromB2(impl_->world.GetGravity());
}

BodyId PhysicsWorld::CreateBody(const BodyDesc& desc) {
  impl_->quiet = false;
  auto rec = std::make_unique<Impl::BodyRec>();
  // Bodies and joints draw their ids from this one counter.
  rec->id = impl_->nextId++;
  rec->freezeX = desc.freezeX;
  rec->freezeY = desc.freezeY;
  rec->massOverride = desc.mass;
  b2BodyDef def;
  def.type = ToB2(desc.type);
  def.position = ToB2(desc.position);
  def.angle = desc.angleDeg * kDeg2Rad;
  def.gravityScale = desc.gravityScale;
  // Negative damping would add speed instead of removing it, so -0.5 becomes 0.
  def.linearDamping = std::max(0.0f, desc.linearDamping);
  def.angularDamping = std::max(0.0f, desc.angularDamping);
  def.fixedRotation = desc.fixedRotation;
  def.bullet = desc.bullet;
  def.allowSleep = desc.allowSleep;
  def.enabled = desc.enabled;
  // Box2D objects lead back to our record through this pointer. The record sits on the heap, so
  // its address holds when the unique_ptr moves into the map below.
  def.userData.pointer = reinterpret_cast<uintptr_t>(rec.get());
  rec->body = impl_->world.CreateBody(&def);
  impl_->ApplyMass(*rec);
  // Taken now, because rec is empty once the map owns the record.
  BodyId id{rec->id};
  impl_->bodies.emplace(rec->id, std::move(rec));
  return id;
}

void PhysicsWorld::DestroyBody(BodyId id) {
  impl_->quiet = false;
  Impl::BodyRec* r = impl_->Find(id);
  if (r == nullptr) return;
  // Box2D destroys a body's joints along with it, so their records must go first, while the joint
  // list can still be walked.
  for (b2JointEdge* je = r->body->GetJointList(); je; je = je->next) {
    impl_->joints.erase(uint32_t(je->joint->GetUserData().pointer));
  }
  // The queue holds plain pointers to records; one left behind would dangle after the erase below.
  std::erase(impl_->queued, r);
  // Box2D still reaches our records through the fixtures while it tears the body down.
  impl_->world.DestroyBody(r->body);
  // Walks a list inside r, so it has to finish before the body record itself is erased.
  for (Impl::ColliderRec* c : r->colliders) impl_->colliders.erase(c->id);
  impl_->bodies.erase(id.value);
}

bool PhysicsWorld::IsValid(BodyId body) const {
  return impl_->Find(body) != nullptr;
}
size_t PhysicsWorld::BodyCount() const {
  return impl_->bodies.size();
}

void PhysicsWorld::SetTransform(BodyId id, Vec2 position, float angleDeg) {
  impl_->quiet = false;
  Impl::BodyRec* r = impl_->Find(id);
  if (r == nullptr) return;
  b2Body* b = r->body;
  b->SetTransform(ToB2(position), angleDeg * kDeg2Rad);
  // Box2D does not wake sleeping bodies when something is teleported. Without this, a crate asleep
  // on a platform would hang in the air after the platform moves away.
  if (b->GetType() == b2_staticBody || b->GetType() == b2_kinematicBody) {
    impl_->WakeNeighbours(b);
  }
  if (b->GetType() != b2_staticBody) b->SetAwake(true);
}

Vec2 PhysicsWorld::GetPosition(BodyId id) const {
  Impl::BodyRec* r = impl_->Find(id);
  return r ? FromB2(r->body->GetPosition()) : Vec2{};
}

float PhysicsWorld::GetAngle(BodyId id) const {
  Impl::BodyRec* r = impl_->Find(id);
  // Not wrapped to one turn: Box2D lets the angle grow, so a body that has turned twice from 0
  // reads 720.
  return r ? r->body->GetAngle() * kRad2Deg : 0.0f;
}

Vec2 PhysicsWorld::GetWorldCenter(BodyId id) const {
  Impl::BodyRec* r = impl_->Find(id);
  return r ? FromB2(r->body->GetWorldCenter()) : Vec2{};
}

Vec2 PhysicsWorld::GetVelocity(BodyId id) const {
  Impl::BodyRec* r = impl_->Find(id);
  return r ? FromB2(r->body->GetLinearVelocity()) : Vec2{};
}

void PhysicsWorld::SetVelocity(BodyId id, Vec2 velocity) {
  impl_->quiet = false;
  Impl::BodyRec* r = impl_->Find(id);
  if (r == nullptr) return;
  if (r->Frozen()) {
    if (r->freezeX) velocity.x = 0;
    if (r->freezeY) velocity.y = 0;
  }
  // Box2D wakes the body itself when the velocity is not zero, and ignores the call for a static
  // body.
  r->body->SetLinearVelocity(ToB2(velocity));
}

float PhysicsWorld::GetAngularVelocity(BodyId id) const {
  Impl::BodyRec* r = impl_->Find(id);
  return r ? r->body->GetAngularVelocity() * kRad2Deg : 0.0f;
}

void PhysicsWorld::SetAngularVelocity(BodyId id, float degPerSecond) {
  impl_->quiet = false;
  Impl::BodyRec* r = impl_->Find(id);
  if (r) r->body->SetAngularVelocity(degPerSecond * kDeg2Rad);
}

namespace {
// Removes the parts of a force or impulse that point along frozen axes. With frozen and fx set,
// {3, 4} becomes {0, 4}; with frozen false the vector passes unchanged, whatever fx and fy say.
b2Vec2 Unfrozen(bool frozen, bool fx, bool fy, Vec2 v) {
  if (frozen) {
    if (fx) v.x = 0;
    if (fy) v.y = 0;
  }
  return ToB2(v);
}
}  // namespace

void PhysicsWorld::AddForce(BodyId id, Vec2 force) {
  impl_->quiet = false;
  Impl::BodyRec* r = impl_->Find(id);
  // Box2D sums forces until the next step and applies them to dynamic bodies only. The final true
  // wakes a sleeping body, which would otherwise ignore the force.
  if (r) r->body->ApplyForceToCenter(Unfrozen(r->Frozen(), r->freezeX, r->freezeY, force), true);
}

void PhysicsWorld::AddForceAtPoint(BodyId id, Vec2 force, Vec2 worldPoint) {
  impl_->quiet = false;
  Impl::BodyRec* r = impl_->Find(id);
  if (r) {
    // Box2D derives the torque from the filtered force, so a push of {5, 0} on a body frozen in x
    // neither moves nor spins it.
    r->body->ApplyForce(Unfrozen(r->Frozen(), r->freezeX, r->freezeY, force), ToB2(worldPoint),
                        true);
  }
}

void PhysicsWorld::AddImpulse(BodyId id, Vec2 impulse) {
  impl_->quiet = false;
  Impl::BodyRec* r = impl_->Find(id);
  if (r) {
    // Unlike a force, an impulse changes the velocity at once, without waiting for a step.
    r->body->ApplyLinearImpulseToCenter(Unfrozen(r->Frozen(), r->freezeX, r->freezeY, impulse),
                                        true);
  }
}

void PhysicsWorld::AddImpulseAtPoint(BodyId id, Vec2 impulse, Vec2 worldPoint) {
  impl_->quiet = false;
  Impl::BodyRec* r = impl_->Find(id);
  if (r) {
    r->body->ApplyLinearImpulse(Unfrozen(r->Frozen(), r->freezeX, r->freezeY, impulse),
                                ToB2(worldPoint), true);
  }
}

void PhysicsWorld::AddTorque(BodyId id, float torque) {
  impl_->quiet = false;
  Impl::BodyRec* r = impl_->Find(id);
  if (r) r->body->ApplyTorque(torque, true);
}

void PhysicsWorld::SetGravityScale(BodyId id, float scale) {
  impl_->quiet = false;
  Impl::BodyRec* r = impl_->Find(id);
  if (r == nullptr) return;
  r->body->SetGravityScale(scale);
  // Box2D does not wake a body for a new gravity scale, so a sleeping one would stay where it is.
  r->body->SetAwake(true);
}

void PhysicsWorld::SetLinearDamping(BodyId id, float damping) {
  impl_->quiet = false;
  Impl::BodyRec* r = impl_->Find(id);
  if (r) r->body->SetLinearDamping(std::max(0.0f, damping));
}

void PhysicsWorld::SetAngularDamping(BodyId id, float damping) {
  impl_->quiet = false;
  Impl::BodyRec* r = impl_->Find(id);
  if (r) r->body->SetAngularDamping(std::max(0.0f, damping));
}

void PhysicsWorld::SetType(BodyId id, BodyType type) {
  impl_->quiet = false;
  Impl::BodyRec* r = impl_->Find(id);
  // Setting the current type again stops here, because SetType would drop the body's contacts for
  // nothing.
  if (r == nullptr || FromB2(r->body->GetType()) == type) return;
  b2Body* b = r->body;
  b->SetType(ToB2(type));
  // SetType recomputes the mass from the fixtures, which would lose a mass override and the freeze
  // handling.
  impl_->ApplyMass(*r);
  // Rebuild the contacts SetType dropped at the start of the next step, not a step later.
  b->SetTransform(b->GetPosition(), b->GetAngle());
  // Sleeping neighbours would not notice by themselves that the body no longer gives way.
  if (type != BodyType::Dynamic) impl_->WakeNeighbours(b);
}

BodyType PhysicsWorld::GetType(BodyId id) const {
  Impl::BodyRec* r = impl_->Find(id);
  return r ? FromB2(r->body->GetType()) : BodyType::Static;
}

void PhysicsWorld::SetEnabled(BodyId id, bool enabled) {
  impl_->quiet = false;
  Impl::BodyRec* r = impl_->Find(id);
  if (r == nullptr || r->body->IsEnabled() == enabled) return;
  // Must run while the contacts still exist: Box2D destroys them inside SetEnabled(false).
  if (!enabled) impl_->MarkInterrupted(*r);
  r->body->SetEnabled(enabled);
  if (enabled) r->body->SetAwake(true);
}

bool PhysicsWorld::IsEnabled(BodyId id) const {
  Impl::BodyRec* r = impl_->Find(id);
  return r != nullptr && r->body->IsEnabled();
}

void PhysicsWorld::SetFreeze(BodyId id, bool freezeX, bool freezeY) {
  impl_->quiet = false;
  Impl::BodyRec* r = impl_->Find(id);
  if (r == nullptr) return;
  r->freezeX = freezeX;
  r->freezeY = freezeY;
  // ApplyMass gets only the record, so the new flags have to be stored before this call.
  impl_->ApplyMass(*r);
  r->body->SetAwake(true);
}

void PhysicsWorld::SetFixedRotation(BodyId id, bool fixedRotation) {
  impl_->quiet = false;
  Impl::BodyRec* r = impl_->Find(id);
  if (r == nullptr) return;
  r->body->SetFixedRotation(fixedRotation);
  // SetFixedRotation makes Box2D recompute the mass from the fixtures, so ours is applied again
  // afterwards.
  impl_->ApplyMass(*r);
  r->body->SetAwake(true);
}

void PhysicsWorld::SetBullet(BodyId id, bool bullet) {
  impl_->quiet = false;
  Impl::BodyRec* r = impl_->Find(id);
  if (r) r->body->SetBullet(bullet);
}

void PhysicsWorld::SetMass(BodyId id, std::optional<float> mass) {
  impl_->quiet = false;
  Impl::BodyRec* r = impl_->Find(id);
  if (r == nullptr) return;
  // An empty optional removes the override.
  r->massOverride = mass;
  impl_->ApplyMass(*r);
  r->body->SetAwake(true);
}

float PhysicsWorld::GetMass(BodyId id) const {
  Impl::BodyRec* r = impl_->Find(id);
  // Comes from our record, not from Box2D's own mass value.
  return r ? r->mass : 0.0f;
}

bool PhysicsWorld::IsAwake(BodyId id) const {
  Impl::BodyRec* r = impl_->Find(id);
  return r != nullptr && r->body->IsAwake();
}

// Only stores a target; the body stays put until a step handles the queue. A second call before
// that step replaces the first target.
void PhysicsWorld::MovePosition(BodyId id, Vec2 target) {
  impl_->quiet = false;
  Impl::BodyRec* r = impl_->Find(id);
  if (r == nullptr) return;
  r->moving = true;
  r->moveTarget = target;
  impl_->Queue(*r);
}

void PhysicsWorld::MoveRotation(BodyId id, float angleDeg) {
  impl_->quiet = false;
  Impl::BodyRec* r = impl_->Find(id);
  if (r == nullptr) return;
  // Kept apart from the position target, so one body can have both pending for the same step.
  r->rotating = true;
  r->rotateTarget = angleDeg * kDeg2Rad;
  impl_->Queue(*r);
}

// --- colliders -------------------------------------------------------------------------------

ColliderId PhysicsWorld::AddCircle(BodyId body, Vec2 center, float radius,
                                   const ColliderDesc& desc) {
  impl_->quiet = false;
  Impl::BodyRec* r = impl_->Find(body);
  if (r == nullptr) return {};
  auto c = std::make_unique<Impl::ColliderRec>();
  c->shape = Impl::Shape::Circle;
  c->center = center;
  c->radius = std::fabs(radius);
  return impl_->AddCollider(r, std::move(c), desc);
}

ColliderId PhysicsWorld::AddBox(BodyId body, Vec2 center, Vec2 size, float angleDeg,
                                const ColliderDesc& desc) {
  impl_->quiet = false;
  Impl::BodyRec* r = impl_->Find(body);
  if (r == nullptr) return {};
  auto c = std::make_unique<Impl::ColliderRec>();
  c->shape = Impl::Shape::Box;
  c->center = center;
  // Negative sizes are mirrored, not rejected: {4, -2} gives half extents {2, 1}.
  c->halfSize = {std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f};
  c->angle = angleDeg * kDeg2Rad;
  return impl_->AddCollider(r, std::move(c), desc);
}

ColliderId PhysicsWorld::AddPolygon(BodyId body, std::span<const Vec2> points,
                                    const ColliderDesc& desc) {
  impl_->quiet = false;
  Impl::BodyRec* r = impl_->Find(body);
  if (r == nullptr) return {};
  auto c = std::make_unique<Impl::ColliderRec>();
  c->shape = Impl::Shape::Polygon;
  // The flag marks the outline as closed, so it also concerns the last point against the first.
  c->outline = WeldConsecutive(points, true, kWeldDistance);
  c->pieces = ConvexPieces(c->outline, kPieceLimits);
  // Only a warning: the record still goes on to AddCollider without any pieces.
  if (c->pieces.empty()) LogWarn("physics: polygon of {} points has no usable area", points.size());
  return impl_->AddCollider(r, std::move(c), desc);
}

ColliderId PhysicsWorld::AddEdge(BodyId body, std::span<const Vec2> points,
                                 const ColliderDesc& desc, bool loop) {
  impl_->quiet = false;
  Impl::BodyRec* r = impl_->Find(body);
  if (r == nullptr) return {};
  auto c = std::make_unique<Impl::ColliderRec>();
  c->shape = Impl::Shape::Edge;
  c->outline = WeldConsecutive(points, loop, kWeldDistance);
  c->loop = loop;
  if (c->outline.size() < 2) LogWarn("physics: edge of {} points has no segment", points.size());
  return impl_->AddCollider(r, std::move(c), desc);
}

// Moves the points of an open edge inside its existing fixtures, which spares a rebuild. It
// applies to an enabled, non-loop edge with both of its chains present and the same number of
// points as before; otherwise it returns false.
bool PhysicsWorld::SetEdgePoints(ColliderId id, std::span<const Vec2> points) {
  impl_->quiet = false;
  Impl::ColliderRec* c = impl_->Find(id);
  if (c == nullptr || c->shape != Impl::Shape::Edge || c->loop || !c->enabled ||
      c->fixtures.size() != 2)
    return false;
  std::vector<Vec2> welded = WeldConsecutive(points, false, kWeldDistance);
  // Counts are compared after welding. Five points of which two coincide weld to four, which does
  // not fit an edge that has five.
  if (welded.size() != c->outline.size() || welded.size() < 2) return false;
  c->outline = std::move(welded);
  const size_t n = c->outline.size();
  // Box2D chains collide from one side only, so an open edge has two, with opposite point order.
  // Both must be updated, or the two faces would drift apart.
  for (size_t side = 0; side < 2; ++side) {
    auto* chain = static_cast<b2ChainShape*>(c->fixtures[side]->GetShape());
    if (chain->m_count != int32(n)) return false;  // not made by AddEdge; leave it
    // With three points, side 0 takes 0, 1, 2 and side 1 takes 2, 1, 0.
    for (size_t i = 0; i < n; ++i)
      chain->m_vertices[i] = ToB2(c->outline[side == 0 ? i : n - 1 - i]);
    const b2Vec2* v = chain->m_vertices;
    // The ghost vertices extend the end segments in a straight line, so Box2D sees no corner at
    // the open ends. For v[0] = (0, 0) and v[1] = (1, 0) the previous vertex is (-1, 0).
    chain->m_prevVertex = v[0] + (v[0] - v[1]);
    chain->m_nextVertex = v[n - 1] + (v[n - 1] - v[n - 2]);
  }
  // Re-fits the broad-phase boxes of the body's fixtures without moving it.
  b2Body* b = c->body->body;
  b->SetTransform(b->GetPosition(), b->GetAngle());
  return true;
}

void PhysicsWorld::DestroyCollider(ColliderId id) {
  impl_->quiet = false;
  Impl::ColliderRec* c = impl_->Find(id);
  if (c == nullptr) return;
  // Fetched before the removal, since c must not be used after it.
  Impl::BodyRec* r = c->body;
  impl_->RemoveCollider(*c);
  // Box2D recomputes the mass when a fixture goes, which would undo an override.
  impl_->ApplyMass(*r);
}

bool PhysicsWorld::IsValid(ColliderId collider) const {
  return impl_->Find(collider) != nullptr;
}
size_t PhysicsWorld::ColliderCount() const {
  return impl_->colliders.size();
}

void PhysicsWorld::SetColliderEnabled(ColliderId id, bool enabled) {
  impl_->quiet = false;
  Impl::ColliderRec* c = impl_->Find(id);
  if (c == nullptr || c->enabled == enabled) return;
  // The fixtures stay: the filter and the queries pass a disabled collider by, and a density of
  // 0 takes it out of the mass. Re-creating them each time a pooled object comes back costs
  // allocations and a new place in Box2D's lists.
  c->enabled = enabled;
  // Stores the id, not the pointer, so the entry stays harmless if the collider is destroyed
  // before the next step. An entry here also keeps that step from counting as at rest.
  if (!enabled) impl_->interrupted.push_back(c->id);
  // SetDensity alone leaves the body's mass unchanged; the ApplyMass call at the end brings it up
  // to date.
  for (b2Fixture* f : c->fixtures) f->SetDensity(enabled ? c->desc.density : 0.0f);
  impl_->Refilter(*c);
  if (enabled) {
    c->body->body->SetAwake(true);
    // New fixtures would have Box2D pair them at the start of the next step; touched ones
    // wait for the end of it unless asked.
    impl_->findContacts = true;
  }
  impl_->ApplyMass(*c->body);
}

bool PhysicsWorld::IsColliderEnabled(ColliderId id) const {
  Impl::ColliderRec* c = impl_->Find(id);
  return c != nullptr && c->enabled;
}

void PhysicsWorld::SetColliderLayer(ColliderId id, int layer) {
  impl_->quiet = false;
  Impl::ColliderRec* c = impl_->Find(id);
  // Layers serve as array indices and shift counts in the layer matrix, so a value out of range
  // must not be stored.
  if (c == nullptr || layer < 0 || layer >= kPhysicsLayerCount) return;
  c->desc.layer = layer;
  impl_->Refilter(*c);
}

void PhysicsWorld::SetColliderMask(ColliderId id, uint32_t mask) {
  impl_->quiet = false;
  Impl::ColliderRec* c = impl_->Find(id);
  if (c == nullptr) return;
  c->desc.collisionMask = mask;
  impl_->Refilter(*c);
}

BodyId PhysicsWorld::GetColliderBody(ColliderId id) const {
  Impl::ColliderRec* c = impl_->Find(id);
  return c ? BodyId{c->body->id} : BodyId{};
}

uint64_t PhysicsWorld::GetColliderTag(ColliderId id) const {
  Impl::ColliderRec* c = impl_->Find(id);
  // An unknown collider and one whose tag is 0 give the same answer.
  return c ? c->desc.userTag : 0;
}

ColliderOutline PhysicsWorld::GetColliderOutline(ColliderId id) const {
  ColliderOutline out;
  Impl::ColliderRec* c = impl_->Find(id);
  if (c == nullptr) return out;
  // Shapes are stored in body space, so the outline is computed anew from the current pose on each
  // call and goes stale once the body moves.
  const b2Transform& xf = c->body->body->GetTransform();
  auto world = [&xf](Vec2 local) { return FromB2(b2Mul(xf, ToB2(local))); };
  switch (c->shape) {
    case Impl::Shape::Circle:
      for (int i = 0; i < kCircleOutlineSegments; ++i) {
        // Starts at angle 0, on the local +x side, and does not repeat the first point at the end.
        const float a = 2 * kPi * float(i) / kCircleOutlineSegments;
        out.points.push_back(world(c->center + Vec2{std::cos(a), std::sin(a)} * c->radius));
      }
      break;
    case Impl::Shape::Box: {
      const Vec2 h = c->halfSize;
      for (Vec2 corner : {Vec2{-h.x, -h.y}, Vec2{h.x, -h.y}, Vec2{h.x, h.y}, Vec2{-h.x, h.y}}) {
        // The corner turns about the box's own centre before the offset is added. The angle is
        // stored in radians while Rotate takes degrees.
        out.points.push_back(world(c->center + Vec2::Rotate(corner, c->angle * kRad2Deg)));
      }
      break;
    }
    case Impl::Shape::Polygon:
      for (Vec2 p : c->outline) out.points.push_back(world(p));
      break;
    case Impl::Shape::Edge:
      for (Vec2 p : c->outline) out.points.push_back(world(p));
      out.closed = c->loop;
      break;
  }
  return out;
}

void PhysicsWorld::SetLayerCollision(int layerA, int layerB, bool collide) {
  impl_->quiet = false;
  if (layerA < 0 || layerA >= kPhysicsLayerCount || layerB < 0 || layerB >= kPhysicsLayerCount) {
    return;
  }
  // The matrix has to stay symmetric because GetLayerCollision reads one row only. For layers 2
  // and 5 this touches bit 5 of row 2 and, in the second call, bit 2 of row 5.
  auto set = [this, collide](int a, int b) {
    if (collide) {
      impl_->layerMatrix[size_t(a)] |= 1u << b;
    } else {
      impl_->layerMatrix[size_t(a)] &= ~(1u << b);
    }
  };
  set(layerA, layerB);
  set(layerB, layerA);
  // Colliders on either layer may have contacts decided under the old rule, so their filters are
  // refreshed.
  for (auto& [cid, c] : impl_->colliders) {
    if (c->desc.layer == layerA || c->desc.layer == layerB) impl_->Refilter(*c);
  }
}

bool PhysicsWorld::GetLayerCollision(int layerA, int layerB) const {
  if (layerA < 0 || layerA >= kPhysicsLayerCount || layerB < 0 || layerB >= kPhysicsLayerCount) {
    return false;
  }
  return (impl_->layerMatrix[size_t(layerA)] >> layerB) & 1u;
}

void PhysicsWorld::Step(float dt) {
  // Written as a negation so that NaN lands here too. Queued moves, interrupted colliders and the
  // quiet flag stay as they are for the next real step.
  if (!(dt > 0)) {
    impl_->reports.clear();
    // The list is empty now, which matches the standing contacts only if nothing is touching.
    impl_->reportsAreStays = impl_->touching.empty();
    impl_->repeated = false;
    impl_->stillStep = true;
    return;
  }
  // Sampled before BeforeStep, while the queue and the interrupted list still show what was asked
  // for since the last step.
  const bool atRest =
      impl_->settled && impl_->quiet && impl_->queued.empty() && impl_->interrupted.empty();
  impl_->BeforeStep(dt);
  if (impl_->findContacts) {
    // What b2World::Step does first when fixtures were added; Box2D only shows the manager const.
    const_cast<b2ContactManager&>(impl_->world.GetContactManager()).FindNewContacts();
    impl_->findContacts = false;
  }
  impl_->stepping = true;
  // 8 velocity and 3 position iterations. Other counts would change how stacks and joints behave.
  impl_->world.Step(dt, 8, 3);
  impl_->stepping = false;
  impl_->AfterStep();
  // atRest covers the time before the step, the other two what the step itself did: no body awake
  // and no contact begun. Only all three together mean the old reports still hold.
  impl_->stillStep = atRest && !impl_->anyAwake && impl_->began.empty();
  if (impl_->stillStep) {
    impl_->RepeatReports();
  } else {
    impl_->BuildReports();
  }
  // Set last, so from here on only an edit made before the next step clears it.
  impl_->quiet = true;
}

bool PhysicsWorld::ReportsRepeat() const {
  return impl_->repeated;
}

bool PhysicsWorld::MovedNothing() const {
  // Not the same as ReportsRepeat: after a step with dt 0 nothing has moved, yet the reports were
  // emptied, so this is true and the other false.
  return impl_->stillStep;
}

const std::vector<ContactEvent>& PhysicsWorld::Reports() const {
  // Refers to the world's own list, which the next Step changes; copy what has to last longer.
  return impl_->reports;
}

// --- queries ---------------------------------------------------------------------------------

std::optional<RayHit> PhysicsWorld::RayCast(Vec2 origin, Vec2 direction, float distance,
                                            uint32_t mask, bool includeTriggers) const {
  std::vector<RayHit> hits = impl_->Cast(origin, direction, distance, mask, includeTriggers, false);
  if (hits.empty()) return std::nullopt;
  // Relies on Cast putting the nearest hit first.
  return hits.front();
}

std::vector<RayHit> PhysicsWorld::RayCastAll(Vec2 origin, Vec2 direction, float distance,
                                             uint32_t mask, bool includeTriggers) const {
  return impl_->Cast(origin, direction, distance, mask, includeTriggers, true);
}

std::vector<ColliderHit> PhysicsWorld::OverlapCircle(Vec2 center, float radius, uint32_t mask,
                                                     bool includeTriggers) const {
  std::vector<ColliderHit> out;
  OverlapCircle(center, radius, mask, includeTriggers, out);
  return out;
}

void PhysicsWorld::OverlapCircle(Vec2 center, float radius, uint32_t mask, bool includeTriggers,
                                 std::vector<ColliderHit>& out) const {
  // queryFound is scratch space reused between calls, even though the method is const.
  impl_->OverlappingCircle(ToB2(center), std::fabs(radius), mask, includeTriggers,
                           impl_->queryFound);
  impl_->Hits(impl_->queryFound, out);
}

std::vector<ColliderHit> PhysicsWorld::OverlapPoint(Vec2 point, uint32_t mask,
                                                    bool includeTriggers) const {
  return impl_->Hits(impl_->Containing(ToB2(point), mask, includeTriggers));
}

// Pushes each dynamic body in the circle once, away from the centre, with the same strength at any
// distance. Triggers do not count as part of a body here.
void PhysicsWorld::ApplyRadialForce(Vec2 center, float radius, float force, uint32_t mask) {
  impl_->quiet = false;
  std::vector<Impl::BodyRec*> pushed;
  std::vector<const b2Fixture*> found;
  impl_->OverlappingCircle(ToB2(center), std::fabs(radius), mask, false, found);
  for (const b2Fixture* f : found) {
    Impl::BodyRec* r = Impl::Rec(f->GetBody());
    // A body shows up once per fixture found, so without the search a body with three fixtures in
    // range would get three times the force.
    if (r->body->GetType() != b2_dynamicBody ||
        std::find(pushed.begin(), pushed.end(), r) != pushed.end()) {
      continue;
    }
    pushed.push_back(r);
    const Vec2 away = (FromB2(r->body->GetWorldCenter()) - center).Normalized();
    // A body centred exactly on the point has no direction to go and gets no push.
    if (away == Vec2{}) continue;
    // Uses AddForce so that frozen axes are respected. With force 10 and the body's centre at {3,
    // 4} from the middle, the push is {6, 8}.
    AddForce(BodyId{r->id}, away * force);
  }
}

// --- joints ----------------------------------------------------------------------------------

JointId PhysicsWorld::CreateHinge(const HingeDesc& desc) {
  impl_->quiet = false;
  Impl::BodyRec* a = impl_->Find(desc.bodyA);
  Impl::BodyRec* b = desc.bodyB ? impl_->Find(desc.bodyB) : nullptr;
  // A given but unknown bodyB fails instead of falling back to the ground. Box2D does not allow a
  // joint between a body and itself.
  if (a == nullptr || (desc.bodyB && b == nullptr) || a == b) return {};
  b2Body* other = b ? b->body : impl_->Ground();
  b2RevoluteJointDef def;
  // Box2D measures body B against body A, so our hinged body goes second.
  def.Initialize(other, a->body, ToB2(desc.anchor));
  def.collideConnected = desc.collideConnected;
  def.enableMotor = desc.useMotor;
  def.motorSpeed = desc.motorSpeedDeg * kDeg2Rad;
  def.maxMotorTorque = std::max(0.0f, desc.maxMotorTorque);
  def.enableLimit = desc.useLimits;
  // Limits may come in either order: 45 and -45 become -45 to 45.
  def.lowerAngle = std::min(desc.lowerAngleDeg, desc.upperAngleDeg) * kDeg2Rad;
  def.upperAngle = std::max(desc.lowerAngleDeg, desc.upperAngleDeg) * kDeg2Rad;
  const uint32_t id = impl_->nextId++;
  // DestroyBody reads this id back to erase the records of joints that vanish with a body.
  def.userData.pointer = id;
  auto* joint = static_cast<b2RevoluteJoint*>(impl_->world.CreateJoint(&def));
  impl_->joints.emplace(id, Impl::JointRec{id, joint});
  return JointId{id};
}

void PhysicsWorld::DestroyJoint(JointId id) {
  impl_->quiet = false;
  b2RevoluteJoint* j = impl_->Find(id);
  if (j == nullptr) return;
  impl_->world.DestroyJoint(j);
  impl_->joints.erase(id.value);
}

bool PhysicsWorld::IsValid(JointId joint) const {
  return impl_->Find(joint) != nullptr;
}

void PhysicsWorld::SetHingeMotor(JointId id, bool enabled, float speedDeg, float maxTorque) {
  impl_->quiet = false;
  b2RevoluteJoint* j = impl_->Find(id);
  if (j == nullptr) return;
  j->EnableMotor(enabled);
  j->SetMotorSpeed(speedDeg * kDeg2Rad);
  j->SetMaxMotorTorque(std::max(0.0f, maxTorque));
  // A motor cannot turn bodies that are asleep, so both ends are woken.
  j->GetBodyA()->SetAwake(true);
  j->GetBodyB()->SetAwake(true);
}

void PhysicsWorld::SetHingeLimits(JointId id, bool enabled, float lowerDeg, float upperDeg) {
  impl_->quiet = false;
  b2RevoluteJoint* j = impl_->Find(id);
  if (j == nullptr) return;
  j->EnableLimit(enabled);
  j->SetLimits(std::min(lowerDeg, upperDeg) * kDeg2Rad, std::max(lowerDeg, upperDeg) * kDeg2Rad);
  // Body B in Box2D's terms is the hinged one, the bodyA of the HingeDesc.
  j->GetBodyB()->SetAwake(true);
}

float PhysicsWorld::GetHingeAngle(JointId id) const {
  b2RevoluteJoint* j = impl_->Find(id);
  // Measured from the pose at creation: a body hinged to the ground at 30 degrees and now at 75
  // reads 45.
  return j ? j->GetJointAngle() * kRad2Deg : 0.0f;
}

float PhysicsWorld::GetHingeSpeed(JointId id) const {
  b2RevoluteJoint* j = impl_->Find(id);
  return j ? j->GetJointSpeed() * kRad2Deg : 0.0f;
}

}  // namespace tellomi
