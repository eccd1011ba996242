#include "platform/physics/physics_world.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "platform/core/log.h"
#include "platform/geometry/triangulate.h"

namespace tellomi {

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

namespace {

// A body frozen on both axes gets this mass in the solver, so contacts cannot push it.
constexpr float kFrozenMass = 1e9f;
// Points closer than this are merged first: Box2D would weld them itself and, left with too few,
// silently make a unit box instead.
constexpr float kWeldDistance = 2 * b2_linearSlop;
constexpr float kMinPieceArea = 1e-6f;
constexpr float kMaxRayDistance = 1e5f;
constexpr int kCircleOutlineSegments = 16;

b2Vec2 ToB2(Vec2 v) {
  return {v.x, v.y};
}
Vec2 FromB2(const b2Vec2& v) {
  return {v.x, v.y};
}

b2BodyType ToB2(BodyType type) {
  switch (type) {
    case BodyType::Static:
      return b2_staticBody;
    case BodyType::Kinematic:
      return b2_kinematicBody;
    case BodyType::Dynamic:
      return b2_dynamicBody;
  }
  return b2_staticBody;
}

BodyType FromB2(b2BodyType type) {
  switch (type) {
    case b2_staticBody:
      return BodyType::Static;
    case b2_kinematicBody:
      return BodyType::Kinematic;
    case b2_dynamicBody:
      return BodyType::Dynamic;
  }
  return BodyType::Static;
}

uint64_t PairKey(uint32_t a, uint32_t b) {
  return (uint64_t(a) << 32) | b;
}

float Cross(Vec2 o, Vec2 a, Vec2 b) {
  return Vec2::Cross(a - o, b - o);
}

// Andrew's monotone chain: counter-clockwise, collinear points dropped.
std::vector<Vec2> ConvexHull(std::vector<Vec2> pts) {
  std::sort(pts.begin(), pts.end(),
            [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  if (pts.size() < 3) return pts;
  std::vector<Vec2> hull(2 * pts.size());
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && Cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && Cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
    hull[k++] = pts[i - 1];
  }
  hull.resize(k - 1);
  return hull;
}

// Drops points closer than kWeldDistance to one already kept, as Box2D would.
std::vector<Vec2> WeldAll(std::span<const Vec2> pts) {
  std::vector<Vec2> out;
  for (Vec2 p : pts) {
    bool unique = std::none_of(out.begin(), out.end(), [p](Vec2 q) {
      return (p - q).SqrLength() < kWeldDistance * kWeldDistance;
    });
    if (unique) out.push_back(p);
  }
  return out;
}

// Drops consecutive near-duplicates, keeping the outline's order.
std::vector<Vec2> WeldConsecutive(std::span<const Vec2> pts, bool closed) {
  std::vector<Vec2> out;
  for (Vec2 p : pts) {
    if (!out.empty() && (p - out.back()).SqrLength() < kWeldDistance * kWeldDistance) continue;
    out.push_back(p);
  }
  if (closed) {
    while (out.size() > 1 && (out.front() - out.back()).SqrLength() < kWeldDistance * kWeldDistance)
      out.pop_back();
  }
  return out;
}

// A convex piece Box2D can take as is: 3..8 hull points and some area.
std::optional<std::vector<Vec2>> ConvexPiece(std::span<const Vec2> pts) {
  std::vector<Vec2> hull = ConvexHull(WeldAll(pts));
  if (hull.size() < 3 || hull.size() > size_t(b2_maxPolygonVertices)) return std::nullopt;
  if (PolygonSignedArea(hull) < kMinPieceArea) return std::nullopt;
  return hull;
}

std::vector<std::vector<Vec2>> ConvexPieces(const std::vector<Vec2>& outline) {
  std::vector<std::vector<Vec2>> pieces;
  if (outline.size() < 3) return pieces;
  std::vector<Vec2> hull = ConvexHull(WeldAll(outline));
  if (hull.size() < 3) return pieces;
  const float hullArea = PolygonSignedArea(hull);
  const float area = std::fabs(PolygonSignedArea(outline));
  if (area >= hullArea * (1.0f - 1e-4f)) {
    // Convex: one piece, or a fan of pieces sharing the first hull point.
    if (hull.size() <= size_t(b2_maxPolygonVertices)) {
      if (auto piece = ConvexPiece(hull)) pieces.push_back(std::move(*piece));
      return pieces;
    }
    for (size_t start = 1; start + 1 < hull.size();) {
      size_t end = std::min(start + size_t(b2_maxPolygonVertices) - 2, hull.size() - 1);
      std::vector<Vec2> fan{hull[0]};
      fan.insert(fan.end(), hull.begin() + long(start), hull.begin() + long(end) + 1);
      if (auto piece = ConvexPiece(fan)) pieces.push_back(std::move(*piece));
      start = end;
    }
    return pieces;
  }
  for (const auto& tri : Triangulate(outline)) {
    const Vec2 corners[3] = {outline[size_t(tri[0])], outline[size_t(tri[1])],
                             outline[size_t(tri[2])]};
    if (auto piece = ConvexPiece(corners)) pieces.push_back(std::move(*piece));
  }
  return pieces;
}

// Box2D only offers the contact functions for ordered shape type pairs, so order them here.
// Returns the point count; the normal points from `a` to `b`.
int CollideShapes(const b2Shape* a, int childA, const b2Transform& xfA, const b2Shape* b,
                  int childB, const b2Transform& xfB, b2WorldManifold* out) {
  auto rank = [](b2Shape::Type t) {
    switch (t) {
      case b2Shape::e_edge:
      case b2Shape::e_chain:
        return 0;
      case b2Shape::e_polygon:
        return 1;
      default:
        return 2;
    }
  };
  bool flipped = rank(a->GetType()) > rank(b->GetType());
  if (flipped) {
    std::swap(a, b);
    std::swap(childA, childB);
  }
  const b2Transform& xa = flipped ? xfB : xfA;
  const b2Transform& xb = flipped ? xfA : xfB;
  b2Manifold manifold;
  manifold.pointCount = 0;
  b2EdgeShape edge;
  const b2EdgeShape* edgeA = nullptr;
  if (a->GetType() == b2Shape::e_chain) {
    static_cast<const b2ChainShape*>(a)->GetChildEdge(&edge, childA);
    edgeA = &edge;
  } else if (a->GetType() == b2Shape::e_edge) {
    edgeA = static_cast<const b2EdgeShape*>(a);
  }
  const b2Shape::Type tb = b->GetType();
  if (edgeA != nullptr) {
    if (tb == b2Shape::e_circle) {
      b2CollideEdgeAndCircle(&manifold, edgeA, xa, static_cast<const b2CircleShape*>(b), xb);
    } else if (tb == b2Shape::e_polygon) {
      b2CollideEdgeAndPolygon(&manifold, edgeA, xa, static_cast<const b2PolygonShape*>(b), xb);
    }
  } else if (a->GetType() == b2Shape::e_polygon) {
    if (tb == b2Shape::e_circle) {
      b2CollidePolygonAndCircle(&manifold, static_cast<const b2PolygonShape*>(a), xa,
                                static_cast<const b2CircleShape*>(b), xb);
    } else {
      b2CollidePolygons(&manifold, static_cast<const b2PolygonShape*>(a), xa,
                        static_cast<const b2PolygonShape*>(b), xb);
    }
  } else {
    b2CollideCircles(&manifold, static_cast<const b2CircleShape*>(a), xa,
                     static_cast<const b2CircleShape*>(b), xb);
  }
  if (manifold.pointCount == 0) return 0;
  out->Initialize(&manifold, xa, a->m_radius, xb, b->m_radius);
  if (flipped) out->normal = -out->normal;
  return manifold.pointCount;
}

// Gathers every fixture whose proxy overlaps the box; a fixture may come once per child.
class QueryCollector : public b2QueryCallback {
 public:
  std::vector<b2Fixture*> fixtures;
  bool ReportFixture(b2Fixture* fixture) override {
    fixtures.push_back(fixture);
    return true;
  }
};

}  // namespace

struct PhysicsWorld::Impl {
  struct ColliderRec;

