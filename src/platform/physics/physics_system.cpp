#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "platform/input/input.h"
#include "platform/physics/physics2d.h"
#include "platform/physics/physics_settings.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/game_object.h"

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

}  // namespace physics_detail

using physics_detail::BodyEntry;
using physics_detail::ColliderEntry;
using physics_detail::Event;
using physics_detail::JointEntry;
using physics_detail::PendingExit;
using physics_detail::Phase;
using physics_detail::Side;
using physics_detail::Touch;

namespace {

PhysicsSystem* g_current = nullptr;

BodyType ToBodyType(RigidbodyType2D t) {
  switch (t) {
    case RigidbodyType2D::Dynamic:
      return BodyType::Dynamic;
    case RigidbodyType2D::Kinematic:
      return BodyType::Kinematic;
    case RigidbodyType2D::Static:
      return BodyType::Static;
  }
  return BodyType::Dynamic;
}

std::optional<float> MassOf(float mass) {
  return mass > 0 ? std::optional<float>(mass) : std::nullopt;
}

int Depth(const GameObject& o) {
  int d = 0;
  for (const GameObject* p = o.Parent(); p; p = p->Parent()) ++d;
  return d;
}

// The matrix taking the collider's space into the frame of a body at (pos, angle).
Affine2D Relative(Vec2 pos, float angleDeg, const Affine2D& m) {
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
  auto close = [](float a, float b) { return std::fabs(a - b) <= 1e-5f * (1.0f + std::fabs(a)); };
  return close(x.a, y.a) && close(x.b, y.b) && close(x.c, y.c) && close(x.d, y.d) &&
         close(x.tx, y.tx) && close(x.ty, y.ty);
}

bool Receives(Component* c) {
  return c->IsActiveAndEnabled() && !c->Object().IsDestroyed();
}

// Tags count up from 1 and stay far below 2^32.
uint64_t PairKey(uint64_t lo, uint64_t hi) {
  return (lo << 32) | hi;
}

bool TouchLess(const Touch& a, const Touch& b) {
  return a.key < b.key;
}

}  // namespace

struct PhysicsSystem::Impl {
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
  std::vector<PendingExit> pendingExits;
  int syncDepth = 0;
  size_t deliveryDepth = 0;
  std::vector<std::unique_ptr<Collision2D>> scratch;
  ColliderShape2D scratchShape;
  std::vector<Vec2> scratchPoints;
  std::vector<BodyEntry*> pushed;

  // --- scene hookup -------------------------------------------------------------------------

