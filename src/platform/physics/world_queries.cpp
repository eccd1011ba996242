/*
 * Answers ray, point and circle queries by letting Box2D's broad phase gather candidate fixtures,
 * then filtering them by mask and trigger flag and testing the real shapes. One collider may own
 * several fixtures, so results are folded back to one entry per collider through its record. Cast
 * joins both kinds of query: colliders around the start come first, then those the ray enters.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/physics/detail/world_impl.h"

namespace tellomi {

using namespace world_detail;

b2Body* PhysicsWorld::Impl::Ground() {
  if (ground == nullptr) {
    // Made on first use. The default definition is a static body without user data, so it has no
    // record of ours.
    b2BodyDef def;
    ground = world.CreateBody(&def);
  }
  return ground;
}

bool PhysicsWorld::Impl::Eligible(const b2Fixture* f, uint32_t mask, bool includeTriggers) {
  return OnMask(*Rec(f), mask, includeTriggers);
}

std::vector<const b2Fixture*> PhysicsWorld::Impl::Containing(b2Vec2 p, uint32_t mask,
                                                             bool includeTriggers) const {
  QueryCollector q;
  const b2Vec2 pad{b2_epsilon, b2_epsilon};
  world.QueryAABB(&q, b2AABB{p - pad, p + pad});
  std::vector<const b2Fixture*> out;
  for (const b2Fixture* f : q.fixtures) {
    // The box query only finds candidates; TestPoint decides. It is false for chain shapes, so
    // edges never contain a point.
    if (Eligible(f, mask, includeTriggers) && f->TestPoint(p)) out.push_back(f);
  }
  return out;
}

void PhysicsWorld::Impl::OverlappingCircle(b2Vec2 center, float radius, uint32_t mask,
                                           bool includeTriggers,
                                           std::vector<const b2Fixture*>& out) const {
  b2CircleShape circle;
  circle.m_p = center;
  circle.m_radius = radius;
  b2Transform identity;
  identity.SetIdentity();
  // The shared scratch buffer saves allocations, but two of these queries must not run at the same
  // time.
  QueryCollector& q = queryScratch;
  q.fixtures.clear();
  const b2Vec2 r{radius, radius};
  world.QueryAABB(&q, b2AABB{center - r, center + r});
  out.clear();
  for (const b2Fixture* f : q.fixtures) {
    if (!Eligible(f, mask, includeTriggers)) continue;
    const b2Shape* shape = f->GetShape();
    for (int32 j = 0; j < shape->GetChildCount(); ++j) {
      // The circle is already in world space, hence the identity. A circle at (1,1) of radius 0.6
      // passes the box query for a unit square at the origin, but fails here, as the corner is
      // about 0.71 away.
      if (b2TestOverlap(&circle, 0, shape, j, identity, f->GetBody()->GetTransform())) {
        out.push_back(f);
        break;
      }
    }
  }
}

// One hit per collider, ordered by handle.
std::vector<ColliderHit> PhysicsWorld::Impl::Hits(const std::vector<const b2Fixture*>& fixtures) {
  std::vector<ColliderHit> out;
  Hits(fixtures, out);
  return out;
}

void PhysicsWorld::Impl::Hits(const std::vector<const b2Fixture*>& fixtures,
                              std::vector<ColliderHit>& out) {
  out.clear();
  for (const b2Fixture* f : fixtures) {
    const ColliderRec* c = Rec(f);
    out.push_back({ColliderId{c->id}, c->desc.userTag});
  }
  // Sorting brings a collider's pieces together so that unique can drop repeats: handles 7, 4, 7
  // become 4, 7.
  std::sort(out.begin(), out.end(),
            [](const ColliderHit& a, const ColliderHit& b) { return a.collider < b.collider; });
  out.erase(std::unique(out.begin(), out.end()), out.end());
}
class PhysicsWorld::Impl::RayCollector : public b2RayCastCallback {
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
    // Returning the fraction clips the ray there, so later reports can only be nearer and the last
    // one kept is the closest.
    return fraction;
  }

 private:
  uint32_t mask_;
  bool includeTriggers_;
  bool all_;
};

std::vector<RayHit> PhysicsWorld::Impl::Cast(Vec2 origin, Vec2 direction, float distance,
                                             uint32_t mask, bool includeTriggers, bool all) const {
  const Vec2 dir = direction.Normalized();
  // Infinite and NaN distances become the longest ray; negative ones become 0.
  float dist = std::isfinite(distance) ? std::max(0.0f, distance) : kMaxRayDistance;
  dist = std::min(dist, kMaxRayDistance);
  std::vector<RayHit> out;
  for (const ColliderHit& h : Hits(Containing(ToB2(origin), mask, includeTriggers))) {
    const ColliderRec* c = Find(h.collider);
    out.push_back({h.collider, h.tag, BodyId{c->body->id}, origin, -dir, 0.0f, 0.0f});
    if (!all) return out;
  }
  // A ray without direction or length still reports the colliders around its start.
  if (dir == Vec2{} || dist <= 0) return out;
  RayCollector rc(mask, includeTriggers, all);
  world.RayCast(&rc, ToB2(origin), ToB2(origin + dir * dist));
  std::stable_sort(rc.hits.begin(), rc.hits.end(),
                   [](const auto& a, const auto& b) { return a.fraction < b.fraction; });
  for (const auto& h : rc.hits) {
    const ColliderRec* c = Rec(h.fixture);
    const ColliderId id{c->id};
    // Hits are sorted by now, so the first per collider is its nearest; colliders around the start
    // are already listed at 0.
    if (std::any_of(out.begin(), out.end(), [id](const RayHit& r) { return r.collider == id; }))
      continue;
    out.push_back({id, c->desc.userTag, BodyId{c->body->id}, FromB2(h.point), FromB2(h.normal),
                   h.fraction, h.fraction * dist});
  }
  return out;
}

}  // namespace tellomi