  struct BodyRec {
    uint32_t id = 0;
    b2Body* body = nullptr;
    bool freezeX = false, freezeY = false;
    std::optional<float> massOverride;
    float mass = 0;  // what callers see; the solver may use kFrozenMass
    std::vector<ColliderRec*> colliders;
    // Commanded move for the next step.
    bool moving = false, rotating = false, queued = false;
    Vec2 moveTarget;
    float rotateTarget = 0;  // radians
    b2Vec2 savedVelocity{0, 0};
    float savedAngularVelocity = 0;
    Vec2 frozenAt;

    bool Frozen() const { return (freezeX || freezeY) && body->GetType() == b2_dynamicBody; }
  };

  enum class Shape : uint8_t { Circle, Box, Polygon, Edge };

  struct ColliderRec {
    uint32_t id = 0;
    BodyRec* body = nullptr;
    ColliderDesc desc;
    bool enabled = true;
    Shape shape = Shape::Circle;
    Vec2 center;
    float radius = 0;
    Vec2 halfSize;
    float angle = 0;                        // radians
    std::vector<Vec2> outline;              // polygon outline or edge points, local
    std::vector<std::vector<Vec2>> pieces;  // convex pieces, local
    bool loop = false;
    std::vector<b2Fixture*> fixtures;
  };

  struct JointRec {
    uint32_t id = 0;
    b2RevoluteJoint* joint = nullptr;
  };

  struct PairState {
    uint64_t key = 0;
    ColliderId a, b;
    BodyId bodyA, bodyB;
    uint64_t tagA = 0, tagB = 0;
    bool trigger = false;
    bool fromBegin = false;  // captured by the listener while stepping
    int pointCount = 0;
    std::array<Vec2, 2> points{};
    Vec2 normal;
    Vec2 relativeVelocity;
  };

  class Filter : public b2ContactFilter {
   public:
    explicit Filter(Impl* impl) : impl_(impl) {}
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
      return impl_->ShouldCollide(*Rec(a), *Rec(b));
    }

   private:
    Impl* impl_;
  };

  class Listener : public b2ContactListener {
   public:
    explicit Listener(Impl* impl) : impl_(impl) {}
    void BeginContact(b2Contact* contact) override { impl_->OnBeginContact(contact); }

   private:
    Impl* impl_;
  };

  Filter filter{this};
  Listener listener{this};
  b2World world;
  b2Body* ground = nullptr;
  uint32_t nextId = 1;
  std::unordered_map<uint32_t, std::unique_ptr<BodyRec>> bodies;
  std::unordered_map<uint32_t, std::unique_ptr<ColliderRec>> colliders;
  std::unordered_map<uint32_t, JointRec> joints;
  std::vector<BodyRec*> queued;
  std::array<uint32_t, kPhysicsLayerCount> layerMatrix;
  bool stepping = false;
  std::vector<PairState> began;       // listener captures of the current step
  std::vector<PairState> touching;    // pairs reported in the last step, sorted by key
  std::vector<uint32_t> interrupted;  // colliders switched off since the last step
  std::vector<ContactEvent> reports;

  explicit Impl(Vec2 gravity) : world(ToB2(gravity)) {
    layerMatrix.fill(kAllLayers);
    world.SetContactFilter(&filter);
    world.SetContactListener(&listener);
  }

  // Box2D 2.4 has no const user data getters.
  static ColliderRec* Rec(const b2Fixture* f) {
    return reinterpret_cast<ColliderRec*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
  }
  static BodyRec* Rec(const b2Body* b) {
    return reinterpret_cast<BodyRec*>(const_cast<b2Body*>(b)->GetUserData().pointer);
  }

  BodyRec* Find(BodyId id) const {
    auto it = bodies.find(id.value);
    return it == bodies.end() ? nullptr : it->second.get();
  }
  ColliderRec* Find(ColliderId id) const {
    auto it = colliders.find(id.value);
    return it == colliders.end() ? nullptr : it->second.get();
  }
  b2RevoluteJoint* Find(JointId id) const {
    auto it = joints.find(id.value);
    return it == joints.end() ? nullptr : it->second.joint;
  }

  bool ShouldCollide(const ColliderRec& a, const ColliderRec& b) const {
    const int la = a.desc.layer, lb = b.desc.layer;
    return ((layerMatrix[size_t(la)] >> lb) & 1u) && ((a.desc.collisionMask >> lb) & 1u) &&
           ((b.desc.collisionMask >> la) & 1u);
  }

  static bool OnMask(const ColliderRec& c, uint32_t mask, bool includeTriggers) {
    return ((mask >> c.desc.layer) & 1u) && (includeTriggers || !c.desc.isTrigger);
  }

  // --- mass ---------------------------------------------------------------------------------

  void ApplyMass(BodyRec& r) {
    b2Body* b = r.body;
    if (b->GetType() != b2_dynamicBody) {
      r.mass = 0;
      return;
    }
    b->ResetMassData();
    b2MassData md;
    b->GetMassData(&md);
    const float natural = md.mass;
    const bool frozenBoth = r.freezeX && r.freezeY;
    if (!r.massOverride && natural > 0 && !frozenBoth) {
      r.mass = natural;
      return;
    }
    const float target =
        r.massOverride ? std::max(*r.massOverride, 1e-6f) : (natural > 0 ? natural : 1.0f);
    const float ratio = natural > 0 ? target / natural : 0.0f;
    const float dist2 = b2Dot(md.center, md.center);
    const float centralI = std::max(0.0f, md.I - natural * dist2) * ratio;
    r.mass = target;
    if (frozenBoth) {
      // Pinned in place, it can only turn about its origin; keeping the centre there also keeps
      // the huge mass out of the inertia sum, where float rounding would eat it.
      md.I = centralI + target * dist2;
      md.center.SetZero();
      md.mass = kFrozenMass;
    } else {
      md.I = centralI + target * dist2;
      md.mass = target;
    }
    b->SetMassData(&md);
  }

