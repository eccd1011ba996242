/*
 * Turns the world's own records into Box2D mass data and fixtures, and surrounds the solver step
 * with commanded moves and frozen axes. Moves wait in a queue of body records; BeforeStep converts
 * them into velocities, and AfterStep puts the old velocities back, pins frozen axes and empties
 * the queue. The two must run as a pair around one world step, because the second uses positions
 * and velocities saved by the first. Fixtures point back to their collider record, so that record
 * has to outlive them.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/log.h"
#include "platform/physics/detail/world_impl.h"

namespace tellomi {

using namespace world_detail;

// --- mass ------------------------------------------------------------------------------------

void PhysicsWorld::Impl::ApplyMass(BodyRec& r) {
  b2Body* b = r.body;
  if (b->GetType() != b2_dynamicBody) {
    r.mass = 0;
    return;
  }
  // Start again from the densities, so that an earlier override or frozen mass does not feed into
  // the new figures.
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
  // Box2D gives the inertia about the body's origin. Take off the share due to the centre's
  // offset, scale the rest with the mass, and add the share for the new mass below: natural mass
  // 2, inertia 5, centre 1 away and target 6 give (5 - 2) * 3 = 9, then 9 + 6 * 1 = 15.
  const float centralI = std::max(0.0f, md.I - natural * dist2) * ratio;
  // The record keeps the intended mass, even when the solver is given kFrozenMass.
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

// --- fixtures --------------------------------------------------------------------------------

void PhysicsWorld::Impl::CreateFixtures(ColliderRec& c) {
  b2FixtureDef def;
  def.friction = c.desc.friction;
  def.restitution = c.desc.restitution;
  def.density = c.desc.density;
  def.isSensor = c.desc.isTrigger;
  // The record's address must not change while the fixture lives; AddCollider later moves only the
  // owning pointer.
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
      // These are half extents, hence the 4: 0.5 by 0.25 is an area of 0.5. A box under the limit
      // gets no fixture.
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
          // The ghost vertices extend the end segments straight on: (0,0), (1,0) gets (-1,0)
          // before and (2,0) after. A loop of only two points is built this way too.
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

void PhysicsWorld::Impl::DestroyFixtures(ColliderRec& c) {
  for (b2Fixture* f : c.fixtures) c.body->body->DestroyFixture(f);
  c.fixtures.clear();
}

ColliderId PhysicsWorld::Impl::AddCollider(BodyRec* r, std::unique_ptr<ColliderRec> c,
                                           const ColliderDesc& desc) {
  // CreateFixtures reads the body and the corrected desc, so both are set before it runs.
  c->id = nextId++;
  c->body = r;
  c->desc = desc;
  if (desc.layer < 0 || desc.layer >= kPhysicsLayerCount) {
    LogWarn("physics: collider layer {} out of range, using 0", desc.layer);
    c->desc.layer = 0;
  }
  // With zero as the first argument, std::max turns NaN into 0 as well as negatives.
  c->desc.density = std::max(0.0f, desc.density);
  c->desc.friction = std::max(0.0f, desc.friction);
  c->desc.restitution = std::max(0.0f, desc.restitution);
  CreateFixtures(*c);
  r->colliders.push_back(c.get());
  ColliderId id{c->id};
  colliders.emplace(c->id, std::move(c));
  // Adding a fixture with density makes Box2D recompute the mass, which would drop an override or
  // the frozen mass.
  ApplyMass(*r);
  return id;
}

void PhysicsWorld::Impl::RemoveCollider(ColliderRec& c) {
  BodyRec* r = c.body;
  DestroyFixtures(c);
  std::erase(r->colliders, &c);
  // This frees c, so its fixtures and the body's pointer to it have to go first.
  colliders.erase(c.id);
}

void PhysicsWorld::Impl::Refilter(ColliderRec& c) {
  for (b2Fixture* f : c.fixtures) f->Refilter();
}

void PhysicsWorld::Impl::MarkInterrupted(const BodyRec& r) {
  for (const ColliderRec* c : r.colliders) interrupted.push_back(c->id);
}

// Sleeping bodies are not updated against a static or kinematic body teleported onto them.
void PhysicsWorld::Impl::WakeNeighbours(b2Body* b) {
  // Searches around the body's current transform, so call it after SetTransform. Only bounding
  // boxes are compared, so a body that is merely close may be woken too.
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

// --- stepping --------------------------------------------------------------------------------

void PhysicsWorld::Impl::Queue(BodyRec& r) {
  // The flag keeps a body in the list once, even when it is both moved and rotated before a step.
  if (!r.queued) {
    r.queued = true;
    queued.push_back(&r);
  }
}

b2Vec2 PhysicsWorld::Impl::FrozenMask(const BodyRec& r) const {
  return {r.freezeX ? 0.0f : 1.0f, r.freezeY ? 0.0f : 1.0f};
}

void PhysicsWorld::Impl::BeforeStep(float dt) {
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
    // Passing false leaves a sleeping body asleep.
    b->ApplyForceToCenter({r->freezeX ? -g.x : 0.0f, r->freezeY ? -g.y : 0.0f}, false);
  }
  for (BodyRec* r : queued) {
    b2Body* b = r->body;
    // The solver does not move static bodies, so the target is applied directly.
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
        // Inverts Box2D's integration, v' = (v + dt * g) / (1 + dt * damping). To rise 0.1 in 0.02
        // s needs 5; with gravity -10 and damping 0.5 this sets 1.01 * 5 + 0.2 = 5.25, which
        // integrates back to 5.
        v = (1.0f + dt * b->GetLinearDamping()) * v - dt * g;
      }
      b->SetLinearVelocity(v);
    }
    // Otherwise AfterStep would pull the frozen axes back to where the body stood before the move.
    if (r->Frozen() && r->moving) r->frozenAt = r->moveTarget;
    b->SetAwake(true);
  }
}

void PhysicsWorld::Impl::AfterStep() {
  for (BodyRec* r : queued) {
    b2Body* b = r->body;
    if (b->GetType() != b2_staticBody) {
      if (b->GetType() == b2_kinematicBody) {
        // Removes whatever the solver's rounding or speed cap left between the body and its
        // target.
        const b2Vec2 p = r->moving ? ToB2(r->moveTarget) : b->GetPosition();
        b->SetTransform(p, r->rotating ? r->rotateTarget : b->GetAngle());
      }
      // The travel velocity served this step only; left in place, it would carry the body past the
      // target.
      if (r->moving) b->SetLinearVelocity(r->savedVelocity);
      if (r->rotating) b->SetAngularVelocity(r->savedAngularVelocity);
    }
    r->moving = r->rotating = r->queued = false;
  }
  queued.clear();
  // Counted after the velocities are restored, since setting a non-zero velocity wakes a body.
  anyAwake = false;
  for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
    anyAwake = anyAwake || (b->GetType() != b2_staticBody && b->IsAwake());
    BodyRec* r = Rec(b);
    if (r == nullptr || !r->Frozen() || !b->IsEnabled()) continue;
    b2Vec2 p = b->GetPosition();
    const b2Vec2 want{r->freezeX ? r->frozenAt.x : p.x, r->freezeY ? r->frozenAt.y : p.y};
    // Contacts can still push a frozen axis, so put it back, but leave bodies that did not drift
    // untouched.
    if (want.x != p.x || want.y != p.y) b->SetTransform(want, b->GetAngle());
    b2Vec2 v = b->GetLinearVelocity();
    b->SetLinearVelocity({r->freezeX ? 0.0f : v.x, r->freezeY ? 0.0f : v.y});
  }
}

}  // namespace tellomi
