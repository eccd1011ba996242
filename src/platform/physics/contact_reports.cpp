/*
 * Turns the contacts Box2D holds after a step into begin, stay and end reports, one run of states
 * per pair of colliders. OnBeginContact captures pairs during the step; BuildReports joins them
 * with the live contacts and the overlaps from CollectUnpaired, merges them by key and compares
 * the result with the pairs of the last build in touching. RepeatReports stands in for a build
 * when nothing changed. A pair is stored with the lower handle first and its normal pointing from
 * a to b. The scratch lists are shared members, so these steps must not run at the same time.
 */
#include <algorithm>
#include <utility>

#include "platform/physics/detail/world_impl.h"

namespace tellomi {

using namespace world_detail;

namespace {

// Box2D only offers the contact functions for ordered shape type pairs, so order them here.
// Returns the point count; the normal points from `a` to `b`.
int CollideShapes(const b2Shape* a, int childA, const b2Transform& xfA, const b2Shape* b,
                  int childB, const b2Transform& xfB, b2WorldManifold* out) {
  // The lower rank must come first: a circle (2) against a chain (0) is swapped, a polygon (1)
  // against a circle (2) is not.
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
  // The shapes and child indexes were swapped in place; the transforms are references and are
  // picked to match.
  const b2Transform& xa = flipped ? xfB : xfA;
  const b2Transform& xb = flipped ? xfA : xfB;
  // Two edges or chains reach none of the calls below, so this zero makes them count as not
  // touching.
  b2Manifold manifold;
  manifold.pointCount = 0;
  b2EdgeShape edge;
  const b2EdgeShape* edgeA = nullptr;
  // A chain is tested one segment at a time. The segment is copied into the local edge, which must
  // outlive edgeA.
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
  // With no points, out is left unfilled; callers may read it only when the count is above 0.
  if (manifold.pointCount == 0) return 0;
  out->Initialize(&manifold, xa, a->m_radius, xb, b->m_radius);
  // The normal was worked out for the swapped order, so it is turned back to the caller's a and b.
  if (flipped) out->normal = -out->normal;
  return manifold.pointCount;
}

}  // namespace

// Velocity of b as seen from a, without the part that comes from rotation: with a at (2, 0) and b
// at (-1, 0) it is (-3, 0).
Vec2 PhysicsWorld::Impl::RelativeVelocity(const ColliderRec& a, const ColliderRec& b) const {
  return FromB2(b.body->body->GetLinearVelocity() - a.body->body->GetLinearVelocity());
}

// `normal` points from a to b; the pair is stored with the lower handle first.
PhysicsWorld::Impl::PairState PhysicsWorld::Impl::MakePair(const ColliderRec* a,
                                                           const ColliderRec* b, bool trigger,
                                                           int pointCount,
                                                           const b2WorldManifold* wm) const {
  PairState s;
  // Handles 9 and 4 are stored as 4 and 9, so both orders give the same key. The normal came in
  // for the old order and is negated below; the relative velocity is computed after the swap and
  // already fits.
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

// Called by Box2D when two fixtures start to touch. The velocity taken here can still be the one
// before the solver changed it. A pair that touches and parts within one step has no live contact
// afterwards, so this capture alone gets it reported as begun.
void PhysicsWorld::Impl::OnBeginContact(b2Contact* c) {
  if (!stepping) return;
  const b2Fixture* fa = c->GetFixtureA();
  const b2Fixture* fb = c->GetFixtureB();
  const bool trigger = fa->IsSensor() || fb->IsSensor();
  // Stays unfilled for a trigger; MakePair does not read it then.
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

// Box2D's tangent speed is along the normal's clockwise turn (normal from A to B); a belt on
// either side carries the other body clockwise round the belt, so the signs agree.
void PhysicsWorld::Impl::OnPreSolve(b2Contact* c) {
  // The two speeds add up: surfaces at 2 and 1.5 give 3.5.
  const float speed =
      Rec(c->GetFixtureA())->desc.surfaceSpeed + Rec(c->GetFixtureB())->desc.surfaceSpeed;
  if (speed != 0) c->SetTangentSpeed(speed);
}

// One joint that forbids contact is enough. The list of a holds all joints between the two, so the
// list of b need not be walked. Box2D applies this rule to its own contacts, but the overlap tests
// in CollectUnpaired go round them.
bool PhysicsWorld::Impl::JointBlocks(b2Body* a, b2Body* b) const {
  for (b2JointEdge* je = a->GetJointList(); je; je = je->next) {
    if (je->other == b && !je->joint->GetCollideConnected()) return true;
  }
  return false;
}

// Fixtures that start a search. A solid on a static body does not, so two static solids are never
// paired, while a kinematic body finds the static solid from its own side.
bool PhysicsWorld::Impl::Seeker(const b2Fixture* f) {
  return f->IsSensor() || f->GetBody()->GetType() == b2_kinematicBody;
}

// Box2D never pairs two non-dynamic bodies, so test those overlaps ourselves.
void PhysicsWorld::Impl::CollectUnpaired(std::vector<PairState>& out) {
  // Duplicates are looked for from here on only: the earlier entries come from Box2D, each with a
  // dynamic body, and cannot match a pair found below.
  const size_t first = out.size();
  QueryCollector& q = scratchQuery;
  for (b2Body* body = world.GetBodyList(); body; body = body->GetNext()) {
    if (body->GetType() == b2_dynamicBody || !body->IsEnabled()) continue;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
      if (!Seeker(f)) continue;
      const ColliderRec* cf = Rec(f);
      const b2Shape* sf = f->GetShape();
      for (int32 i = 0; i < sf->GetChildCount(); ++i) {
        b2AABB box;
        sf->ComputeAABB(&box, body->GetTransform(), i);
        // The collector gathers fixtures from query to query, so it is emptied for each child
        // shape.
        q.fixtures.clear();
        world.QueryAABB(&q, box);
        // A chain comes once per segment proxy; keep the first, in order.
        std::vector<b2Fixture*>& candidates = scratchCandidates;
        candidates.clear();
        for (b2Fixture* g : q.fixtures) {
          if (std::find(candidates.begin(), candidates.end(), g) == candidates.end()) {
            candidates.push_back(g);
          }
        }
        for (b2Fixture* g : candidates) {
          b2Body* other = g->GetBody();
          if (other == body || other->GetType() == b2_dynamicBody) continue;
          // With seekers 3 and 7, 3 handles the pair and 7 skips it. A candidate that is no seeker
          // never queries, so this side takes it whatever the handles are.
          const ColliderRec* cg = Rec(g);
          // Both sides query; let the lower handle do the work.
          if (Seeker(g) && cg->id < cf->id) continue;
          if (!ShouldCollide(*cf, *cg) || JointBlocks(body, other)) continue;
          // A seeker with several child shapes can meet the same fixture once per child; the first
          // child that touches it makes the pair.
          const uint64_t key = PairKey(std::min(cf->id, cg->id), std::max(cf->id, cg->id));
          const bool known = std::any_of(out.begin() + long(first), out.end(),
                                         [key](const PairState& s) { return s.key == key; });
          if (known) continue;
          const bool trigger = f->IsSensor() || g->IsSensor();
          const b2Shape* sg = g->GetShape();
          for (int32 j = 0; j < sg->GetChildCount(); ++j) {
            b2AABB childBox;
            sg->ComputeAABB(&childBox, other->GetTransform(), j);
            // A cheap box test before the exact one, as most shapes have more than the touching
            // child to rule out.
            if (!b2TestOverlap(box, childBox)) continue;
            if (trigger) {
              // A trigger needs only a yes or no, while a solid pair needs points and a normal.
              // Either way the first touching child ends the search.
              if (b2TestOverlap(sf, i, sg, j, body->GetTransform(), other->GetTransform())) {
                out.push_back(MakePair(cf, cg, true, 0, nullptr));
                break;
              }
            } else {
              b2WorldManifold wm;
              // The order f, g here must match cf, cg in MakePair, or the normal would point the
              // wrong way.
              int n = CollideShapes(sf, i, body->GetTransform(), sg, j, other->GetTransform(), &wm);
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

void PhysicsWorld::Impl::BuildReports() {
  // Kept between steps: a busy world would otherwise allocate these every step.
  std::vector<PairState>& now = scratchNow;
  now.clear();
  for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
    // Box2D also lists contacts whose boxes overlap while the shapes are still apart.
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
  // Live contacts first within a pair; captures only fill in what they know better. Ties keep
  // their order: the sort runs over small (key, rank) entries, not the pairs themselves, and
  // stable_sort would take a buffer from the heap every step.
  std::vector<SortEntry>& order = scratchOrder;
  order.clear();
  // The upper half of the rank puts captures after live contacts and the lower half holds the
  // index: a live contact at 5 ranks 5, a capture at 7 ranks 4294967303, and the mask below gets
  // the 7 back.
  for (size_t k = 0; k < now.size(); ++k)
    order.push_back({now[k].key, (uint64_t(now[k].fromBegin) << 32) | uint64_t(k)});
  std::sort(order.begin(), order.end());
  std::vector<PairState>& merged = scratchMerged;
  merged.clear();
  for (const SortEntry& entry : order) {
    const PairState& s = now[size_t(entry.rank & 0xffffffffu)];
    if (merged.empty() || merged.back().key != s.key) {
      merged.push_back(s);
      continue;
    }
    PairState& m = merged.back();
    // The live contact has the velocity after the solver, the capture the one from when the touch
    // began, so only that is taken over. With several captures the last one counts.
    if (s.fromBegin) {
      m.relativeVelocity = s.relativeVelocity;
      continue;
    }
    // Several Box2D contacts (pieces, segments) make one logical pair.
    for (int i = 0; i < s.pointCount && m.pointCount < 2; ++i) {
      // At most two points are kept: a first piece with one point takes one more from the next,
      // and the rest are dropped.
      m.points[size_t(m.pointCount++)] = s.points[size_t(i)];
    }
    if (m.pointCount == 0 && s.pointCount > 0) m.normal = s.normal;
  }

  // Sorted for the binary search below, which asks whether either collider of a pair is listed.
  std::sort(interrupted.begin(), interrupted.end());
  auto wasInterrupted = [this](const PairState& s) {
    return std::binary_search(interrupted.begin(), interrupted.end(), s.a.value) ||
           std::binary_search(interrupted.begin(), interrupted.end(), s.b.value);
  };
  reports.clear();
  auto emit = [this](const PairState& s, ContactKind solid, ContactKind trigger, bool points) {
    Emit(s, solid, trigger, points);
  };
  auto begin = [&](const PairState& s) {
    emit(s, ContactKind::ContactBegin, ContactKind::TriggerEnter, true);
  };
  auto end = [&](const PairState& s) {
    emit(s, ContactKind::ContactEnd, ContactKind::TriggerExit, false);
  };
  size_t i = 0, j = 0;
  // Walks both lists in key order, which needs both sorted; touching is the merged list of the
  // last build. Old keys 2 and 5 against new keys 5 and 8 give an end for 2, a stay for 5 and a
  // begin for 8.
  while (i < touching.size() || j < merged.size()) {
    if (j == merged.size() || (i < touching.size() && touching[i].key < merged[j].key)) {
      end(touching[i++]);
    } else if (i == touching.size() || merged[j].key < touching[i].key) {
      begin(merged[j++]);
    } else {
      // A pair with an interrupted collider still touches, but is reported as ended and begun
      // again in the same step.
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
  // Has to be worked out before interrupted is cleared on the next line.
  settled = !anyAwake && interrupted.empty() &&
            std::none_of(now.begin(), now.end(), [](const PairState& p) { return p.fromBegin; });
  interrupted.clear();
  // The new pairs become the ones to compare with next time, and the old list's storage is kept as
  // scratch.
  touching.swap(merged);
  // Also true for an empty list, so a world without touches counts as repeatable.
  reportsAreStays = std::all_of(reports.begin(), reports.end(), [](const ContactEvent& e) {
    return e.kind == ContactKind::ContactStay || e.kind == ContactKind::TriggerStay;
  });
  repeated = false;
}

// Adds one report, with the kind picked by whether the pair is a trigger. End reports pass points
// as false and leave points, normal and velocity at their defaults.
void PhysicsWorld::Impl::Emit(const PairState& s, ContactKind solid, ContactKind trigger,
                              bool points) {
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
}

// Nothing woke and nothing was changed: every pair stays exactly as last reported.
void PhysicsWorld::Impl::RepeatReports() {
  // After a build that held a begin, the first call rewrites the reports as stays and leaves
  // repeated false; the second finds them already right and sets it true. Ended pairs drop out
  // because touching no longer holds them.
  repeated = reportsAreStays;
  if (reportsAreStays) return;
  reports.clear();
  for (const PairState& s : touching)
    Emit(s, ContactKind::ContactStay, ContactKind::TriggerStay, true);
  reportsAreStays = true;
}

}  // namespace tellomi
