/*
 * Mirrors the physics components in body, collider and joint entries and sends the world what
 * differs from the mirror. SyncAll carries components to the world: settings first, then bodies,
 * then the colliders placed relative to them, then the joints that link them. WriteBack carries
 * body poses the other way, into the transforms. Both directions record the transform's version,
 * which is how a user's edit is told from the system's own write. Disabling a body or collider
 * keeps its entry and world object for a cheap return, while the Remove methods destroy them.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/input/input.h"
#include "platform/physics/detail/system_impl.h"
#include "platform/physics/physics_settings.h"
#include "platform/scene/game_object.h"

namespace tellomi {

using namespace physics_detail;  // the system's own bookkeeping types

namespace {

BodyType ToBodyType(RigidbodyType2D t) {
  switch (t) {
    case RigidbodyType2D::Dynamic:
      return BodyType::Dynamic;
    case RigidbodyType2D::Kinematic:
      return BodyType::Kinematic;
    case RigidbodyType2D::Static:
      return BodyType::Static;
  }
  // Reached by a number outside the enum, which a scene file could hold; such a body is Dynamic.
  return BodyType::Dynamic;
}

// Zero, negative and NaN masses give nullopt, which leaves the mass to the colliders' densities.
std::optional<float> MassOf(float mass) {
  return mass > 0 ? std::optional<float>(mass) : std::nullopt;
}

// A root object has depth 0, its grandchild 2. WriteBack sorts by this.
int Depth(const GameObject& o) {
  int d = 0;
  for (const GameObject* p = o.Parent(); p; p = p->Parent()) ++d;
  return d;
}

// The matrix taking the collider's space into the frame of a body at (pos, angle).
Affine2D Relative(Vec2 pos, float angleDeg, const Affine2D& m) {
  // Undoes the body's position, then its rotation; scale and skew stay in the result for AddShape
  // to bake into the shape. With the body at (1, 0) turned 90 degrees, a collider at (1, 2) lands
  // at (2, 0) in the body's frame.
  const float r = -angleDeg * kDeg2Rad;
  const float c = std::cos(r), s = std::sin(r);
  Affine2D rel;
  rel.a = c * m.a - s * m.b;
  rel.b = s * m.a + c * m.b;
  rel.c = c * m.c - s * m.d;
  rel.d = s * m.c + c * m.d;
  const float dx = m.tx - pos.x, dy = m.ty - pos.y;
  rel.tx = c * dx - s * dy;
  rel.ty = s * dx + c * dy;
  return rel;
}

// Float noise from recomputing a child's frame must not rebuild its collider every step.
bool Near(const Affine2D& x, const Affine2D& y) {
  // The tolerance grows with the value: 1e-5 around 0, 1e-3 at 99, so objects far from the origin
  // don't count as moved through rounding.
  auto close = [](float a, float b) { return std::fabs(a - b) <= 1e-5f * (1.0f + std::fabs(a)); };
  return close(x.a, y.a) && close(x.b, y.b) && close(x.c, y.c) && close(x.d, y.d) &&
         close(x.tx, y.tx) && close(x.ty, y.ty);
}

// The colliders on `o` and the active objects below it, as GetComponentsInChildren finds them,
// without building a list: pooled bodies come back every few frames.
template <class F>
void ForEachColliderBelow(const GameObject& o, F&& f) {
  // An inactive object ends the walk for its whole subtree. Disabled colliders on active objects
  // are still passed on, so f must cope with a null entry_.
  if (!o.ActiveInHierarchy()) return;
  for (const auto& c : o.Components())
    if (!c->IsDestroyed())
      if (auto* col = dynamic_cast<Collider2D*>(c.get())) f(*col);
  for (GameObject* child : o.Children())
    if (!child->IsDestroyed()) ForEachColliderBelow(*child, f);
}

}  // namespace

// --- scene hookup ----------------------------------------------------------------------------

void PhysicsSystem::Impl::Hook(Scene& s) {
  if (!scene) scene = &s;
  // Runs whenever a component is enabled. The flag stays false until an InputSystem is found, so a
  // later enable tries again.
  if (!pickerSet) {
    if (InputSystem* input = InputSystem::Of(s)) {
      input->SetWorldPicker([this](Vec2 w) -> GameObject* {
        Collider2D* c = owner->PickCollider(w);
        return c ? &c->Object() : nullptr;
      });
      pickerSet = true;
    }
  }
}

// Components enabled before the system existed never announced themselves.
void PhysicsSystem::Impl::Adopt(Scene& s) {
  adopted = true;
  for (GameObject* o : s.RootObjects()) {
    if (o->IsDestroyed()) continue;
    // Bodies come first so that colliders are built straight onto them. A joint may name a body
    // under a later root; SyncJoint creates that body itself, and the entry_ test then skips it
    // here.
    for (Rigidbody2D* rb : o->GetComponentsInChildren<Rigidbody2D>())
      if (rb->IsActiveAndEnabled() && !rb->entry_) RegisterBody(*rb);
    for (Collider2D* c : o->GetComponentsInChildren<Collider2D>())
      if (c->IsActiveAndEnabled() && !c->entry_) EnableCollider(*c);
    for (HingeJoint2D* h : o->GetComponentsInChildren<HingeJoint2D>())
      if (h->IsActiveAndEnabled()) EnableJoint(*h);
    for (PointEffector2D* e : o->GetComponentsInChildren<PointEffector2D>())
      if (e->IsActiveAndEnabled()) EnableEffector(*e);
  }
}

void PhysicsSystem::Impl::ApplySettings() {
  const auto& s = physics_detail::Settings();
  // The settings are shared between worlds, so each system remembers the revision it last applied
  // and leaves early while nothing has changed.
  if (s.revision == settingsRevision) return;
  settingsRevision = s.revision;
  world.SetGravity(s.gravity);
  for (int a = 0; a < kPhysicsLayerCount; ++a) {
    // Pairs are symmetric, so b starts at a: (3, 5) also covers (5, 3), and only bits on or above
    // the diagonal are read.
    for (int b = a; b < kPhysicsLayerCount; ++b) {
      const bool want = (s.layerMatrix[size_t(a)] >> b) & 1u;
      if (world.GetLayerCollision(a, b) != want) world.SetLayerCollision(a, b, want);
    }
  }
}

// --- bodies ----------------------------------------------------------------------------------

bool PhysicsSystem::Impl::WantEnabled(const Rigidbody2D& rb) {
  // With simulated off, the component stays enabled and keeps its entry while its world body is
  // switched off.
  return rb.simulated && rb.Enabled() && !rb.IsDestroyed() && rb.Object().ActiveInHierarchy();
}

// Colliders and joints call this too, so a body can be created while its Rigidbody2D is off. It
// then starts disabled, and its colliders hang on it instead of becoming static.
BodyEntry* PhysicsSystem::Impl::EnsureBody(Rigidbody2D& rb) {
  if (rb.entry_) return rb.entry_;
  auto b = std::make_unique<BodyEntry>();
  b->rb = &rb;
  Transform& t = rb.GetTransform();
  BodyDesc d;
  d.type = ToBodyType(rb.bodyType);
  d.position = t.Position2D();
  d.angleDeg = t.RotationZ();
  d.gravityScale = rb.gravityScale;
  d.linearDamping = rb.linearDrag;
  d.angularDamping = rb.angularDrag;
  d.fixedRotation = rb.freezeRotation;
  d.freezeX = rb.freezePositionX;
  d.freezeY = rb.freezePositionY;
  d.bullet = rb.isBullet;
  d.allowSleep = rb.sleepMode != RigidbodySleepMode2D::NeverSleep;
  d.enabled = WantEnabled(rb);
  d.mass = MassOf(rb.mass);
  b->id = world.CreateBody(d);
  // The mirror starts equal to the description just sent; a field left out here would be resent,
  // or its change missed, by SyncBodyFields.
  b->type = rb.bodyType;
  b->gravityScale = rb.gravityScale;
  b->mass = rb.mass;
  b->linearDrag = rb.linearDrag;
  b->angularDrag = rb.angularDrag;
  b->freezeRotation = rb.freezeRotation;
  b->freezeX = rb.freezePositionX;
  b->freezeY = rb.freezePositionY;
  b->bullet = rb.isBullet;
  b->enabled = d.enabled;
  b->syncedVersion = t.Version();
  b->writtenPos = d.position;
  b->writtenAngle = d.angleDeg;
  b->depth = Depth(rb.Object());
  // The entry lives on the heap, so this pointer survives the move into `bodies` and later growth
  // of that vector.
  rb.entry_ = b.get();
  rb.system_ = owner;
  bodies.push_back(std::move(b));
  writeOrderDirty = true;
  return rb.entry_;
}

// Rigidbody2D enabled: its body exists and colliders below that were static now ride on it.
void PhysicsSystem::Impl::RegisterBody(Rigidbody2D& rb) {
  BodyEntry* b = EnsureBody(rb);
  // For a body that already existed, this is what switches it back on.
  SyncBodyFields(*b);
  ForEachColliderBelow(rb.Object(), [&](Collider2D& c) {
    ColliderEntry* e = c.entry_;
    // A collider below a nested Rigidbody2D belongs to that one and is left alone, as is one
    // already on this body.
    if (e && e->body != b && NearestBody(c) == &rb) Rebuild(*e);
  });
  FlushExits();
}

void PhysicsSystem::Impl::DisableBody(Rigidbody2D& rb) {
  BodyEntry* b = rb.entry_;
  if (!b || !b->enabled) return;
  b->enabled = false;
  // Exits are queued first and flushed last, so whatever the flush runs finds the body already
  // off.
  QueueExitsOfBody(*b);
  world.SetEnabled(b->id, false);
  FlushExits();
}

void PhysicsSystem::Impl::RemoveBody(Rigidbody2D& rb) {
  BodyEntry* b = rb.entry_;
  if (!b) return;
  // Copied because the entry and the list inside it are freed before the colliders are built
  // again.
  std::vector<ColliderEntry*> attached = b->colliders;
  world.DestroyBody(b->id);  // its colliders and joints go with it
  for (ColliderEntry* c : attached) {
    // The world has already destroyed these, so the ids must not be used again. Build then
    // attaches each collider to the body NearestBody now finds, or to a static body of its own.
    c->id = {};
    c->body = nullptr;
  }
  for (auto& j : joints) {
    if (j->body == b || j->connected == b) {
      // The entry stays; with an empty id the next SyncJoint tries to make the hinge anew.
      j->id = {};
      j->body = j->connected = nullptr;
    }
  }
  // writeOrder holds raw pointers, so the entry has to leave it before being freed. Removal keeps
  // the order sorted, so no new sort is needed.
  std::erase(writeOrder, b);
  rb.entry_ = nullptr;
  std::erase_if(bodies, [b](const auto& p) { return p.get() == b; });
  // Contacts of the colliders carry on under their tags if they still touch.
  for (ColliderEntry* c : attached) Build(*c);
}

// The component's fields are public and can change without notice, so each is compared with its
// mirrored copy and sent only when different.
void PhysicsSystem::Impl::SyncBodyFields(BodyEntry& b) {
  Rigidbody2D& rb = *b.rb;
  if (rb.bodyType != b.type) {
    b.type = rb.bodyType;
    world.SetType(b.id, ToBodyType(b.type));
  }
  if (rb.gravityScale != b.gravityScale) {
    b.gravityScale = rb.gravityScale;
    world.SetGravityScale(b.id, b.gravityScale);
  }
  if (rb.mass != b.mass) {
    b.mass = rb.mass;
    world.SetMass(b.id, MassOf(b.mass));
  }
  if (rb.linearDrag != b.linearDrag) {
    b.linearDrag = rb.linearDrag;
    world.SetLinearDamping(b.id, b.linearDrag);
  }
  if (rb.angularDrag != b.angularDrag) {
    b.angularDrag = rb.angularDrag;
    world.SetAngularDamping(b.id, b.angularDrag);
  }
  if (rb.freezeRotation != b.freezeRotation) {
    b.freezeRotation = rb.freezeRotation;
    world.SetFixedRotation(b.id, b.freezeRotation);
  }
  if (rb.freezePositionX != b.freezeX || rb.freezePositionY != b.freezeY) {
    b.freezeX = rb.freezePositionX;
    b.freezeY = rb.freezePositionY;
    world.SetFreeze(b.id, b.freezeX, b.freezeY);
  }
  if (rb.isBullet != b.bullet) {
    b.bullet = rb.isBullet;
    world.SetBullet(b.id, b.bullet);
  }
  const bool want = WantEnabled(rb);
  if (want != b.enabled) {
    b.enabled = want;
    // Exits are only queued here. RegisterBody and SyncAll flush them after their loops, so none
    // is flushed while entries are being walked.
    if (!want) QueueExitsOfBody(b);
    world.SetEnabled(b.id, want);
  }
}

// A transform set directly moves the body at once.
void PhysicsSystem::Impl::SyncBodyPose(BodyEntry& b) {
  Transform& t = b.rb->GetTransform();
  if (t.Version() == b.syncedVersion) return;
  b.writtenPos = t.Position2D();
  b.writtenAngle = t.RotationZ();
  world.SetTransform(b.id, b.writtenPos, b.writtenAngle);
  b.syncedVersion = t.Version();
  // A reparent may have changed the depth, and with it the order in which WriteBack must visit the
  // bodies.
  const int d = Depth(b.rb->Object());
  if (d != b.depth) {
    b.depth = d;
    writeOrderDirty = true;
  }
}

void PhysicsSystem::Impl::Place(Transform& t, Vec2 p, float angleDeg) {
  const Vec3 euler = t.LocalEulerAngles();
  // For an untilted root, local and world pose are the same, so the local values are set directly
  // and z is kept. Under a parent or with a tilt they differ, and the world-space setters do the
  // conversion.
  if (!t.Owner()->Parent() && euler.x == 0 && euler.y == 0) {
    t.SetLocalPosition({p, t.LocalPosition().z});
    t.SetLocalRotationZ(WrapAngle(angleDeg));
  } else {
    t.SetPosition2D(p);
    t.SetRotationZ(angleDeg);
  }
}

// Moves the transform to the body without the next sync taking it for a user's move.
void PhysicsSystem::Impl::WriteTransform(BodyEntry& b, Vec2 p, float angleDeg) {
  Transform& t = b.rb->GetTransform();
  Place(t, p, angleDeg);
  // The body's own unwrapped angle is kept, not the one in the transform, so WriteBack compares
  // like with like: a body resting at 370 degrees is seen as unchanged.
  b.writtenPos = p;
  b.writtenAngle = angleDeg;
  b.syncedVersion = t.Version();
  // The colliders moved along with the body, so their place in its frame is the same. Marking them
  // synced spares SyncCollider from recomputing it after each step.
  for (ColliderEntry* c : b.colliders) c->syncedVersion = c->col->GetTransform().Version();
}

void PhysicsSystem::Impl::WriteBack() {
  if (writeOrderDirty) {
    // Parents first, so a child body's transform lands last.
    writeOrder.clear();
    for (auto& b : bodies) writeOrder.push_back(b.get());
    std::stable_sort(writeOrder.begin(), writeOrder.end(),
                     [](const BodyEntry* x, const BodyEntry* y) { return x->depth < y->depth; });
    writeOrderDirty = false;
  }
  for (BodyEntry* b : writeOrder) {
    // The simulation doesn't move these; their transforms lead and the body follows.
    if (!b->enabled || b->type == RigidbodyType2D::Static) continue;
    const Vec2 p = world.GetPosition(b->id);
    const float a = world.GetAngle(b->id);
    // The version counts as well as the pose: when a parent's transform was written just before, a
    // child body that stood still has been dragged along and must be put back.
    if (p == b->writtenPos && a == b->writtenAngle &&
        b->rb->GetTransform().Version() == b->syncedVersion) {
      continue;
    }
    WriteTransform(*b, p, a);
  }
}

// --- colliders -------------------------------------------------------------------------------

Rigidbody2D* PhysicsSystem::Impl::NearestBody(const Collider2D& c) {
  return c.Object().GetComponentInParent<Rigidbody2D>();
}

void PhysicsSystem::Impl::EnableCollider(Collider2D& c) {
  if (ColliderEntry* parked = c.entry_) {
    // Already enabled, so a second call changes nothing.
    if (!parked->parked) return;
    parked->parked = false;
    world.SetColliderEnabled(parked->id, true);
    // Whatever changed while it was off: another body above it, a new place or shape.
    Rigidbody2D* rb = NearestBody(c);
    // If the body is still the same, SyncCollider is enough and the world collider can often be
    // kept.
    if ((rb ? EnsureBody(*rb) : nullptr) != parked->body)
      Rebuild(*parked);
    else
      SyncCollider(*parked);
    return;
  }
  auto e = std::make_unique<ColliderEntry>();
  e->col = &c;
  e->tag = nextTag++;
  ColliderEntry& r = *e;
  colliders.push_back(std::move(e));
  // byTag is indexed by the tag itself: tag 5 with five slots grows it to six.
  if (byTag.size() <= r.tag) byTag.resize(r.tag + 1, nullptr);
  byTag[r.tag] = &r;
  c.entry_ = &r;
  c.system_ = owner;
  Build(r);
}

void PhysicsSystem::Impl::DisableCollider(Collider2D& c) {
  ColliderEntry* e = c.entry_;
  if (!e || e->parked) return;
  // Has to come before the collider is switched off; RemoveCollider relies on parked colliders
  // having had their exits queued here.
  QueueExits(*e);
  e->parked = true;
  world.SetColliderEnabled(e->id, false);
  FlushExits();
}

void PhysicsSystem::Impl::RemoveCollider(Collider2D& c) {
  ColliderEntry* e = c.entry_;
  if (!e) return;
  if (!e->parked) QueueExits(*e);
  if (e->id) world.DestroyCollider(e->id);
  if (e->ownBody) world.DestroyBody(e->ownBody);
  if (e->body) std::erase(e->body->colliders, e);
  // Emptied before the entry is freed, so byTag keeps no dangling pointer.
  byTag[e->tag] = nullptr;
  c.entry_ = nullptr;
  std::erase_if(colliders, [e](const auto& p) { return p.get() == e; });
  FlushExits();
}

// (Re)creates the world collider from the component, its transform and its body.
void PhysicsSystem::Impl::Build(ColliderEntry& e) {
  Collider2D& c = *e.col;
  Rigidbody2D* rb = NearestBody(c);
  BodyEntry* target = rb ? EnsureBody(*rb) : nullptr;
  // Both sides of the link change together: the entry leaves the old body's list as it joins the
  // new one.
  if (e.body != target) {
    if (e.body) std::erase(e.body->colliders, &e);
    e.body = target;
    if (target) target->colliders.push_back(&e);
  }
  Transform& t = c.GetTransform();
  Vec2 framePos;
  float frameAngle;
  if (target) {
    const Transform& bt = rb->GetTransform();
    framePos = bt.Position2D();
    frameAngle = bt.RotationZ();
    // A collider that was static now rides on a Rigidbody2D, so its private static body is no
    // longer needed.
    if (e.ownBody) {
      world.DestroyBody(e.ownBody);
      e.ownBody = {};
    }
  } else {
    framePos = t.Position2D();
    frameAngle = t.RotationZ();
    // A static collider keeps its own body across rebuilds; it is moved to the new pose, not
    // created again.
    if (e.ownBody) {
      world.SetTransform(e.ownBody, framePos, frameAngle);
    } else {
      BodyDesc d;
      d.type = BodyType::Static;
      d.position = framePos;
      d.angleDeg = frameAngle;
      e.ownBody = world.CreateBody(d);
    }
  }
  // For a static collider the frame is its own pose, so what remains in rel is scale and skew.
  e.rel = Relative(framePos, frameAngle, t.WorldMatrix());
  const Vec3 ls = t.LossyScale();
  e.radiusScale = std::max(std::fabs(ls.x), std::fabs(ls.y));
  c.DescribeShape(e.shape);
  e.layer = c.Object().Layer();
  e.syncedVersion = t.Version();
  e.id = AddShape(e, target ? target->id : e.ownBody);
  // The new world collider replaces one that was off, so it has to be switched off again.
  if (e.parked) world.SetColliderEnabled(e.id, false);
}

// The entry and its tag survive, so lookups by tag still work although the world id is new.
void PhysicsSystem::Impl::Rebuild(ColliderEntry& e) {
  if (e.id) world.DestroyCollider(e.id);
  e.id = {};
  Build(e);
}

ColliderId PhysicsSystem::Impl::AddShape(const ColliderEntry& e, BodyId body) {
  const ColliderShape2D& s = e.shape;
  ColliderDesc d;
  d.isTrigger = s.isTrigger;
  d.layer = e.layer;
  d.friction = s.friction;
  d.restitution = s.bounciness;
  d.density = s.density;
  d.userTag = e.tag;
  const Affine2D& m = e.rel;
  // A mirrored belt runs the other way round.
  const Vec2 mx = m.ApplyVector({1, 0}), my = m.ApplyVector({0, 1});
  // This is the determinant of rel, negative when mirrored: scale (-1, 1) gives -1 and flips the
  // speed.
  d.surfaceSpeed = mx.x * my.y - mx.y * my.x < 0 ? -s.surfaceSpeed : s.surfaceSpeed;
  scratchPoints.clear();
  switch (s.kind) {
    case ColliderShape2D::Kind::Circle:
      // A circle can't become an ellipse, so the larger scale wins: radius 0.5 under scale (2, 1)
      // becomes 1.
      return world.AddCircle(body, m.Apply(s.offset), s.radius * e.radiusScale, d);
    case ColliderShape2D::Kind::Box: {
      const Vec2 ax = m.ApplyVector({1, 0}), ay = m.ApplyVector({0, 1});
      const float lx = ax.Length(), ly = ay.Length();
      // The axes count as perpendicular when the cosine between them is at most 1e-4. Multiplying
      // by the lengths instead of dividing lets an axis scaled to zero through without a division
      // by zero.
      if (std::fabs(Vec2::Dot(ax, ay)) <= 1e-4f * lx * ly) {
        const float angle = std::atan2(ax.y, ax.x) * kRad2Deg;
        const Vec2 size{std::fabs(s.size.x) * lx, std::fabs(s.size.y) * ly};
        return world.AddBox(body, m.Apply(s.offset), size, angle, d);
      }
      // Skewed by a rotated parent's uneven scale: no longer a box.
      const Vec2 h = s.size * 0.5f;
      for (Vec2 corner : {Vec2{-h.x, -h.y}, Vec2{h.x, -h.y}, Vec2{h.x, h.y}, Vec2{-h.x, h.y}})
        scratchPoints.push_back(m.Apply(s.offset + corner));
      return world.AddPolygon(body, scratchPoints, d);
    }
    case ColliderShape2D::Kind::Polygon:
      // The offset is added before the matrix, so it turns and scales with the object.
      for (Vec2 p : s.points) scratchPoints.push_back(m.Apply(s.offset + p));
      return world.AddPolygon(body, scratchPoints, d);
    case ColliderShape2D::Kind::Edge:
      for (Vec2 p : s.points) scratchPoints.push_back(m.Apply(s.offset + p));
      return world.AddEdge(body, scratchPoints, d, false);
  }
  return {};
}

// An edge whose points alone changed (a rope redrawn every step) moves in place: re-creating
// its fixtures each step costs far more and drops its contacts.
bool PhysicsSystem::Impl::MovePointsOnly(ColliderEntry& e) {
  // Expects scratchShape to hold the component's current shape and e.rel to be up to date, as
  // SyncCollider ensures. False tells the caller to rebuild.
  if (scratchShape.kind != ColliderShape2D::Kind::Edge || e.shape.kind != scratchShape.kind)
    return false;
  // The new shape with the old points equals the old shape exactly when nothing but the points
  // changed.
  ColliderShape2D same = scratchShape;
  same.points = e.shape.points;
  if (!(same == e.shape)) return false;
  scratchPoints.clear();
  for (Vec2 p : scratchShape.points) scratchPoints.push_back(e.rel.Apply(scratchShape.offset + p));
  if (!world.SetEdgePoints(e.id, scratchPoints)) return false;
  // Stored only after the world has accepted the points; on a refusal the old shape stays until
  // Build replaces it.
  e.shape.points = scratchShape.points;
  return true;
}

void PhysicsSystem::Impl::SyncCollider(ColliderEntry& e) {
  Collider2D& c = *e.col;
  c.DescribeShape(scratchShape);
  const bool reshaped = !(scratchShape == e.shape);
  bool moved = false;  // to another body, or relative to it
  Transform& t = c.GetTransform();
  if (t.Version() != e.syncedVersion) {
    Rigidbody2D* rb = NearestBody(c);
    BodyEntry* target = rb ? EnsureBody(*rb) : nullptr;
    if (target != e.body) {
      moved = true;
    } else {
      const Transform& ft = target ? rb->GetTransform() : t;
      const Vec2 framePos = ft.Position2D();
      const float frameAngle = ft.RotationZ();
      const Affine2D rel = Relative(framePos, frameAngle, t.WorldMatrix());
      const Vec3 ls = t.LossyScale();
      const float rs = std::max(std::fabs(ls.x), std::fabs(ls.y));
      // When body and child move together the version changes but rel doesn't, so nothing is
      // rebuilt. A static collider is its own frame, so moving it just moves its body.
      if (!Near(rel, e.rel) || std::fabs(rs - e.radiusScale) > 1e-5f * (1.0f + rs)) {
        moved = true;
      } else if (!target) {
        world.SetTransform(e.ownBody, framePos, frameAngle);
      }
    }
    e.syncedVersion = t.Version();
  }
  // `moved` is tested first because MovePointsOnly would place the points with the old rel.
  if (moved || (reshaped && !(e.id && MovePointsOnly(e)))) {
    Rebuild(e);
    // Build has already read the layer.
    return;
  }
  const int layer = c.Object().Layer();
  if (layer != e.layer) {
    e.layer = layer;
    world.SetColliderLayer(e.id, layer);
  }
}

// --- joints and effectors --------------------------------------------------------------------

JointEntry* PhysicsSystem::Impl::JointOf(const HingeJoint2D& h) {
  for (auto& j : joints)
    if (j->hinge == &h) return j.get();
  return nullptr;
}

void PhysicsSystem::Impl::EnableJoint(HingeJoint2D& h) {
  JointEntry* j = JointOf(h);
  if (!j) {
    joints.push_back(std::make_unique<JointEntry>());
    j = joints.back().get();
    j->hinge = &h;
  }
  h.entry_ = j;
  h.system_ = owner;
  // Must be set before the sync, which skips inactive joints.
  j->active = true;
  SyncJoint(*j);
}

void PhysicsSystem::Impl::DisableJoint(HingeJoint2D& h) {
  JointEntry* j = JointOf(h);
  if (!j) return;
  if (j->id) world.DestroyJoint(j->id);
  // The entry remains, inactive, for the next enable; ForgetJoint is what erases it.
  j->id = {};
  j->body = j->connected = nullptr;
  j->active = false;
}

void PhysicsSystem::Impl::ForgetJoint(HingeJoint2D& h) {
  DisableJoint(h);
  h.entry_ = nullptr;
  std::erase_if(joints, [&h](const auto& j) { return j->hinge == &h; });
}

void PhysicsSystem::Impl::SyncJoint(JointEntry& j) {
  if (!j.active) return;
  HingeJoint2D& h = *j.hinge;
  Rigidbody2D* own = h.GetComponent<Rigidbody2D>();
  BodyEntry* be = own ? EnsureBody(*own) : nullptr;
  Rigidbody2D* cr = h.connectedBody;
  if (cr && cr->IsDestroyed()) cr = nullptr;
  BodyEntry* ce = cr ? EnsureBody(*cr) : nullptr;
  // The world drops a joint along with either of its bodies, so an id may have gone stale.
  const bool valid = j.id && world.IsValid(j.id);
  // Bodies, anchor and collision flag are fixed when the hinge is made, so a change to them needs
  // a new one. Motor and limits are updated in place further down, which keeps the hinge's zero
  // angle.
  const bool remake = !valid || be != j.body || ce != j.connected || h.anchor != j.anchor ||
                      h.enableCollision != j.enableCollision;
  if (remake) {
    if (valid) world.DestroyJoint(j.id);
    j.id = {};
    j.body = be;
    j.connected = ce;
    j.anchor = h.anchor;
    j.enableCollision = h.enableCollision;
    j.useMotor = h.useMotor;
    j.motorSpeed = h.motorSpeed;
    j.maxMotorTorque = h.maxMotorTorque;
    j.useLimits = h.useLimits;
    j.lowerAngle = h.lowerAngle;
    j.upperAngle = h.upperAngle;
    // Without a body of its own, or connected to itself, there is no hinge. The id stays empty, so
    // each sync tries again and picks up a Rigidbody2D added later.
    if (!be || be == ce) return;
    HingeDesc d;
    d.bodyA = be->id;
    d.bodyB = ce ? ce->id : BodyId{};
    // The world point is taken now, so a remade hinge pins the body where its anchor currently is.
    d.anchor = h.GetTransform().TransformPoint(h.anchor);
    d.collideConnected = h.enableCollision;
    d.useMotor = h.useMotor;
    d.motorSpeedDeg = h.motorSpeed;
    d.maxMotorTorque = h.maxMotorTorque;
    d.useLimits = h.useLimits;
    d.lowerAngleDeg = h.lowerAngle;
    d.upperAngleDeg = h.upperAngle;
    j.id = world.CreateHinge(d);
    return;
  }
  if (h.useMotor != j.useMotor || h.motorSpeed != j.motorSpeed ||
      h.maxMotorTorque != j.maxMotorTorque) {
    j.useMotor = h.useMotor;
    j.motorSpeed = h.motorSpeed;
    j.maxMotorTorque = h.maxMotorTorque;
    world.SetHingeMotor(j.id, j.useMotor, j.motorSpeed, j.maxMotorTorque);
  }
  if (h.useLimits != j.useLimits || h.lowerAngle != j.lowerAngle || h.upperAngle != j.upperAngle) {
    j.useLimits = h.useLimits;
    j.lowerAngle = h.lowerAngle;
    j.upperAngle = h.upperAngle;
    world.SetHingeLimits(j.id, j.useLimits, j.lowerAngle, j.upperAngle);
  }
}

// A destroyed Rigidbody2D must not stay linked from a joint.
void PhysicsSystem::Impl::DropLinksTo(const Rigidbody2D& rb) {
  // Null means the world, so the next sync pins such a joint there instead.
  for (auto& j : joints)
    if (j->hinge->connectedBody == &rb) j->hinge->connectedBody = nullptr;
}

void PhysicsSystem::Impl::EnableEffector(PointEffector2D& e) {
  e.system_ = owner;
  // Listed once at most; a second entry would apply the force twice per step.
  if (std::find(effectors.begin(), effectors.end(), &e) == effectors.end()) effectors.push_back(&e);
}

void PhysicsSystem::Impl::ApplyEffectors() {
  for (PointEffector2D* eff : effectors) {
    if (!eff->IsActiveAndEnabled() || eff->forceMagnitude == 0) continue;
    const GameObject* o = &eff->Object();
    const Vec2 centre = eff->GetTransform().Position2D();
    pushed.clear();
    for (const Touch& t : touching) {
      if (!t.trigger) continue;
      // A touch is ordered by tag, not by role, so the effector's trigger may be on either side.
      for (int side = 0; side < 2; ++side) {
        const ColliderEntry* own = Find(side == 0 ? t.lo : t.hi);
        const ColliderEntry* other = Find(side == 0 ? t.hi : t.lo);
        if (!own || !other || &own->col->Object() != o || !own->shape.isTrigger) continue;
        BodyEntry* b = other->body;
        // A body with several colliders inside still gets one push, which is what `pushed` is for.
        if (!b || !b->enabled || b->type != RigidbodyType2D::Dynamic ||
            std::find(pushed.begin(), pushed.end(), b) != pushed.end()) {
          continue;
        }
        pushed.push_back(b);
        const Vec2 d = world.GetWorldCenter(b->id) - centre;
        const Vec2 dir = d.Normalized();
        // A body exactly at the centre has no direction to be pushed in.
        if (dir == Vec2{}) continue;
        float force = eff->forceMagnitude;
        // The floor keeps the inverse modes finite close to the centre. Magnitude 10 at distance 2
        // and scale 1 gives 10 when constant, 5 for InverseLinear and 2.5 for InverseSquared.
        const float dist = std::max(d.Length() * eff->distanceScale, 1e-3f);
        if (eff->forceMode == EffectorForceMode2D::InverseLinear) force /= dist;
        if (eff->forceMode == EffectorForceMode2D::InverseSquared) force /= dist * dist;
        world.AddForce(b->id, dir * force);
      }
    }
  }
}

// --- sync ------------------------------------------------------------------------------------

void PhysicsSystem::Impl::SyncAll() {
  // A sync called from within a sync returns at once, so the loops below aren't entered twice.
  if (syncDepth > 0) return;
  ++syncDepth;
  ApplySettings();
  for (size_t i = 0; i < bodies.size(); ++i) {
    SyncBodyFields(*bodies[i]);
    SyncBodyPose(*bodies[i]);
  }
  // Indexed because syncing a collider or joint can create a body and grow `bodies`. Parked
  // colliders are skipped; EnableCollider catches up with their changes.
  for (size_t i = 0; i < colliders.size(); ++i)
    if (!colliders[i]->parked) SyncCollider(*colliders[i]);
  for (size_t i = 0; i < joints.size(); ++i) SyncJoint(*joints[i]);
  --syncDepth;
  // Flushed after the depth is back to 0, so a query made during the flush can sync again.
  FlushExits();
}

}  // namespace tellomi
