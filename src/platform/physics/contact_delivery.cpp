#include <algorithm>
#include <utility>

#include "platform/physics/detail/system_impl.h"
#include "platform/scene/game_object.h"

namespace tellomi {

using namespace physics_detail;  // the system's own bookkeeping types

namespace {

bool Receives(Component* c) {
  return c->IsActiveAndEnabled() && !c->Object().IsDestroyed();
}

}  // namespace

Touch* PhysicsSystem::Impl::FindTouch(uint64_t lo, uint64_t hi) {
  Touch probe;
  probe.key = PairKey(lo, hi);
  auto it = std::lower_bound(touching.begin(), touching.end(), probe, TouchLess);
  return it != touching.end() && it->key == probe.key ? &*it : nullptr;
}

// Pairs of a collider going away end now, before its world collider is gone.
void PhysicsSystem::Impl::QueueExits(const ColliderEntry& e) {
  std::erase_if(touching, [&](const Touch& t) {
    if (t.lo != e.tag && t.hi != e.tag) return false;
    touchingEdited = true;
    heardValid = false;
    if (t.announced) {
      const ColliderEntry* lo = Find(t.lo);
      const ColliderEntry* hi = Find(t.hi);
      if (lo && hi) pendingExits.push_back({SideOf(*lo), SideOf(*hi), t});
    }
    return true;
  });
}

void PhysicsSystem::Impl::QueueExitsOfBody(const BodyEntry& b) {
  for (const ColliderEntry* c : b.colliders) QueueExits(*c);
}

// Exits raised while syncing or while a report is out wait until it is done.
void PhysicsSystem::Impl::FlushExits() {
  if (syncDepth > 0 || deliveryDepth > 0) return;
  // A handler may end more pairs and flush them inside this loop, so each depth has its own
  // list, kept for its capacity.
  const size_t depth = flushDepth++;
  if (flushLists.size() <= depth) flushLists.emplace_back();
  while (!pendingExits.empty()) {
    flushLists[depth].swap(pendingExits);
    for (size_t k = 0; k < flushLists[depth].size(); ++k) {
      const PendingExit p = flushLists[depth][k];
      DeliverSide(Phase::Exit, p.touch, p.lo, p.hi, true);
      DeliverSide(Phase::Exit, p.touch, p.hi, p.lo, false);
    }
    flushLists[depth].clear();
  }
  --flushDepth;
}

void PhysicsSystem::Impl::CollectEvents() {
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
  // Usually already in order: collider handles and tags mostly rise together.
  if (!std::is_sorted(now.begin(), now.end(), TouchLess))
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
  touchingEdited = false;
  heardValid = false;
  // Leaving first, so moving from one zone to the next reads naturally.
  auto exiting = [](const Event& e) { return e.phase == Phase::Exit; };
  if (!std::is_partitioned(events.begin(), events.end(), exiting)) {
    // By hand into a kept list: stable_partition takes a buffer from the heap.
    reordered.clear();
    for (const Event& e : events)
      if (exiting(e)) reordered.push_back(e);
    for (const Event& e : events)
      if (!exiting(e)) reordered.push_back(e);
    events.swap(reordered);
  }
}

// The world repeated its reports, so every pair stays as it was: only the pairs someone may
// hear go out.
void PhysicsSystem::Impl::RepeatStays() {
  if (!heardValid || heardComponents != Component::CreatedCount()) {
    heard.clear();
    for (size_t i = 0; i < touching.size(); ++i) {
      const ColliderEntry* a = Find(touching[i].lo);
      const ColliderEntry* b = Find(touching[i].hi);
      if (a && b &&
          (MayHearStays(SideOf(*a), touching[i].trigger) ||
           MayHearStays(SideOf(*b), touching[i].trigger)))
        heard.push_back(i);
    }
    heardValid = true;
    heardComponents = Component::CreatedCount();
  }
  events.clear();
  for (size_t i : heard) events.push_back({Phase::Stay, touching[i]});
}

// False once every component on the side's objects is known to pass the stay hook by.
bool PhysicsSystem::Impl::MayHearStays(const Side& side, bool trigger) {
  const GameObject* objects[2] = {&side.col->Object(), side.rb ? &side.rb->Object() : nullptr};
  if (objects[1] == objects[0]) objects[1] = nullptr;
  for (const GameObject* o : objects) {
    if (!o) continue;
    for (const auto& c : o->Components())
      if (!c->SkipsStays(trigger)) return true;
  }
  return false;
}

void PhysicsSystem::Impl::DeliverEvents() {
  for (size_t k = 0; k < events.size(); ++k) {
    const Event ev = events[k];
    const uint64_t lo = ev.touch.lo, hi = ev.touch.hi;
    const ColliderEntry* a = Find(lo);
    const ColliderEntry* b = Find(hi);
    if (!a || !b) continue;
    // A pile of drops stays in hundreds of pairs no component takes: pass them by before the
    // lookups. An announced pair needs nothing else from its stay.
    if (ev.phase == Phase::Stay && ev.touch.announced &&
        !MayHearStays(SideOf(*a), ev.touch.trigger) && !MayHearStays(SideOf(*b), ev.touch.trigger))
      continue;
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

Collision2D& PhysicsSystem::Impl::Scratch() {
  if (scratch.size() <= deliveryDepth) scratch.push_back(std::make_unique<Collision2D>());
  return *scratch[deliveryDepth];
}

void PhysicsSystem::Impl::DeliverSide(Phase phase, const Touch& t, const Side& own,
                                      const Side& other, bool ownIsLo) {
  if (phase == Phase::Stay && !MayHearStays(own, t.trigger)) return;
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

}  // namespace tellomi