  // --- fixtures -----------------------------------------------------------------------------

  void CreateFixtures(ColliderRec& c) {
    b2FixtureDef def;
    def.friction = c.desc.friction;
    def.restitution = c.desc.restitution;
    def.density = c.desc.density;
    def.isSensor = c.desc.isTrigger;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    b2Body* b = c.body->body;
    auto add = [&](const b2Shape& shape) {
      def.shape = &shape;
      c.fixtures.push_back(b->CreateFixture(&def));
    };
    switch (c.shape) {
      case Shape::Circle: {
        b2CircleShape circle;
        circle.m_p = ToB2(c.center);
        circle.m_radius = c.radius;
        add(circle);
        break;
      }
      case Shape::Box:
        if (c.halfSize.x * c.halfSize.y * 4 >= kMinPieceArea) {
          b2PolygonShape box;
          box.SetAsBox(c.halfSize.x, c.halfSize.y, ToB2(c.center), c.angle);
          add(box);
        }
        break;
      case Shape::Polygon:
        for (const auto& piece : c.pieces) {
          std::vector<b2Vec2> v;
          for (Vec2 p : piece) v.push_back(ToB2(p));
          b2PolygonShape poly;
          poly.Set(v.data(), int32(v.size()));
          add(poly);
        }
        break;
      case Shape::Edge: {
        // Box2D 2.4 chains are one-sided, and loose two-sided segments catch on every joint, so
        // the edge is two chains facing opposite ways: smooth from either side.
        std::vector<b2Vec2> v;
        for (Vec2 p : c.outline) v.push_back(ToB2(p));
        const int32 n = int32(v.size());
        if (n < 2) break;
        for (int side = 0; side < 2; ++side) {
          b2ChainShape chain;
          if (c.loop && n >= 3) {
            chain.CreateLoop(v.data(), n);
          } else {
            chain.CreateChain(v.data(), n, v[0] + (v[0] - v[1]),
                              v[size_t(n - 1)] + (v[size_t(n - 1)] - v[size_t(n - 2)]));
          }
          add(chain);
          std::reverse(v.begin(), v.end());
        }
        break;
      }
    }
  }

  void DestroyFixtures(ColliderRec& c) {
    for (b2Fixture* f : c.fixtures) c.body->body->DestroyFixture(f);
    c.fixtures.clear();
  }

  ColliderId AddCollider(BodyRec* r, std::unique_ptr<ColliderRec> c, const ColliderDesc& desc) {
    c->id = nextId++;
    c->body = r;
    c->desc = desc;
    if (desc.layer < 0 || desc.layer >= kPhysicsLayerCount) {
      LogWarn("physics: collider layer {} out of range, using 0", desc.layer);
      c->desc.layer = 0;
    }
    c->desc.density = std::max(0.0f, desc.density);
    c->desc.friction = std::max(0.0f, desc.friction);
    c->desc.restitution = std::max(0.0f, desc.restitution);
    CreateFixtures(*c);
    r->colliders.push_back(c.get());
    ColliderId id{c->id};
    colliders.emplace(c->id, std::move(c));
    ApplyMass(*r);
    return id;
  }

  void RemoveCollider(ColliderRec& c) {
    BodyRec* r = c.body;
    DestroyFixtures(c);
    std::erase(r->colliders, &c);
    colliders.erase(c.id);
  }

  void Refilter(ColliderRec& c) {
    for (b2Fixture* f : c.fixtures) f->Refilter();
  }

  void MarkInterrupted(const BodyRec& r) {
    for (const ColliderRec* c : r.colliders) interrupted.push_back(c->id);
  }

  // Sleeping bodies are not updated against a static or kinematic body teleported onto them.
  void WakeNeighbours(b2Body* b) {
    QueryCollector q;
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
      for (int32 i = 0; i < f->GetShape()->GetChildCount(); ++i) {
        b2AABB box;
        f->GetShape()->ComputeAABB(&box, b->GetTransform(), i);
        world.QueryAABB(&q, box);
      }
    }
    for (b2Fixture* f : q.fixtures) {
      if (f->GetBody()->GetType() == b2_dynamicBody) f->GetBody()->SetAwake(true);
    }
  }

  // --- stepping -----------------------------------------------------------------------------

  void Queue(BodyRec& r) {
    if (!r.queued) {
      r.queued = true;
      queued.push_back(&r);
    }
  }

  b2Vec2 FrozenMask(const BodyRec& r) const {
    return {r.freezeX ? 0.0f : 1.0f, r.freezeY ? 0.0f : 1.0f};
  }