  void Hook(Scene& s) {
    if (!scene) scene = &s;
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
  void Adopt(Scene& s) {
    adopted = true;
    for (GameObject* o : s.RootObjects()) {
      if (o->IsDestroyed()) continue;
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

  void ApplySettings() {
    const auto& s = physics_detail::Settings();
    if (s.revision == settingsRevision) return;
    settingsRevision = s.revision;
    world.SetGravity(s.gravity);
    for (int a = 0; a < kPhysicsLayerCount; ++a) {
      for (int b = a; b < kPhysicsLayerCount; ++b) {
        const bool want = (s.layerMatrix[size_t(a)] >> b) & 1u;
        if (world.GetLayerCollision(a, b) != want) world.SetLayerCollision(a, b, want);
      }
    }
  }

  ColliderEntry* Find(uint64_t tag) const { return tag < byTag.size() ? byTag[tag] : nullptr; }

  static Side SideOf(const ColliderEntry& e) { return {e.col, e.body ? e.body->rb : nullptr}; }

  // --- bodies -------------------------------------------------------------------------------

  static bool WantEnabled(const Rigidbody2D& rb) {
    return rb.simulated && rb.Enabled() && !rb.IsDestroyed() && rb.Object().ActiveInHierarchy();
  }

  BodyEntry* EnsureBody(Rigidbody2D& rb) {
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
    rb.entry_ = b.get();
    rb.system_ = owner;
    bodies.push_back(std::move(b));
    writeOrderDirty = true;
    return rb.entry_;
  }

  // Rigidbody2D enabled: its body exists and colliders below that were static now ride on it.
  void RegisterBody(Rigidbody2D& rb) {
    BodyEntry* b = EnsureBody(rb);
    SyncBodyFields(*b);
    for (Collider2D* c : rb.Object().GetComponentsInChildren<Collider2D>()) {
      ColliderEntry* e = c->entry_;
      if (e && e->body != b && NearestBody(*c) == &rb) Rebuild(*e);
    }
    FlushExits();
  }

  void DisableBody(Rigidbody2D& rb) {
    BodyEntry* b = rb.entry_;
    if (!b || !b->enabled) return;
    b->enabled = false;
    QueueExitsOfBody(*b);
    world.SetEnabled(b->id, false);
    FlushExits();
  }

  void RemoveBody(Rigidbody2D& rb) {
    BodyEntry* b = rb.entry_;
    if (!b) return;
    std::vector<ColliderEntry*> attached = b->colliders;
    world.DestroyBody(b->id);  // its colliders and joints go with it
    for (ColliderEntry* c : attached) {
      c->id = {};
      c->body = nullptr;
    }
    for (auto& j : joints) {
      if (j->body == b || j->connected == b) {
        j->id = {};
        j->body = j->connected = nullptr;
      }
    }
    std::erase(writeOrder, b);
    rb.entry_ = nullptr;
    std::erase_if(bodies, [b](const auto& p) { return p.get() == b; });
    // Contacts of the colliders carry on under their tags if they still touch.
    for (ColliderEntry* c : attached) Build(*c);
  }

  void SyncBodyFields(BodyEntry& b) {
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
      if (!want) QueueExitsOfBody(b);
      world.SetEnabled(b.id, want);
    }
  }

  // A transform set directly moves the body at once.
  void SyncBodyPose(BodyEntry& b) {
    Transform& t = b.rb->GetTransform();
    if (t.Version() == b.syncedVersion) return;
    b.writtenPos = t.Position2D();
    b.writtenAngle = t.RotationZ();
    world.SetTransform(b.id, b.writtenPos, b.writtenAngle);
    b.syncedVersion = t.Version();
    const int d = Depth(b.rb->Object());
    if (d != b.depth) {
      b.depth = d;
      writeOrderDirty = true;
    }
  }

  static void Place(Transform& t, Vec2 p, float angleDeg) {
    const Vec3 euler = t.LocalEulerAngles();
    if (!t.Owner()->Parent() && euler.x == 0 && euler.y == 0) {
      t.SetLocalPosition({p, t.LocalPosition().z});
      t.SetLocalRotationZ(WrapAngle(angleDeg));
    } else {
      t.SetPosition2D(p);
      t.SetRotationZ(angleDeg);
    }
  }

  // Moves the transform to the body without the next sync taking it for a user's move.
  void WriteTransform(BodyEntry& b, Vec2 p, float angleDeg) {
    Transform& t = b.rb->GetTransform();
    Place(t, p, angleDeg);
    b.writtenPos = p;
    b.writtenAngle = angleDeg;
    b.syncedVersion = t.Version();
    for (ColliderEntry* c : b.colliders) c->syncedVersion = c->col->GetTransform().Version();
  }

  void WriteBack() {
    if (writeOrderDirty) {
      // Parents first, so a child body's transform lands last.
      writeOrder.clear();
      for (auto& b : bodies) writeOrder.push_back(b.get());
      std::stable_sort(writeOrder.begin(), writeOrder.end(),
                       [](const BodyEntry* x, const BodyEntry* y) { return x->depth < y->depth; });
      writeOrderDirty = false;
    }
    for (BodyEntry* b : writeOrder) {
      if (!b->enabled || b->type == RigidbodyType2D::Static) continue;
      const Vec2 p = world.GetPosition(b->id);
      const float a = world.GetAngle(b->id);
      if (p == b->writtenPos && a == b->writtenAngle &&
          b->rb->GetTransform().Version() == b->syncedVersion) {
        continue;
      }
      WriteTransform(*b, p, a);
    }
  }

  // --- colliders ----------------------------------------------------------------------------

  static Rigidbody2D* NearestBody(const Collider2D& c) {
    return c.Object().GetComponentInParent<Rigidbody2D>();
  }

  void EnableCollider(Collider2D& c) {
    if (c.entry_) return;
    auto e = std::make_unique<ColliderEntry>();
    e->col = &c;
    e->tag = nextTag++;
    ColliderEntry& r = *e;
    colliders.push_back(std::move(e));
    if (byTag.size() <= r.tag) byTag.resize(r.tag + 1, nullptr);
    byTag[r.tag] = &r;
    c.entry_ = &r;
    c.system_ = owner;
    Build(r);
  }

  void DisableCollider(Collider2D& c) {
    ColliderEntry* e = c.entry_;
    if (!e) return;
    QueueExits(*e);
    if (e->id) world.DestroyCollider(e->id);
    if (e->ownBody) world.DestroyBody(e->ownBody);
    if (e->body) std::erase(e->body->colliders, e);
    byTag[e->tag] = nullptr;
    c.entry_ = nullptr;
    std::erase_if(colliders, [e](const auto& p) { return p.get() == e; });
    FlushExits();
  }

  // (Re)creates the world collider from the component, its transform and its body.
  void Build(ColliderEntry& e) {
    Collider2D& c = *e.col;
    Rigidbody2D* rb = NearestBody(c);
    BodyEntry* target = rb ? EnsureBody(*rb) : nullptr;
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
      if (e.ownBody) {
        world.DestroyBody(e.ownBody);
        e.ownBody = {};
      }
    } else {
      framePos = t.Position2D();
      frameAngle = t.RotationZ();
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
    e.rel = Relative(framePos, frameAngle, t.WorldMatrix());
    const Vec3 ls = t.LossyScale();
    e.radiusScale = std::max(std::fabs(ls.x), std::fabs(ls.y));
    c.DescribeShape(e.shape);
    e.layer = c.Object().Layer();
    e.syncedVersion = t.Version();
    e.id = AddShape(e, target ? target->id : e.ownBody);
  }

  void Rebuild(ColliderEntry& e) {
    if (e.id) world.DestroyCollider(e.id);
    e.id = {};
    Build(e);
  }

  ColliderId AddShape(const ColliderEntry& e, BodyId body) {
    const ColliderShape2D& s = e.shape;
    ColliderDesc d;
    d.isTrigger = s.isTrigger;
    d.layer = e.layer;
    d.friction = s.friction;
    d.restitution = s.bounciness;
    d.density = s.density;
    d.userTag = e.tag;
    const Affine2D& m = e.rel;
    scratchPoints.clear();
    switch (s.kind) {
      case ColliderShape2D::Kind::Circle:
        return world.AddCircle(body, m.Apply(s.offset), s.radius * e.radiusScale, d);
      case ColliderShape2D::Kind::Box: {
        const Vec2 ax = m.ApplyVector({1, 0}), ay = m.ApplyVector({0, 1});
        const float lx = ax.Length(), ly = ay.Length();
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
  bool MovePointsOnly(ColliderEntry& e) {
    if (scratchShape.kind != ColliderShape2D::Kind::Edge || e.shape.kind != scratchShape.kind)
      return false;
    ColliderShape2D same = scratchShape;
    same.points = e.shape.points;
    if (!(same == e.shape)) return false;
    scratchPoints.clear();
    for (Vec2 p : scratchShape.points) scratchPoints.push_back(e.rel.Apply(scratchShape.offset + p));
    if (!world.SetEdgePoints(e.id, scratchPoints)) return false;
    e.shape.points = scratchShape.points;
    return true;
  }

  void SyncCollider(ColliderEntry& e) {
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
        if (!Near(rel, e.rel) || std::fabs(rs - e.radiusScale) > 1e-5f * (1.0f + rs)) {
          moved = true;
        } else if (!target) {
          world.SetTransform(e.ownBody, framePos, frameAngle);
        }
      }
      e.syncedVersion = t.Version();
    }
    if (moved || (reshaped && !(e.id && MovePointsOnly(e)))) {
      Rebuild(e);
      return;
    }
    const int layer = c.Object().Layer();
    if (layer != e.layer) {
      e.layer = layer;
      world.SetColliderLayer(e.id, layer);
    }
  }

  // --- joints and effectors -----------------------------------------------------------------

  JointEntry* JointOf(const HingeJoint2D& h) {
    for (auto& j : joints)
      if (j->hinge == &h) return j.get();
    return nullptr;
  }

  void EnableJoint(HingeJoint2D& h) {
    JointEntry* j = JointOf(h);
    if (!j) {
      joints.push_back(std::make_unique<JointEntry>());
      j = joints.back().get();
      j->hinge = &h;
    }
    h.entry_ = j;
    h.system_ = owner;
    j->active = true;
    SyncJoint(*j);
  }

  void DisableJoint(HingeJoint2D& h) {
    JointEntry* j = JointOf(h);
    if (!j) return;
    if (j->id) world.DestroyJoint(j->id);
    j->id = {};
    j->body = j->connected = nullptr;
    j->active = false;
  }

  void ForgetJoint(HingeJoint2D& h) {
    DisableJoint(h);
    h.entry_ = nullptr;
    std::erase_if(joints, [&h](const auto& j) { return j->hinge == &h; });
  }

  void SyncJoint(JointEntry& j) {
    if (!j.active) return;
    HingeJoint2D& h = *j.hinge;
    Rigidbody2D* own = h.GetComponent<Rigidbody2D>();
    BodyEntry* be = own ? EnsureBody(*own) : nullptr;
    Rigidbody2D* cr = h.connectedBody;
    if (cr && cr->IsDestroyed()) cr = nullptr;
    BodyEntry* ce = cr ? EnsureBody(*cr) : nullptr;
    const bool valid = j.id && world.IsValid(j.id);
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
      if (!be || be == ce) return;
      HingeDesc d;
      d.bodyA = be->id;
      d.bodyB = ce ? ce->id : BodyId{};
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
    if (h.useLimits != j.useLimits || h.lowerAngle != j.lowerAngle ||
        h.upperAngle != j.upperAngle) {
      j.useLimits = h.useLimits;
      j.lowerAngle = h.lowerAngle;
      j.upperAngle = h.upperAngle;
      world.SetHingeLimits(j.id, j.useLimits, j.lowerAngle, j.upperAngle);
    }
  }

  // A destroyed Rigidbody2D must not stay linked from a joint.
  void DropLinksTo(const Rigidbody2D& rb) {
    for (auto& j : joints)
      if (j->hinge->connectedBody == &rb) j->hinge->connectedBody = nullptr;
  }

  void EnableEffector(PointEffector2D& e) {
    e.system_ = owner;
    if (std::find(effectors.begin(), effectors.end(), &e) == effectors.end())
      effectors.push_back(&e);
  }

  void ApplyEffectors() {
    for (PointEffector2D* eff : effectors) {
      if (!eff->IsActiveAndEnabled() || eff->forceMagnitude == 0) continue;
      const GameObject* o = &eff->Object();
      const Vec2 centre = eff->GetTransform().Position2D();
      pushed.clear();
      for (const Touch& t : touching) {
        if (!t.trigger) continue;
        for (int side = 0; side < 2; ++side) {
          const ColliderEntry* own = Find(side == 0 ? t.lo : t.hi);
          const ColliderEntry* other = Find(side == 0 ? t.hi : t.lo);
          if (!own || !other || &own->col->Object() != o || !own->shape.isTrigger) continue;
          BodyEntry* b = other->body;
          if (!b || !b->enabled || b->type != RigidbodyType2D::Dynamic ||
              std::find(pushed.begin(), pushed.end(), b) != pushed.end()) {
            continue;
          }
          pushed.push_back(b);
          const Vec2 d = world.GetWorldCenter(b->id) - centre;
          const Vec2 dir = d.Normalized();
          if (dir == Vec2{}) continue;
          float force = eff->forceMagnitude;
          const float dist = std::max(d.Length() * eff->distanceScale, 1e-3f);
          if (eff->forceMode == EffectorForceMode2D::InverseLinear) force /= dist;
          if (eff->forceMode == EffectorForceMode2D::InverseSquared) force /= dist * dist;
          world.AddForce(b->id, dir * force);
        }
      }
    }
  }

  // --- sync ---------------------------------------------------------------------------------

  void SyncAll() {
    if (syncDepth > 0) return;
    ++syncDepth;
    ApplySettings();
    for (size_t i = 0; i < bodies.size(); ++i) {
      SyncBodyFields(*bodies[i]);
      SyncBodyPose(*bodies[i]);
    }
    for (size_t i = 0; i < colliders.size(); ++i) SyncCollider(*colliders[i]);
    for (size_t i = 0; i < joints.size(); ++i) SyncJoint(*joints[i]);
    --syncDepth;
    FlushExits();
  }

  // --- reports ------------------------------------------------------------------------------

  Touch* FindTouch(uint64_t lo, uint64_t hi) {
    Touch probe;
    probe.key = PairKey(lo, hi);
    auto it = std::lower_bound(touching.begin(), touching.end(), probe, TouchLess);
    return it != touching.end() && it->key == probe.key ? &*it : nullptr;
  }

  // Pairs of a collider going away end now, before its world collider is gone.
  void QueueExits(const ColliderEntry& e) {
    std::erase_if(touching, [&](const Touch& t) {
      if (t.lo != e.tag && t.hi != e.tag) return false;
      if (t.announced) {
        const ColliderEntry* lo = Find(t.lo);
        const ColliderEntry* hi = Find(t.hi);
        if (lo && hi) pendingExits.push_back({SideOf(*lo), SideOf(*hi), t});
      }
      return true;
    });
  }

  void QueueExitsOfBody(const BodyEntry& b) {
    for (const ColliderEntry* c : b.colliders) QueueExits(*c);
  }

  // Exits raised while syncing or while a report is out wait until it is done.
  void FlushExits() {
    if (syncDepth > 0 || deliveryDepth > 0) return;
    while (!pendingExits.empty()) {
      std::vector<PendingExit> list;
      list.swap(pendingExits);
      for (const PendingExit& p : list) {
        DeliverSide(Phase::Exit, p.touch, p.lo, p.hi, true);
        DeliverSide(Phase::Exit, p.touch, p.hi, p.lo, false);
      }
    }
  }

  void CollectEvents() {
    now.clear();
    for (const ContactEvent& r : world.Reports()) {
      bool trigger;
      switch (r.kind) {
        case ContactKind::ContactBegin:
        case ContactKind::ContactStay:
          trigger = false;
          break;
        case ContactKind::TriggerEnter:
        case ContactKind::TriggerStay:
          trigger = true;
          break;
        default:
          continue;
      }
      Touch t;
      t.trigger = trigger;
      t.lo = r.tagA;
      t.hi = r.tagB;
      t.normal = r.normal;
      t.relativeVelocity = r.relativeVelocity;
      if (t.lo > t.hi) {
        std::swap(t.lo, t.hi);
        t.normal = -t.normal;
        t.relativeVelocity = -t.relativeVelocity;
      }
      t.key = PairKey(t.lo, t.hi);
      t.pointCount = std::min(r.pointCount, 2);
      t.points = r.points;
      now.push_back(t);
    }
    std::sort(now.begin(), now.end(), TouchLess);
    // A rebuilt collider may still show up under its old handle next to the new one.
    now.erase(std::unique(now.begin(), now.end(),
                          [](const Touch& a, const Touch& b) { return a.key == b.key; }),
              now.end());
    events.clear();
    size_t i = 0, j = 0;
    while (i < touching.size() || j < now.size()) {
      if (j == now.size() || (i < touching.size() && TouchLess(touching[i], now[j]))) {
        events.push_back({Phase::Exit, touching[i++]});
      } else if (i == touching.size() || TouchLess(now[j], touching[i])) {
        now[j].announced = false;
        events.push_back({Phase::Enter, now[j++]});
      } else {
        now[j].announced = touching[i].announced;
        events.push_back({Phase::Stay, now[j]});
        ++i;
        ++j;
      }
    }
    touching.swap(now);
    // Leaving first, so moving from one zone to the next reads naturally.
    std::stable_partition(events.begin(), events.end(),
                          [](const Event& e) { return e.phase == Phase::Exit; });
  }

  void DeliverEvents() {
    for (size_t k = 0; k < events.size(); ++k) {
      const Event ev = events[k];
      const uint64_t lo = ev.touch.lo, hi = ev.touch.hi;
      const ColliderEntry* a = Find(lo);
      const ColliderEntry* b = Find(hi);
      if (!a || !b) continue;
      if (ev.phase != Phase::Exit) {
        Touch* t = FindTouch(lo, hi);
        if (!t) continue;  // ended by an earlier handler
        t->announced = true;
      }
      DeliverSide(ev.phase, ev.touch, SideOf(*a), SideOf(*b), true);
      a = Find(lo);
      b = Find(hi);
      if (!a || !b || (ev.phase != Phase::Exit && !FindTouch(lo, hi))) continue;
      DeliverSide(ev.phase, ev.touch, SideOf(*b), SideOf(*a), false);
    }
    events.clear();
  }

  Collision2D& Scratch() {
    if (scratch.size() <= deliveryDepth) scratch.push_back(std::make_unique<Collision2D>());
    return *scratch[deliveryDepth];
  }

  void DeliverSide(Phase phase, const Touch& t, const Side& own, const Side& other, bool ownIsLo) {
    GameObject* objects[2] = {&own.col->Object(), own.rb ? &own.rb->Object() : nullptr};
    if (objects[1] == objects[0]) objects[1] = nullptr;
    Collision2D* collision = nullptr;
    if (!t.trigger) {
      collision = &Scratch();
      collision->collider = other.col;
      collision->otherCollider = own.col;
      collision->rigidbody = other.rb;
      collision->otherRigidbody = own.rb;
      collision->gameObject = other.rb ? &other.rb->Object() : &other.col->Object();
      collision->contacts.clear();
      collision->relativeVelocity = {};
      if (phase != Phase::Exit) {
        const Vec2 n = ownIsLo ? -t.normal : t.normal;
        for (int i = 0; i < t.pointCount; ++i)
          collision->contacts.push_back({t.points[size_t(i)], n});
        collision->relativeVelocity = ownIsLo ? t.relativeVelocity : -t.relativeVelocity;
      }
    }
    ++deliveryDepth;
    for (GameObject* o : objects) {
      if (!o) continue;
      // By index: a handler may add components.
      for (size_t i = 0; i < o->Components().size(); ++i) {
        Component* c = o->Components()[i].get();
        if (!Receives(c)) continue;
        if (t.trigger) {
          switch (phase) {
            case Phase::Enter:
              c->OnTriggerEnter2D(other.col);
              break;
            case Phase::Stay:
              c->OnTriggerStay2D(other.col);
              break;
            case Phase::Exit:
              c->OnTriggerExit2D(other.col);
              break;
          }
        } else {
          switch (phase) {
            case Phase::Enter:
              c->OnCollisionEnter2D(*collision);
              break;
            case Phase::Stay:
              c->OnCollisionStay2D(*collision);
              break;
            case Phase::Exit:
              c->OnCollisionExit2D(*collision);
              break;
          }
        }
      }
    }
    --deliveryDepth;
    FlushExits();
  }

  // --- the fixed step -----------------------------------------------------------------------

  void Step(float dt) {
    SyncAll();
    ApplyEffectors();
    world.Step(dt);
    WriteBack();
    CollectEvents();
    DeliverEvents();
  }

  RaycastHit2D ToHit(const RayHit& h) const {
    const ColliderEntry* e = Find(h.tag);
    if (!e) return {};
    RaycastHit2D out;
    out.collider = e->col;
    out.rigidbody = e->body ? e->body->rb : nullptr;
    out.point = h.point;
    out.normal = h.normal;
    out.fraction = h.fraction;
    out.distance = h.distance;
    return out;
  }

  std::vector<Collider2D*> ToColliders(const std::vector<ColliderHit>& hits) const {
    std::vector<const ColliderEntry*> found;
    for (const ColliderHit& h : hits)
      if (const ColliderEntry* e = Find(h.tag)) found.push_back(e);
    // Creation order: world handles change when a collider is rebuilt.
    std::sort(found.begin(), found.end(),
              [](const ColliderEntry* a, const ColliderEntry* b) { return a->tag < b->tag; });
    std::vector<Collider2D*> out;
    for (const ColliderEntry* e : found) out.push_back(e->col);
    return out;
  }
};

// --- PhysicsSystem --------------------------------------------------------------------------

namespace {
std::unique_ptr<SceneSystem> MakePhysicsSystem() {
  return std::make_unique<PhysicsSystem>();
}
const bool g_registered = RegisterDefaultSystem(&MakePhysicsSystem);
}  // namespace

PhysicsSystem::PhysicsSystem() : impl_(std::make_unique<Impl>(this)) {
  (void)g_registered;
  impl_->ApplySettings();
  g_current = this;
}

PhysicsSystem::~PhysicsSystem() {
  if (g_current == this) g_current = nullptr;
}

PhysicsSystem* PhysicsSystem::Of(Scene& scene) {
  return scene.System<PhysicsSystem>();
}
PhysicsSystem* PhysicsSystem::Current() {
  return g_current;
}

void PhysicsSystem::BeginFrame(Scene& scene) {
  if (Of(scene) != this) return;  // a stray second system stays idle
  g_current = this;
  impl_->Hook(scene);
  if (!impl_->adopted) impl_->Adopt(scene);
}

void PhysicsSystem::FixedStep(Scene& scene, float dt) {
  if (Of(scene) != this) return;
  g_current = this;
  impl_->Hook(scene);
  if (!impl_->adopted) impl_->Adopt(scene);
  impl_->Step(dt);
}

void PhysicsSystem::EndFrame(Scene& scene) {
  if (Of(scene) != this) return;
  impl_->Hook(scene);
}

void PhysicsSystem::Forget(Component* c) {
  if (auto* col = dynamic_cast<Collider2D*>(c)) {
    if (col->system_ == this) impl_->DisableCollider(*col);
  } else if (auto* rb = dynamic_cast<Rigidbody2D*>(c)) {
    if (rb->system_ == this) impl_->RemoveBody(*rb);
    impl_->DropLinksTo(*rb);
  } else if (auto* h = dynamic_cast<HingeJoint2D*>(c)) {
    if (h->system_ == this) impl_->ForgetJoint(*h);
  } else if (auto* e = dynamic_cast<PointEffector2D*>(c)) {
    std::erase(impl_->effectors, e);
  }
}

void PhysicsSystem::SyncTransforms() {
  impl_->SyncAll();
}

Vec2 PhysicsSystem::Gravity() const {
  impl_->ApplySettings();
  return impl_->world.GetGravity();
}

RaycastHit2D PhysicsSystem::Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t layerMask,
                                    bool hitTriggers) {
  impl_->SyncAll();
  std::optional<RayHit> hit =
      impl_->world.RayCast(origin, direction, distance, layerMask, hitTriggers);
  return hit ? impl_->ToHit(*hit) : RaycastHit2D{};
}

std::vector<RaycastHit2D> PhysicsSystem::RaycastAll(Vec2 origin, Vec2 direction, float distance,
                                                    uint32_t layerMask, bool hitTriggers) {
  impl_->SyncAll();
  std::vector<RaycastHit2D> out;
  for (const RayHit& h :
       impl_->world.RayCastAll(origin, direction, distance, layerMask, hitTriggers)) {
    RaycastHit2D hit = impl_->ToHit(h);
    if (hit) out.push_back(hit);
  }
  return out;
}

std::vector<Collider2D*> PhysicsSystem::OverlapCircleAll(Vec2 center, float radius,
                                                         uint32_t layerMask) {
  impl_->SyncAll();
  return impl_->ToColliders(impl_->world.OverlapCircle(center, radius, layerMask, true));
}

std::vector<Collider2D*> PhysicsSystem::OverlapPointAll(Vec2 point, uint32_t layerMask) {
  impl_->SyncAll();
  return impl_->ToColliders(impl_->world.OverlapPoint(point, layerMask, true));
}

Collider2D* PhysicsSystem::PickCollider(Vec2 world) {
  Collider2D* best = nullptr;
  float bestZ = 0;
  // Sorted by creation, so among equals the newest wins.
  for (Collider2D* c : OverlapPointAll(world, kDefaultRaycastLayers)) {
    if (c->Object().IsDestroyed()) continue;
    const float z = c->GetTransform().Position().z;
    if (!best || z <= bestZ) {
      best = c;
      bestZ = z;
    }
  }
  return best;
}

size_t PhysicsSystem::BodyCount() const {
  return impl_->bodies.size();
}
size_t PhysicsSystem::ColliderCount() const {
  return impl_->colliders.size();
}
PhysicsWorld& PhysicsSystem::World() {
  return impl_->world;
}

// --- components -----------------------------------------------------------------------------

void Rigidbody2D::OnEnable() {
  if (!system_) system_ = PhysicsSystem::Of(GetScene());
  if (!system_) return;
  system_->impl_->Hook(GetScene());
  system_->impl_->RegisterBody(*this);
}

void Rigidbody2D::OnDisable() {
  if (system_) system_->impl_->DisableBody(*this);
}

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

Rigidbody2D* Collider2D::attachedRigidbody() const {
  if (entry_) return entry_->body ? entry_->body->rb : nullptr;
  return Object().GetComponentInParent<Rigidbody2D>();
}

bool Collider2D::OverlapPoint(Vec2 world) const {
  PhysicsSystem* s = System();
  if (!s) return false;
  s->impl_->SyncAll();
  if (!entry_) return false;
  for (const ColliderHit& h : s->impl_->world.OverlapPoint(world, kEveryLayer, true))
    if (h.tag == entry_->tag) return true;
  return false;
}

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
  if (const auto* circle = dynamic_cast<const CircleCollider2D*>(this)) {
    const Vec2 c = GetTransform().TransformPoint(offset);
    const Vec3 ls = GetTransform().LossyScale();
    const float r = circle->radius * std::max(std::fabs(ls.x), std::fabs(ls.y));
    return {c - Vec2{r, r}, c + Vec2{r, r}};
  }
  ColliderOutline2D o = Outline();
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
  if (system_) std::erase(system_->impl_->effectors, this);
}

}  // namespace tellomi
