/*
 * Binds scene components to a PhysicsWorld. A fixed step syncs the components in, applies
 * effectors, steps the world, writes poses back and delivers events, in that order. Queries run
 * the same sync before they ask the world, then turn the tags in the hits back into collider
 * components through the system's entries. The frame and step hooks do nothing unless the scene
 * names this very object as its physics system.
 */
#include <algorithm>
#include <utility>

#include "platform/physics/detail/system_impl.h"
#include "platform/physics/physics2d.h"
#include "platform/physics/physics_settings.h"
#include "platform/scene/game_object.h"

namespace tellomi {

using namespace physics_detail;  // the system's own bookkeeping types

namespace {

// Not owned. Follows whichever system was built, began a frame or ran a fixed step last, so with
// several scenes alive it can change between calls.
PhysicsSystem* g_current = nullptr;

}  // namespace

// --- the fixed step --------------------------------------------------------------------------

void PhysicsSystem::Impl::Step(float dt) {
  SyncAll();
  // Has to come before world.Step, which is where forces are integrated.
  ApplyEffectors();
  world.Step(dt);
  // Bodies that did not move leave their transforms as they are.
  if (!world.MovedNothing()) WriteBack();
  // The short path needs both conditions: the world repeats its reports, and touchingEdited is
  // unset. If either fails, the events are collected in full.
  if (world.ReportsRepeat() && !touchingEdited)
    RepeatStays();
  else
    CollectEvents();
  // Comes after WriteBack, so handlers see the transforms of this step.
  DeliverEvents();
}

RaycastHit2D PhysicsSystem::Impl::ToHit(const RayHit& h) const {
  const ColliderEntry* e = Find(h.tag);
  // Hits carry a tag, not a pointer, so a tag without an entry ends as an empty hit. RaycastAll
  // tests each result for that.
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

std::vector<Collider2D*> PhysicsSystem::Impl::ToColliders(
    const std::vector<ColliderHit>& hits) const {
  std::vector<Collider2D*> out;
  ToColliders(hits, out);
  return out;
}

void PhysicsSystem::Impl::ToColliders(const std::vector<ColliderHit>& hits,
                                      std::vector<Collider2D*>& out) const {
  // Scratch storage shared by all conversions on this system. It keeps its capacity between
  // queries, but two conversions must not overlap.
  std::vector<const ColliderEntry*>& found = queryEntries;
  found.clear();
  for (const ColliderHit& h : hits)
    if (const ColliderEntry* e = Find(h.tag)) found.push_back(e);
  // Creation order: world handles change when a collider is rebuilt.
  std::sort(found.begin(), found.end(),
            [](const ColliderEntry* a, const ColliderEntry* b) { return a->tag < b->tag; });
  // Replaces what the caller had in the vector; nothing is appended to it.
  out.clear();
  for (const ColliderEntry* e : found) out.push_back(e->col);
}

// --- PhysicsSystem ---------------------------------------------------------------------------

namespace {
std::unique_ptr<SceneSystem> MakePhysicsSystem() {
  return std::make_unique<PhysicsSystem>();
}
// The registration is the side effect of initialising this constant, so it runs during static
// initialisation.
const bool g_registered = RegisterDefaultSystem(&MakePhysicsSystem);
}  // namespace

PhysicsSystem::PhysicsSystem() : impl_(std::make_unique<Impl>(this)) {
  (void)g_registered;
  impl_->ApplySettings();
  g_current = this;
}

PhysicsSystem::~PhysicsSystem() {
  // A later system may have taken the slot since; it must keep it.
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
  // Same check as in BeginFrame, so a step that runs before the first frame start still adopts the
  // scene before simulating.
  if (!impl_->adopted) impl_->Adopt(scene);
  impl_->Step(dt);
}

void PhysicsSystem::EndFrame(Scene& scene) {
  if (Of(scene) != this) return;
  impl_->Hook(scene);
}

// Drops the system's references to one component. The system_ tests leave alone a component that
// another system holds or that none does, and other component types pass through without effect.
void PhysicsSystem::Forget(Component* c) {
  if (auto* col = dynamic_cast<Collider2D*>(c)) {
    if (col->system_ == this) impl_->RemoveCollider(*col);
  } else if (auto* rb = dynamic_cast<Rigidbody2D*>(c)) {
    if (rb->system_ == this) impl_->RemoveBody(*rb);
    // Outside the system_ test on purpose of order: links to the body are dropped even when the
    // body itself is not held here.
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
  // Settings are applied before the read, so the answer does not wait for the next step to pick
  // them up.
  impl_->ApplySettings();
  return impl_->world.GetGravity();
}

RaycastHit2D PhysicsSystem::Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t layerMask,
                                    bool hitTriggers) {
  // Edits made to components since the last step must reach the world first, or the ray would test
  // old poses.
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
  std::vector<Collider2D*> out;
  OverlapCircleAll(center, radius, layerMask, out);
  return out;
}

void PhysicsSystem::OverlapCircleAll(Vec2 center, float radius, uint32_t layerMask,
                                     std::vector<Collider2D*>& out) {
  impl_->SyncAll();
  // Triggers are included here, unlike in the raycasts, where the caller decides. queryHits is
  // another shared scratch vector.
  impl_->world.OverlapCircle(center, radius, layerMask, true, impl_->queryHits);
  impl_->ToColliders(impl_->queryHits, out);
}

std::vector<Collider2D*> PhysicsSystem::OverlapPointAll(Vec2 point, uint32_t layerMask) {
  impl_->SyncAll();
  return impl_->ToColliders(impl_->world.OverlapPoint(point, layerMask, true));
}

// Picks the collider with the lowest z under the point. With z values 2, 0, 0 in creation order,
// the second beats the first and the third then replaces the second through the <= test.
Collider2D* PhysicsSystem::PickCollider(Vec2 world) {
  Collider2D* best = nullptr;
  float bestZ = 0;
  // Sorted by creation, so among equals the newest wins.
  for (Collider2D* c : OverlapPointAll(world, kDefaultRaycastLayers)) {
    // The query can still return colliders of destroyed objects.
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

}  // namespace tellomi