  void BeforeStep(float dt) {
    const b2Vec2 gravity = world.GetGravity();
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
      BodyRec* r = Rec(b);
      if (r == nullptr || !r->Frozen() || !b->IsEnabled()) continue;
      r->frozenAt = FromB2(b->GetPosition());
      b2Vec2 v = b->GetLinearVelocity();
      b->SetLinearVelocity({r->freezeX ? 0.0f : v.x, r->freezeY ? 0.0f : v.y});
      // Cancel gravity on the frozen axes exactly, as Box2D integrates gs * m * g + f.
      const float gm = b->GetGravityScale() * b->GetMass();
      b2Vec2 g = gm * gravity;
      b->ApplyForceToCenter({r->freezeX ? -g.x : 0.0f, r->freezeY ? -g.y : 0.0f}, false);
    }
    for (BodyRec* r : queued) {
      b2Body* b = r->body;
      if (b->GetType() == b2_staticBody) {
        const b2Vec2 p = r->moving ? ToB2(r->moveTarget) : b->GetPosition();
        b->SetTransform(p, r->rotating ? r->rotateTarget : b->GetAngle());
        WakeNeighbours(b);
        continue;
      }
      r->savedVelocity = b->GetLinearVelocity();
      r->savedAngularVelocity = b->GetAngularVelocity();
      const float angle = r->rotating ? r->rotateTarget : b->GetAngle();
      if (r->rotating) b->SetAngularVelocity((r->rotateTarget - b->GetAngle()) / dt);
      if (r->moving) {
        // The solver moves the centre of mass; aim it where the target puts it.
        const b2Vec2 centre = ToB2(r->moveTarget) + b2Mul(b2Rot(angle), b->GetLocalCenter());
        b2Vec2 v = (1.0f / dt) * (centre - b->GetWorldCenter());
        if (b->GetType() == b2_dynamicBody) {
          // Undo what integration will add, so that a free body lands on the target.
          b2Vec2 g = b->GetGravityScale() * gravity;
          if (r->Frozen()) {
            const b2Vec2 keep = FrozenMask(*r);
            g = {g.x * keep.x, g.y * keep.y};
          }
          v = (1.0f + dt * b->GetLinearDamping()) * v - dt * g;
        }
        b->SetLinearVelocity(v);
      }
      if (r->Frozen() && r->moving) r->frozenAt = r->moveTarget;
      b->SetAwake(true);
    }
  }

  void AfterStep() {
    for (BodyRec* r : queued) {
      b2Body* b = r->body;
      if (b->GetType() != b2_staticBody) {
        if (b->GetType() == b2_kinematicBody) {
          const b2Vec2 p = r->moving ? ToB2(r->moveTarget) : b->GetPosition();
          b->SetTransform(p, r->rotating ? r->rotateTarget : b->GetAngle());
        }
        if (r->moving) b->SetLinearVelocity(r->savedVelocity);
        if (r->rotating) b->SetAngularVelocity(r->savedAngularVelocity);
      }
      r->moving = r->rotating = r->queued = false;
    }
    queued.clear();
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
      BodyRec* r = Rec(b);
      if (r == nullptr || !r->Frozen() || !b->IsEnabled()) continue;
      b2Vec2 p = b->GetPosition();
      const b2Vec2 want{r->freezeX ? r->frozenAt.x : p.x, r->freezeY ? r->frozenAt.y : p.y};
      if (want.x != p.x || want.y != p.y) b->SetTransform(want, b->GetAngle());
      b2Vec2 v = b->GetLinearVelocity();
      b->SetLinearVelocity({r->freezeX ? 0.0f : v.x, r->freezeY ? 0.0f : v.y});
    }
  }

  // --- reports ------------------------------------------------------------------------------

  Vec2 RelativeVelocity(const ColliderRec& a, const ColliderRec& b) const {
    return FromB2(b.body->body->GetLinearVelocity() - a.body->body->GetLinearVelocity());
  }

  // `normal` points from a to b; the pair is stored with the lower handle first.
  PairState MakePair(const ColliderRec* a, const ColliderRec* b, bool trigger, int pointCount,
                     const b2WorldManifold* wm) const {
    PairState s;
    bool swap = a->id > b->id;
    if (swap) std::swap(a, b);
    s.key = PairKey(a->id, b->id);
    s.a = ColliderId{a->id};
    s.b = ColliderId{b->id};
    s.bodyA = BodyId{a->body->id};
    s.bodyB = BodyId{b->body->id};
    s.tagA = a->desc.userTag;
    s.tagB = b->desc.userTag;
    s.trigger = trigger;
    s.relativeVelocity = RelativeVelocity(*a, *b);
    if (!trigger && wm != nullptr) {
      s.pointCount = std::min(pointCount, 2);
      for (int i = 0; i < s.pointCount; ++i) s.points[size_t(i)] = FromB2(wm->points[i]);
      s.normal = FromB2(wm->normal);
      if (swap) s.normal = -s.normal;
    }
    return s;
  }

  void OnBeginContact(b2Contact* c) {
    if (!stepping) return;
    const b2Fixture* fa = c->GetFixtureA();
    const b2Fixture* fb = c->GetFixtureB();
    const bool trigger = fa->IsSensor() || fb->IsSensor();
    b2WorldManifold wm;
    int n = 0;
    if (!trigger) {
      c->GetWorldManifold(&wm);
      n = c->GetManifold()->pointCount;
    }
    PairState s = MakePair(Rec(fa), Rec(fb), trigger, n, &wm);
    s.fromBegin = true;
    began.push_back(s);
  }

  bool JointBlocks(b2Body* a, b2Body* b) const {
    for (b2JointEdge* je = a->GetJointList(); je; je = je->next) {
      if (je->other == b && !je->joint->GetCollideConnected()) return true;
    }
    return false;
  }

  static bool Seeker(const b2Fixture* f) {
    return f->IsSensor() || f->GetBody()->GetType() == b2_kinematicBody;
  }

  // Box2D never pairs two non-dynamic bodies, so test those overlaps ourselves.
  void CollectUnpaired(std::vector<PairState>& out) {
    const size_t first = out.size();
    QueryCollector q;
    for (b2Body* body = world.GetBodyList(); body; body = body->GetNext()) {
      if (body->GetType() == b2_dynamicBody || !body->IsEnabled()) continue;
      for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        if (!Seeker(f)) continue;
        const ColliderRec* cf = Rec(f);
        const b2Shape* sf = f->GetShape();
        for (int32 i = 0; i < sf->GetChildCount(); ++i) {
          b2AABB box;
          sf->ComputeAABB(&box, body->GetTransform(), i);
          q.fixtures.clear();
          world.QueryAABB(&q, box);
          // A chain comes once per segment proxy; keep the first, in order.
          std::vector<b2Fixture*> candidates;
          for (b2Fixture* g : q.fixtures) {
            if (std::find(candidates.begin(), candidates.end(), g) == candidates.end()) {
              candidates.push_back(g);
            }
          }
          for (b2Fixture* g : candidates) {
            b2Body* other = g->GetBody();
            if (other == body || other->GetType() == b2_dynamicBody) continue;
            const ColliderRec* cg = Rec(g);
            // Both sides query; let the lower handle do the work.
            if (Seeker(g) && cg->id < cf->id) continue;
            if (!ShouldCollide(*cf, *cg) || JointBlocks(body, other)) continue;
            const uint64_t key = PairKey(std::min(cf->id, cg->id), std::max(cf->id, cg->id));
            const bool known = std::any_of(out.begin() + long(first), out.end(),
                                           [key](const PairState& s) { return s.key == key; });
            if (known) continue;
            const bool trigger = f->IsSensor() || g->IsSensor();
            const b2Shape* sg = g->GetShape();
            for (int32 j = 0; j < sg->GetChildCount(); ++j) {
              b2AABB childBox;
              sg->ComputeAABB(&childBox, other->GetTransform(), j);
              if (!b2TestOverlap(box, childBox)) continue;
              if (trigger) {
                if (b2TestOverlap(sf, i, sg, j, body->GetTransform(), other->GetTransform())) {
                  out.push_back(MakePair(cf, cg, true, 0, nullptr));
                  break;
                }
              } else {
                b2WorldManifold wm;
                int n =
                    CollideShapes(sf, i, body->GetTransform(), sg, j, other->GetTransform(), &wm);
                if (n > 0) {
                  out.push_back(MakePair(cf, cg, false, n, &wm));
                  break;
                }
              }
            }
          }
        }
      }
    }
  }

  void BuildReports() {
    std::vector<PairState> now;
    now.reserve(touching.size() + 8);
    for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
      if (!c->IsTouching()) continue;
      const b2Fixture* fa = c->GetFixtureA();
      const b2Fixture* fb = c->GetFixtureB();
      const bool trigger = fa->IsSensor() || fb->IsSensor();
      if (trigger) {
        now.push_back(MakePair(Rec(fa), Rec(fb), true, 0, nullptr));
      } else {
        b2WorldManifold wm;
        c->GetWorldManifold(&wm);
        now.push_back(MakePair(Rec(fa), Rec(fb), false, c->GetManifold()->pointCount, &wm));
      }
    }
    CollectUnpaired(now);
    now.insert(now.end(), began.begin(), began.end());
    began.clear();
    // Live contacts first within a pair; captures only fill in what they know better.
    std::stable_sort(now.begin(), now.end(), [](const PairState& x, const PairState& y) {
      return x.key < y.key || (x.key == y.key && !x.fromBegin && y.fromBegin);
    });
    std::vector<PairState> merged;
    merged.reserve(now.size());
    for (PairState& s : now) {
      if (merged.empty() || merged.back().key != s.key) {
        merged.push_back(s);
        continue;
      }
      PairState& m = merged.back();
      if (s.fromBegin) {
        m.relativeVelocity = s.relativeVelocity;
        continue;
      }
      // Several Box2D contacts (pieces, segments) make one logical pair.
      for (int i = 0; i < s.pointCount && m.pointCount < 2; ++i) {
        m.points[size_t(m.pointCount++)] = s.points[size_t(i)];
      }
      if (m.pointCount == 0 && s.pointCount > 0) m.normal = s.normal;
    }

    std::sort(interrupted.begin(), interrupted.end());
    auto wasInterrupted = [this](const PairState& s) {
      return std::binary_search(interrupted.begin(), interrupted.end(), s.a.value) ||
             std::binary_search(interrupted.begin(), interrupted.end(), s.b.value);
    };
    reports.clear();
    auto emit = [this](const PairState& s, ContactKind solid, ContactKind trigger, bool points) {
      ContactEvent e;
      e.kind = s.trigger ? trigger : solid;
      e.colliderA = s.a;
      e.colliderB = s.b;
      e.tagA = s.tagA;
      e.tagB = s.tagB;
      e.bodyA = s.bodyA;
      e.bodyB = s.bodyB;
      if (points) {
        e.pointCount = s.pointCount;
        e.points = s.points;
        e.normal = s.normal;
        e.relativeVelocity = s.relativeVelocity;
      }
      reports.push_back(e);
    };
    auto begin = [&](const PairState& s) {
      emit(s, ContactKind::ContactBegin, ContactKind::TriggerEnter, true);
    };
    auto end = [&](const PairState& s) {
      emit(s, ContactKind::ContactEnd, ContactKind::TriggerExit, false);
    };
    size_t i = 0, j = 0;
    while (i < touching.size() || j < merged.size()) {
      if (j == merged.size() || (i < touching.size() && touching[i].key < merged[j].key)) {
        end(touching[i++]);
      } else if (i == touching.size() || merged[j].key < touching[i].key) {
        begin(merged[j++]);
      } else {
        if (wasInterrupted(merged[j])) {
          end(touching[i]);
          begin(merged[j]);
        } else {
          emit(merged[j], ContactKind::ContactStay, ContactKind::TriggerStay, true);
        }
        ++i;
        ++j;
      }
    }
    interrupted.clear();
    touching = std::move(merged);
  }

  // --- queries ------------------------------------------------------------------------------

  b2Body* Ground() {
    if (ground == nullptr) {
      b2BodyDef def;
      ground = world.CreateBody(&def);
    }
    return ground;
  }

  static bool Eligible(const b2Fixture* f, uint32_t mask, bool includeTriggers) {
    return OnMask(*Rec(f), mask, includeTriggers);
  }

  std::vector<const b2Fixture*> Containing(b2Vec2 p, uint32_t mask, bool includeTriggers) const {
    QueryCollector q;
    const b2Vec2 pad{b2_epsilon, b2_epsilon};
    world.QueryAABB(&q, b2AABB{p - pad, p + pad});
    std::vector<const b2Fixture*> out;
    for (const b2Fixture* f : q.fixtures) {
      if (Eligible(f, mask, includeTriggers) && f->TestPoint(p)) out.push_back(f);
    }
    return out;
  }

  std::vector<const b2Fixture*> OverlappingCircle(b2Vec2 center, float radius, uint32_t mask,
                                                  bool includeTriggers) const {
    b2CircleShape circle;
    circle.m_p = center;
    circle.m_radius = radius;
    b2Transform identity;
    identity.SetIdentity();
    QueryCollector q;
    const b2Vec2 r{radius, radius};
    world.QueryAABB(&q, b2AABB{center - r, center + r});
    std::vector<const b2Fixture*> out;
    for (const b2Fixture* f : q.fixtures) {
      if (!Eligible(f, mask, includeTriggers)) continue;
      const b2Shape* shape = f->GetShape();
      for (int32 j = 0; j < shape->GetChildCount(); ++j) {
        if (b2TestOverlap(&circle, 0, shape, j, identity, f->GetBody()->GetTransform())) {
          out.push_back(f);
          break;
        }
      }
    }
    return out;
  }

  // One hit per collider, ordered by handle.
  static std::vector<ColliderHit> Hits(const std::vector<const b2Fixture*>& fixtures) {
    std::vector<ColliderHit> out;
    for (const b2Fixture* f : fixtures) {
      const ColliderRec* c = Rec(f);
      out.push_back({ColliderId{c->id}, c->desc.userTag});
    }
    std::sort(out.begin(), out.end(),
              [](const ColliderHit& a, const ColliderHit& b) { return a.collider < b.collider; });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }

  class RayCollector : public b2RayCastCallback {
   public:
    RayCollector(uint32_t mask, bool includeTriggers, bool all)
        : mask_(mask), includeTriggers_(includeTriggers), all_(all) {}

    struct Hit {
      const b2Fixture* fixture;
      b2Vec2 point, normal;
      float fraction;
    };
    std::vector<Hit> hits;

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal,
                        float fraction) override {
      // Box2D reports sensors and filtered fixtures too; -1 skips them.
      if (!Eligible(fixture, mask_, includeTriggers_)) return -1;
      if (all_) {
        hits.push_back({fixture, point, normal, fraction});
        return 1;
      }
      hits.assign(1, {fixture, point, normal, fraction});
      return fraction;
    }

   private:
    uint32_t mask_;
    bool includeTriggers_;
    bool all_;
  };

  std::vector<RayHit> Cast(Vec2 origin, Vec2 direction, float distance, uint32_t mask,
                           bool includeTriggers, bool all) const {
    const Vec2 dir = direction.Normalized();
    float dist = std::isfinite(distance) ? std::max(0.0f, distance) : kMaxRayDistance;
    dist = std::min(dist, kMaxRayDistance);
    std::vector<RayHit> out;
    for (const ColliderHit& h : Hits(Containing(ToB2(origin), mask, includeTriggers))) {
      const ColliderRec* c = Find(h.collider);
      out.push_back({h.collider, h.tag, BodyId{c->body->id}, origin, -dir, 0.0f, 0.0f});
      if (!all) return out;
    }
    if (dir == Vec2{} || dist <= 0) return out;
    RayCollector rc(mask, includeTriggers, all);
    world.RayCast(&rc, ToB2(origin), ToB2(origin + dir * dist));
    std::stable_sort(rc.hits.begin(), rc.hits.end(),
                     [](const auto& a, const auto& b) { return a.fraction < b.fraction; });
    for (const auto& h : rc.hits) {
      const ColliderRec* c = Rec(h.fixture);
      const ColliderId id{c->id};
      if (std::any_of(out.begin(), out.end(), [id](const RayHit& r) { return r.collider == id; }))
        continue;
      out.push_back({id, c->desc.userTag, BodyId{c->body->id}, FromB2(h.point), FromB2(h.normal),
                     h.fraction, h.fraction * dist});
    }
    return out;
  }
};

