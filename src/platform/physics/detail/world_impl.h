#pragma once

// The inside of PhysicsWorld, shared by the files that implement it: the records behind the
// handles, the Box2D world and the contact bookkeeping. Nothing outside platform/physics/
// includes this.

#include <box2d/box2d.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/geometry/convex_pieces.h"
#include "platform/physics/physics_world.h"

namespace tellomi::world_detail {

// A body frozen on both axes gets this mass in the solver, so contacts cannot push it.
inline constexpr float kFrozenMass = 1e9f;
// Points closer than this are merged first: Box2D would weld them itself and, left with too few,
// silently make a unit box instead.
inline constexpr float kWeldDistance = 2 * b2_linearSlop;
inline constexpr float kMinPieceArea = 1e-6f;
inline constexpr float kMaxRayDistance = 1e5f;
inline constexpr int kCircleOutlineSegments = 16;
inline constexpr ConvexLimits kPieceLimits{size_t(b2_maxPolygonVertices), kWeldDistance,
                                           kMinPieceArea};

inline b2Vec2 ToB2(Vec2 v) {
  return {v.x, v.y};
}
inline Vec2 FromB2(const b2Vec2& v) {
  return {v.x, v.y};
}

inline b2BodyType ToB2(BodyType type) {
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

inline BodyType FromB2(b2BodyType type) {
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

inline uint64_t PairKey(uint32_t a, uint32_t b) {
  return (uint64_t(a) << 32) | b;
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

}  // namespace tellomi::world_detail

namespace tellomi {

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
    void PreSolve(b2Contact* contact, const b2Manifold* /*old*/) override {
      impl_->OnPreSolve(contact);
    }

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
  bool findContacts = false;  // a collider came back on: pair it before the next step
  std::vector<PairState> began;       // listener captures of the current step
  std::vector<PairState> touching;    // pairs reported in the last step, sorted by key
  std::vector<uint32_t> interrupted;  // colliders switched off since the last step
  std::vector<ContactEvent> reports;
  // Scratch lists of BuildReports and CollectUnpaired, kept for their capacity.
  struct SortEntry {
    uint64_t key = 0;
    uint64_t rank = 0;  // fromBegin above the place in the list
    bool operator<(const SortEntry& o) const {
      return key < o.key || (key == o.key && rank < o.rank);
    }
  };
  std::vector<PairState> scratchNow, scratchMerged;
  std::vector<SortEntry> scratchOrder;
  std::vector<b2Fixture*> scratchCandidates;
  world_detail::QueryCollector scratchQuery;
  // A world at rest repeats its reports: `settled` when the last reports were built with every
  // body asleep and no pair just begun, `quiet` while no call has changed anything since. Then a
  // step cannot change a contact, and the reports are carried forward instead of recomputed.
  bool settled = false;
  bool quiet = false;
  bool anyAwake = true;          // after the last step
  bool reportsAreStays = false;  // `reports` holds one stay per touching pair, nothing else
  bool repeated = false;         // this step's reports are the last step's
  bool stillStep = false;        // the last step moved nothing

  explicit Impl(Vec2 gravity) : world(world_detail::ToB2(gravity)) {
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
    if (!a.enabled || !b.enabled) return false;
    const int la = a.desc.layer, lb = b.desc.layer;
    return ((layerMatrix[size_t(la)] >> lb) & 1u) && ((a.desc.collisionMask >> lb) & 1u) &&
           ((b.desc.collisionMask >> la) & 1u);
  }

  static bool OnMask(const ColliderRec& c, uint32_t mask, bool includeTriggers) {
    return c.enabled && ((mask >> c.desc.layer) & 1u) && (includeTriggers || !c.desc.isTrigger);
  }

  // Mass, fixtures and commanded moves (world_bodies.cpp).
  void ApplyMass(BodyRec& r);
  void CreateFixtures(ColliderRec& c);
  void DestroyFixtures(ColliderRec& c);
  ColliderId AddCollider(BodyRec* r, std::unique_ptr<ColliderRec> c, const ColliderDesc& desc);
  void RemoveCollider(ColliderRec& c);
  void Refilter(ColliderRec& c);
  void MarkInterrupted(const BodyRec& r);
  void WakeNeighbours(b2Body* b);
  void Queue(BodyRec& r);
  b2Vec2 FrozenMask(const BodyRec& r) const;
  void BeforeStep(float dt);
  void AfterStep();

  // Queries (world_queries.cpp).
  b2Body* Ground();
  static bool Eligible(const b2Fixture* f, uint32_t mask, bool includeTriggers);
  std::vector<const b2Fixture*> Containing(b2Vec2 p, uint32_t mask, bool includeTriggers) const;
  void OverlappingCircle(b2Vec2 center, float radius, uint32_t mask, bool includeTriggers,
                         std::vector<const b2Fixture*>& out) const;
  static std::vector<ColliderHit> Hits(const std::vector<const b2Fixture*>& fixtures);
  static void Hits(const std::vector<const b2Fixture*>& fixtures, std::vector<ColliderHit>& out);
  // Queries run one at a time and never from inside Box2D, so they share these.
  mutable world_detail::QueryCollector queryScratch;
  mutable std::vector<const b2Fixture*> queryFound;
  class RayCollector;
  std::vector<RayHit> Cast(Vec2 origin, Vec2 direction, float distance, uint32_t mask,
                           bool includeTriggers, bool all) const;

  // Contact reports (contact_reports.cpp).
  Vec2 RelativeVelocity(const ColliderRec& a, const ColliderRec& b) const;
  PairState MakePair(const ColliderRec* a, const ColliderRec* b, bool trigger, int pointCount,
                     const b2WorldManifold* wm) const;
  void OnBeginContact(b2Contact* c);
  static void OnPreSolve(b2Contact* c);
  bool JointBlocks(b2Body* a, b2Body* b) const;
  static bool Seeker(const b2Fixture* f);
  void CollectUnpaired(std::vector<PairState>& out);
  void BuildReports();
  void RepeatReports();
  void Emit(const PairState& s, ContactKind solid, ContactKind trigger, bool points);
};

}  // namespace tellomi