// --- PhysicsWorld ---------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Vec2 gravity) : impl_(std::make_unique<Impl>(gravity)) {}
PhysicsWorld::~PhysicsWorld() = default;
PhysicsWorld::PhysicsWorld(PhysicsWorld&&) noexcept = default;
PhysicsWorld& PhysicsWorld::operator=(PhysicsWorld&&) noexcept = default;

void PhysicsWorld::SetGravity(Vec2 gravity) {
  impl_->world.SetGravity(ToB2(gravity));
}
Vec2 PhysicsWorld::GetGravity() const {
  return FromB2(impl_->world.GetGravity());
}

BodyId PhysicsWorld::CreateBody(const BodyDesc& desc) {
  auto rec = std::make_unique<Impl::BodyRec>();
  rec->id = impl_->nextId++;
  rec->freezeX = desc.freezeX;
  rec->freezeY = desc.freezeY;
  rec->massOverride = desc.mass;
  b2BodyDef def;
  def.type = ToB2(desc.type);
  def.position = ToB2(desc.position);
  def.angle = desc.angleDeg * kDeg2Rad;
  def.gravityScale = desc.gravityScale;
  def.linearDamping = std::max(0.0f, desc.linearDamping);
  def.angularDamping = std::max(0.0f, desc.angularDamping);
  def.fixedRotation = desc.fixedRotation;
  def.bullet = desc.bullet;
  def.allowSleep = desc.allowSleep;
  def.enabled = desc.enabled;
  def.userData.pointer = reinterpret_cast<uintptr_t>(rec.get());
  rec->body = impl_->world.CreateBody(&def);
  impl_->ApplyMass(*rec);
  BodyId id{rec->id};
  impl_->bodies.emplace(rec->id, std::move(rec));
  return id;
}

void PhysicsWorld::DestroyBody(BodyId id) {
  Impl::BodyRec* r = impl_->Find(id);
  if (r == nullptr) return;
  for (b2JointEdge* je = r->body->GetJointList(); je; je = je->next) {
    impl_->joints.erase(uint32_t(je->joint->GetUserData().pointer));
  }
  std::erase(impl_->queued, r);
  // Box2D still reaches our records through the fixtures while it tears the body down.
  impl_->world.DestroyBody(r->body);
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
  Impl::BodyRec* r = impl_->Find(id);
  if (r == nullptr) return;
  b2Body* b = r->body;
  b->SetTransform(ToB2(position), angleDeg * kDeg2Rad);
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
  Impl::BodyRec* r = impl_->Find(id);
  if (r == nullptr) return;
  if (r->Frozen()) {
    if (r->freezeX) velocity.x = 0;
    if (r->freezeY) velocity.y = 0;
  }
  r->body->SetLinearVelocity(ToB2(velocity));
}

float PhysicsWorld::GetAngularVelocity(BodyId id) const {
  Impl::BodyRec* r = impl_->Find(id);
  return r ? r->body->GetAngularVelocity() * kRad2Deg : 0.0f;
}

void PhysicsWorld::SetAngularVelocity(BodyId id, float degPerSecond) {
  Impl::BodyRec* r = impl_->Find(id);
  if (r) r->body->SetAngularVelocity(degPerSecond * kDeg2Rad);
}

namespace {
b2Vec2 Unfrozen(bool frozen, bool fx, bool fy, Vec2 v) {
  if (frozen) {
    if (fx) v.x = 0;
    if (fy) v.y = 0;
  }
  return ToB2(v);
}
}  // namespace

void PhysicsWorld::AddForce(BodyId id, Vec2 force) {
  Impl::BodyRec* r = impl_->Find(id);
  if (r) r->body->ApplyForceToCenter(Unfrozen(r->Frozen(), r->freezeX, r->freezeY, force), true);
}

void PhysicsWorld::AddForceAtPoint(BodyId id, Vec2 force, Vec2 worldPoint) {
  Impl::BodyRec* r = impl_->Find(id);
  if (r) {
    r->body->ApplyForce(Unfrozen(r->Frozen(), r->freezeX, r->freezeY, force), ToB2(worldPoint),
                        true);
  }
}

void PhysicsWorld::AddImpulse(BodyId id, Vec2 impulse) {
  Impl::BodyRec* r = impl_->Find(id);
  if (r) {
    r->body->ApplyLinearImpulseToCenter(Unfrozen(r->Frozen(), r->freezeX, r->freezeY, impulse),
                                        true);
  }
}

void PhysicsWorld::AddImpulseAtPoint(BodyId id, Vec2 impulse, Vec2 worldPoint) {
  Impl::BodyRec* r = impl_->Find(id);
  if (r) {
    r->body->ApplyLinearImpulse(Unfrozen(r->Frozen(), r->freezeX, r->freezeY, impulse),
                                ToB2(worldPoint), true);
  }
}

void PhysicsWorld::AddTorque(BodyId id, float torque) {
  Impl::BodyRec* r = impl_->Find(id);
  if (r) r->body->ApplyTorque(torque, true);
}

void PhysicsWorld::SetGravityScale(BodyId id, float scale) {
  Impl::BodyRec* r = impl_->Find(id);
  if (r == nullptr) return;
  r->body->SetGravityScale(scale);
  r->body->SetAwake(true);
}

void PhysicsWorld::SetLinearDamping(BodyId id, float damping) {
  Impl::BodyRec* r = impl_->Find(id);
  if (r) r->body->SetLinearDamping(std::max(0.0f, damping));
}

void PhysicsWorld::SetAngularDamping(BodyId id, float damping) {
  Impl::BodyRec* r = impl_->Find(id);
  if (r) r->body->SetAngularDamping(std::max(0.0f, damping));
}

void PhysicsWorld::SetType(BodyId id, BodyType type) {
  Impl::BodyRec* r = impl_->Find(id);
  if (r == nullptr || FromB2(r->body->GetType()) == type) return;
  b2Body* b = r->body;
  b->SetType(ToB2(type));
  impl_->ApplyMass(*r);
  // Rebuild the contacts SetType dropped at the start of the next step, not a step later.
  b->SetTransform(b->GetPosition(), b->GetAngle());
  if (type != BodyType::Dynamic) impl_->WakeNeighbours(b);
}

BodyType PhysicsWorld::GetType(BodyId id) const {
  Impl::BodyRec* r = impl_->Find(id);
  return r ? FromB2(r->body->GetType()) : BodyType::Static;
}

void PhysicsWorld::SetEnabled(BodyId id, bool enabled) {
  Impl::BodyRec* r = impl_->Find(id);
  if (r == nullptr || r->body->IsEnabled() == enabled) return;
  if (!enabled) impl_->MarkInterrupted(*r);
  r->body->SetEnabled(enabled);
  if (enabled) r->body->SetAwake(true);
}

bool PhysicsWorld::IsEnabled(BodyId id) const {
  Impl::BodyRec* r = impl_->Find(id);
  return r != nullptr && r->body->IsEnabled();
}

void PhysicsWorld::SetFreeze(BodyId id, bool freezeX, bool freezeY) {
  Impl::BodyRec* r = impl_->Find(id);
  if (r == nullptr) return;
  r->freezeX = freezeX;
  r->freezeY = freezeY;
  impl_->ApplyMass(*r);
  r->body->SetAwake(true);
}

void PhysicsWorld::SetFixedRotation(BodyId id, bool fixedRotation) {
  Impl::BodyRec* r = impl_->Find(id);
  if (r == nullptr) return;
  r->body->SetFixedRotation(fixedRotation);
  impl_->ApplyMass(*r);
  r->body->SetAwake(true);
}

void PhysicsWorld::SetBullet(BodyId id, bool bullet) {
  Impl::BodyRec* r = impl_->Find(id);
  if (r) r->body->SetBullet(bullet);
}

void PhysicsWorld::SetMass(BodyId id, std::optional<float> mass) {
  Impl::BodyRec* r = impl_->Find(id);
  if (r == nullptr) return;
  r->massOverride = mass;
  impl_->ApplyMass(*r);
  r->body->SetAwake(true);
}

float PhysicsWorld::GetMass(BodyId id) const {
  Impl::BodyRec* r = impl_->Find(id);
  return r ? r->mass : 0.0f;
}

bool PhysicsWorld::IsAwake(BodyId id) const {
  Impl::BodyRec* r = impl_->Find(id);
  return r != nullptr && r->body->IsAwake();
}

void PhysicsWorld::MovePosition(BodyId id, Vec2 target) {
  Impl::BodyRec* r = impl_->Find(id);
  if (r == nullptr) return;
  r->moving = true;
  r->moveTarget = target;
  impl_->Queue(*r);
}

void PhysicsWorld::MoveRotation(BodyId id, float angleDeg) {
  Impl::BodyRec* r = impl_->Find(id);
  if (r == nullptr) return;
  r->rotating = true;
  r->rotateTarget = angleDeg * kDeg2Rad;
  impl_->Queue(*r);
}

// --- colliders ------------------------------------------------------------------------------

ColliderId PhysicsWorld::AddCircle(BodyId body, Vec2 center, float radius,
                                   const ColliderDesc& desc) {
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
  Impl::BodyRec* r = impl_->Find(body);
  if (r == nullptr) return {};
  auto c = std::make_unique<Impl::ColliderRec>();
  c->shape = Impl::Shape::Box;
  c->center = center;
  c->halfSize = {std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f};
  c->angle = angleDeg * kDeg2Rad;
  return impl_->AddCollider(r, std::move(c), desc);
}

ColliderId PhysicsWorld::AddPolygon(BodyId body, std::span<const Vec2> points,
                                    const ColliderDesc& desc) {
  Impl::BodyRec* r = impl_->Find(body);
  if (r == nullptr) return {};
  auto c = std::make_unique<Impl::ColliderRec>();
  c->shape = Impl::Shape::Polygon;
  c->outline = WeldConsecutive(points, true);
  c->pieces = ConvexPieces(c->outline);
  if (c->pieces.empty()) LogWarn("physics: polygon of {} points has no usable area", points.size());
  return impl_->AddCollider(r, std::move(c), desc);
}

ColliderId PhysicsWorld::AddEdge(BodyId body, std::span<const Vec2> points,
                                 const ColliderDesc& desc, bool loop) {
  Impl::BodyRec* r = impl_->Find(body);
  if (r == nullptr) return {};
  auto c = std::make_unique<Impl::ColliderRec>();
  c->shape = Impl::Shape::Edge;
  c->outline = WeldConsecutive(points, loop);
  c->loop = loop;
  if (c->outline.size() < 2) LogWarn("physics: edge of {} points has no segment", points.size());
  return impl_->AddCollider(r, std::move(c), desc);
}

bool PhysicsWorld::SetEdgePoints(ColliderId id, std::span<const Vec2> points) {
  Impl::ColliderRec* c = impl_->Find(id);
  if (c == nullptr || c->shape != Impl::Shape::Edge || c->loop || !c->enabled ||
      c->fixtures.size() != 2)
    return false;
  std::vector<Vec2> welded = WeldConsecutive(points, false);
  if (welded.size() != c->outline.size() || welded.size() < 2) return false;
  c->outline = std::move(welded);
  const size_t n = c->outline.size();
  for (size_t side = 0; side < 2; ++side) {
    auto* chain = static_cast<b2ChainShape*>(c->fixtures[side]->GetShape());
    if (chain->m_count != int32(n)) return false;  // not made by AddEdge; leave it
    for (size_t i = 0; i < n; ++i)
      chain->m_vertices[i] = ToB2(c->outline[side == 0 ? i : n - 1 - i]);
    const b2Vec2* v = chain->m_vertices;
    chain->m_prevVertex = v[0] + (v[0] - v[1]);
    chain->m_nextVertex = v[n - 1] + (v[n - 1] - v[n - 2]);
  }
  // Re-fits the broad-phase boxes of the body's fixtures without moving it.
  b2Body* b = c->body->body;
  b->SetTransform(b->GetPosition(), b->GetAngle());
  return true;
}

void PhysicsWorld::DestroyCollider(ColliderId id) {
  Impl::ColliderRec* c = impl_->Find(id);
  if (c == nullptr) return;
  Impl::BodyRec* r = c->body;
  impl_->RemoveCollider(*c);
  impl_->ApplyMass(*r);
}

bool PhysicsWorld::IsValid(ColliderId collider) const {
  return impl_->Find(collider) != nullptr;
}
size_t PhysicsWorld::ColliderCount() const {
  return impl_->colliders.size();
}

void PhysicsWorld::SetColliderEnabled(ColliderId id, bool enabled) {
  Impl::ColliderRec* c = impl_->Find(id);
  if (c == nullptr || c->enabled == enabled) return;
  c->enabled = enabled;
  if (enabled) {
    impl_->CreateFixtures(*c);
    c->body->body->SetAwake(true);
  } else {
    impl_->interrupted.push_back(c->id);
    impl_->DestroyFixtures(*c);
  }
  impl_->ApplyMass(*c->body);
}

bool PhysicsWorld::IsColliderEnabled(ColliderId id) const {
  Impl::ColliderRec* c = impl_->Find(id);
  return c != nullptr && c->enabled;
}

void PhysicsWorld::SetColliderLayer(ColliderId id, int layer) {
  Impl::ColliderRec* c = impl_->Find(id);
  if (c == nullptr || layer < 0 || layer >= kPhysicsLayerCount) return;
  c->desc.layer = layer;
  impl_->Refilter(*c);
}

void PhysicsWorld::SetColliderMask(ColliderId id, uint32_t mask) {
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
  return c ? c->desc.userTag : 0;
}

ColliderOutline PhysicsWorld::GetColliderOutline(ColliderId id) const {
  ColliderOutline out;
  Impl::ColliderRec* c = impl_->Find(id);
  if (c == nullptr) return out;
  const b2Transform& xf = c->body->body->GetTransform();
  auto world = [&xf](Vec2 local) { return FromB2(b2Mul(xf, ToB2(local))); };
  switch (c->shape) {
    case Impl::Shape::Circle:
      for (int i = 0; i < kCircleOutlineSegments; ++i) {
        const float a = 2 * kPi * float(i) / kCircleOutlineSegments;
        out.points.push_back(world(c->center + Vec2{std::cos(a), std::sin(a)} * c->radius));
      }
      break;
    case Impl::Shape::Box: {
      const Vec2 h = c->halfSize;
      for (Vec2 corner : {Vec2{-h.x, -h.y}, Vec2{h.x, -h.y}, Vec2{h.x, h.y}, Vec2{-h.x, h.y}}) {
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
  if (layerA < 0 || layerA >= kPhysicsLayerCount || layerB < 0 || layerB >= kPhysicsLayerCount) {
    return;
  }
  auto set = [this, collide](int a, int b) {
    if (collide) {
      impl_->layerMatrix[size_t(a)] |= 1u << b;
    } else {
      impl_->layerMatrix[size_t(a)] &= ~(1u << b);
    }
  };
  set(layerA, layerB);
  set(layerB, layerA);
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
  if (!(dt > 0)) {
    impl_->reports.clear();
    return;
  }
  impl_->BeforeStep(dt);
  impl_->stepping = true;
  impl_->world.Step(dt, 8, 3);
  impl_->stepping = false;
  impl_->AfterStep();
  impl_->BuildReports();
}

const std::vector<ContactEvent>& PhysicsWorld::Reports() const {
  return impl_->reports;
}

// --- queries --------------------------------------------------------------------------------

std::optional<RayHit> PhysicsWorld::RayCast(Vec2 origin, Vec2 direction, float distance,
                                            uint32_t mask, bool includeTriggers) const {
  std::vector<RayHit> hits = impl_->Cast(origin, direction, distance, mask, includeTriggers, false);
  if (hits.empty()) return std::nullopt;
  return hits.front();
}

std::vector<RayHit> PhysicsWorld::RayCastAll(Vec2 origin, Vec2 direction, float distance,
                                             uint32_t mask, bool includeTriggers) const {
  return impl_->Cast(origin, direction, distance, mask, includeTriggers, true);
}

std::vector<ColliderHit> PhysicsWorld::OverlapCircle(Vec2 center, float radius, uint32_t mask,
                                                     bool includeTriggers) const {
  return impl_->Hits(
      impl_->OverlappingCircle(ToB2(center), std::fabs(radius), mask, includeTriggers));
}

std::vector<ColliderHit> PhysicsWorld::OverlapPoint(Vec2 point, uint32_t mask,
                                                    bool includeTriggers) const {
  return impl_->Hits(impl_->Containing(ToB2(point), mask, includeTriggers));
}

void PhysicsWorld::ApplyRadialForce(Vec2 center, float radius, float force, uint32_t mask) {
  std::vector<Impl::BodyRec*> pushed;
  for (const b2Fixture* f :
       impl_->OverlappingCircle(ToB2(center), std::fabs(radius), mask, false)) {
    Impl::BodyRec* r = Impl::Rec(f->GetBody());
    if (r->body->GetType() != b2_dynamicBody ||
        std::find(pushed.begin(), pushed.end(), r) != pushed.end()) {
      continue;
    }
    pushed.push_back(r);
    const Vec2 away = (FromB2(r->body->GetWorldCenter()) - center).Normalized();
    if (away == Vec2{}) continue;
    AddForce(BodyId{r->id}, away * force);
  }
}

// --- joints ---------------------------------------------------------------------------------

JointId PhysicsWorld::CreateHinge(const HingeDesc& desc) {
  Impl::BodyRec* a = impl_->Find(desc.bodyA);
  Impl::BodyRec* b = desc.bodyB ? impl_->Find(desc.bodyB) : nullptr;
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
  def.lowerAngle = std::min(desc.lowerAngleDeg, desc.upperAngleDeg) * kDeg2Rad;
  def.upperAngle = std::max(desc.lowerAngleDeg, desc.upperAngleDeg) * kDeg2Rad;
  const uint32_t id = impl_->nextId++;
  def.userData.pointer = id;
  auto* joint = static_cast<b2RevoluteJoint*>(impl_->world.CreateJoint(&def));
  impl_->joints.emplace(id, Impl::JointRec{id, joint});
  return JointId{id};
}

void PhysicsWorld::DestroyJoint(JointId id) {
  b2RevoluteJoint* j = impl_->Find(id);
  if (j == nullptr) return;
  impl_->world.DestroyJoint(j);
  impl_->joints.erase(id.value);
}

bool PhysicsWorld::IsValid(JointId joint) const {
  return impl_->Find(joint) != nullptr;
}

void PhysicsWorld::SetHingeMotor(JointId id, bool enabled, float speedDeg, float maxTorque) {
  b2RevoluteJoint* j = impl_->Find(id);
  if (j == nullptr) return;
  j->EnableMotor(enabled);
  j->SetMotorSpeed(speedDeg * kDeg2Rad);
  j->SetMaxMotorTorque(std::max(0.0f, maxTorque));
  j->GetBodyA()->SetAwake(true);
  j->GetBodyB()->SetAwake(true);
}

void PhysicsWorld::SetHingeLimits(JointId id, bool enabled, float lowerDeg, float upperDeg) {
  b2RevoluteJoint* j = impl_->Find(id);
  if (j == nullptr) return;
  j->EnableLimit(enabled);
  j->SetLimits(std::min(lowerDeg, upperDeg) * kDeg2Rad, std::max(lowerDeg, upperDeg) * kDeg2Rad);
  j->GetBodyB()->SetAwake(true);
}

float PhysicsWorld::GetHingeAngle(JointId id) const {
  b2RevoluteJoint* j = impl_->Find(id);
  return j ? j->GetJointAngle() * kRad2Deg : 0.0f;
}

float PhysicsWorld::GetHingeSpeed(JointId id) const {
  b2RevoluteJoint* j = impl_->Find(id);
  return j ? j->GetJointSpeed() * kRad2Deg : 0.0f;
}

}  // namespace tellomi
