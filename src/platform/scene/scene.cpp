/*
 * Runs a scene's frames, calls component hooks in order and frees what was destroyed. Each
 * component holds a slot in behaviours_; removal nulls the slot instead of shifting the others and
 * bumps behavioursRevision_, which makes the cached hook lists stale. Destroy only marks and
 * queues, and Commit does the freeing, near the end of RunFrame. Activation runs Awake once and
 * then OnEnable, a StartPass later runs Start, and the per-frame hooks pass over components that
 * have not started.
 */
#include "platform/scene/scene.h"

#include <algorithm>

#include "platform/core/log.h"

namespace tellomi {

namespace {
std::vector<SceneSystemFactory>& DefaultSystems() {
  static std::vector<SceneSystemFactory> factories;
  return factories;
}
}  // namespace

bool RegisterDefaultSystem(SceneSystemFactory factory) {
  DefaultSystems().push_back(factory);
  return true;
}

void Scene::AddDefaultSystems() {
  for (SceneSystemFactory f : DefaultSystems()) systems_.push_back(f());
}

Scene::Scene() {
  root_ = std::make_unique<GameObject>(*this, "<root>");
  // The root has no parent to inherit an active state from, so it is set by hand; everything below
  // derives from it.
  root_->activeInHierarchy_ = true;
  root_->awoken_ = true;
  staging_ = std::make_unique<GameObject>(*this, "<staging>");
  // With activeSelf_ off, whatever is built under staging stays inactive, and its Awake waits
  // until SetParent moves it under an active parent.
  staging_->activeSelf_ = false;
}

Scene::~Scene() {
  tearingDown_ = true;
  for (GameObject* o : std::vector<GameObject*>(root_->Children())) Destroy(o);
  for (GameObject* o : std::vector<GameObject*>(staging_->Children())) Destroy(o);
  // Must run before the systems are cleared, since the teardown of each component still calls
  // Forget on them and stops its work in the scheduler.
  Commit();
  systems_.clear();
}

GameObject* Scene::CreateObject(std::string name, GameObject* parent) {
  if (!parent) parent = root_.get();
  auto object = std::make_unique<GameObject>(*this, std::move(name));
  GameObject* raw = object.get();
  parent->AttachChild(std::move(object));
  raw->UpdateActiveInHierarchy(parent->activeInHierarchy_);
  return raw;
}

void Scene::Register(Component* c) {
  // The slot lets a removal find its entry without a search. Compaction in Commit has to rewrite
  // it.
  c->updateSlot_ = behaviours_.size();
  behaviours_.push_back(c);
  ++behavioursRevision_;
}

void Scene::ActivateComponent(Component* c) {
  if (c->destroyed_) return;
  if (!c->awoken_) {
    // Set before the call, so that an Awake which switches its object off and on does not run
    // twice.
    c->awoken_ = true;
    c->Awake();
  }
  // Checked after Awake, which may have disabled or destroyed the component or deactivated its
  // object. enabledState_ records that OnEnable ran, so that each OnDisable is paired with one.
  if (c->enabled_ && !c->enabledState_ && !c->destroyed_ && c->object_->activeInHierarchy_) {
    c->enabledState_ = true;
    startsPending_ = true;
    c->OnEnable();
  }
}

void Scene::DeactivateComponent(Component* c, bool stopSequences) {
  if (c->enabledState_) {
    c->enabledState_ = false;
    c->OnDisable();
  }
  if (stopSequences) scheduler_.StopAll(c);
}

void Scene::OnObjectActivated(GameObject* o) {
  o->awoken_ = true;
  // By index: a hook may add components.
  for (size_t i = 0; i < o->components_.size(); ++i) {
    // A hook can switch the object off midway; the remaining components then wait for its next
    // activation.
    if (!o->activeInHierarchy_) return;
    ActivateComponent(o->components_[i].get());
  }
}

void Scene::OnObjectDeactivated(GameObject* o) {
  for (size_t i = 0; i < o->components_.size(); ++i)
    DeactivateComponent(o->components_[i].get(), true);
}

void Scene::MarkDestroyed(GameObject* o) {
  o->destroyed_ = true;
  // The whole subtree is flagged at once, though only its top is queued, so descendants count as
  // destroyed before the commit too.
  for (GameObject* child : o->childView_) MarkDestroyed(child);
}

void Scene::Destroy(GameObject* object) {
  if (!object || object->destroyed_ || object == root_.get() || object == staging_.get()) return;
  MarkDestroyed(object);
  pendingObjects_.push_back(object);
}

void Scene::Destroy(Component* component) {
  if (!component || component->destroyed_) return;
  component->destroyed_ = true;
  pendingComponents_.push_back(component);
}

void Scene::Commit() {
  // Repeats because OnDisable and OnDestroy may destroy more. Swapping each queue into a local
  // first keeps those additions out of the vector being walked.
  while (!pendingObjects_.empty() || !pendingComponents_.empty()) {
    std::vector<Component*> comps;
    comps.swap(pendingComponents_);
    for (Component* c : comps) {
      GameObject* o = c->object_;
      if (o->destroyed_) continue;  // goes with its object
      DeactivateComponent(c, true);
      if (c->awoken_) c->OnDestroy();
      // Stopped again because OnDestroy may have started new sequences. The scheduler and systems
      // must let go of the pointer before the erase below frees the component.
      scheduler_.StopAll(c);
      scheduler_.CancelAllInvokes(c);
      for (auto& s : systems_) s->Forget(c);
      behaviours_[c->updateSlot_] = nullptr;
      ++behavioursRevision_;
      std::erase_if(o->components_, [c](auto& p) { return p.get() == c; });
    }
    std::vector<GameObject*> objects;
    objects.swap(pendingObjects_);
    // Keep only the topmost of each destroyed subtree; the rest go with it.
    std::vector<GameObject*> tops;
    // If child B and then its parent A were destroyed, both are queued, but only A is kept.
    // Freeing A frees B, so B's pointer must not be used afterwards.
    for (GameObject* o : objects)
      if (!o->parent_ || !o->parent_->destroyed_) tops.push_back(o);
    for (GameObject* o : tops) DestroyNow(o);
  }
  if (behaviours_.size() > 64) {
    size_t live = std::count_if(behaviours_.begin(), behaviours_.end(), [](auto* c) { return c; });
    // With 100 slots, 49 live components trigger compaction and 50 do not. Slots move, so
    // updateSlot_ is rewritten and the revision bumped to drop cached indices.
    if (live * 2 < behaviours_.size()) {
      std::erase(behaviours_, nullptr);
      for (size_t i = 0; i < behaviours_.size(); ++i) behaviours_[i]->updateSlot_ = i;
      ++behavioursRevision_;
    }
  }
}

void Scene::DestroyNow(GameObject* o) {
  // Hooks first, over the whole subtree, while every object still exists.
  std::vector<GameObject*> order;
  auto collect = [&order](auto& self, GameObject* g) -> void {
    order.push_back(g);
    for (GameObject* child : g->childView_) self(self, child);
  };
  collect(collect, o);
  for (GameObject* g : order) {
    // Cleared directly, with the components deactivated here instead of through
    // OnObjectDeactivated. It also keeps ActivateComponent from enabling them again. Every
    // OnDisable in the subtree comes before the first OnDestroy.
    g->activeInHierarchy_ = false;
    for (auto& c : g->components_) DeactivateComponent(c.get(), true);
  }
  for (GameObject* g : order)
    for (auto& c : g->components_) {
      c->destroyed_ = true;
      if (c->awoken_) c->OnDestroy();
      scheduler_.StopAll(c.get());
      scheduler_.CancelAllInvokes(c.get());
      for (auto& s : systems_) s->Forget(c.get());
      behaviours_[c->updateSlot_] = nullptr;
      ++behavioursRevision_;
    }
  if (o->parent_) {
    auto owned = o->parent_->DetachChild(o);
    // Dropping the owner frees the whole subtree, so no pointer in `order` may be used after this.
    owned.reset();
  }
}

template <class F>
void Scene::ForEachBehaviour(uint8_t skip, F&& f) {
  // Each hook has its own cached list, so marking one stale leaves the other two intact.
  HookSlots& hook = hookSlots_[skip == Component::kSkipsFixedUpdate ? 0
                               : skip == Component::kSkipsUpdate    ? 1
                                                                    : 2];
  if (hook.builtAt != behavioursRevision_) {
    hook.slots.clear();
    for (size_t i = 0; i < behaviours_.size(); ++i)
      if (behaviours_[i] && !(behaviours_[i]->skips_ & skip)) hook.slots.push_back(i);
    hook.builtAt = behavioursRevision_;
  }
  // Components added during this phase join from the next phase on. By slot, not pointer: a
  // component removed meanwhile leaves a null slot behind.
  const size_t n = hook.slots.size();
  for (size_t k = 0; k < n; ++k) {
    const size_t slot = hook.slots[k];
    Component* c = slot < behaviours_.size() ? behaviours_[slot] : nullptr;
    if (!c || !c->enabledState_ || !c->started_ || c->destroyed_) continue;
    if (c->skips_ & skip) {
      // The revision starts at 1 and only grows, so 0 never matches it and forces a rebuild on the
      // next call.
      hook.builtAt = 0;  // learned since the list was made: leave it out next time
      continue;
    }
    f(c);
    if (c->skips_ & skip) hook.builtAt = 0;
  }
}

void Scene::StartPass() {
  // Only an enable can make a component due to start; a pass starts every one that is.
  if (!startsPending_) return;
  // Cleared before the loop, so an enable made inside a Start raises it again for the next pass.
  // The loop rereads the size, so components added at the tail can start in this same pass.
  startsPending_ = false;
  for (size_t i = 0; i < behaviours_.size(); ++i) {
    Component* c = behaviours_[i];
    if (c && !c->started_ && c->enabledState_ && !c->destroyed_) {
      c->started_ = true;
      c->Start();
    }
  }
}

void Scene::RunFixedStep() {
  clock_.SetInFixedStep(true);
  // Components act first, so the systems' step sees what FixedUpdate changed.
  ForEachBehaviour(Component::kSkipsFixedUpdate, [](Component* c) { c->FixedUpdate(); });
  for (auto& s : systems_) s->FixedStep(*this, clock_.FixedDeltaTime());
  clock_.SetInFixedStep(false);
}

void Scene::RunUpdate() {
  ForEachBehaviour(Component::kSkipsUpdate, [](Component* c) { c->Update(); });
}

void Scene::RunLateUpdate() {
  ForEachBehaviour(Component::kSkipsLateUpdate, [](Component* c) { c->LateUpdate(); });
}

void Scene::RunFrame(double realDt) {
  clock_.BeginFrame(realDt);
  for (auto& s : systems_) s->BeginFrame(*this);
  StartPass();
  while (clock_.NextFixedStep()) {
    RunFixedStep();
    // Components enabled during a fixed step get their Start before the next step runs.
    StartPass();
  }
  // One more pass before the updates, since a Start may have enabled a component whose slot the
  // previous pass had already gone by.
  StartPass();
  RunUpdate();
  scheduler_.Tick();
  RunLateUpdate();
  // Comes after the last component hook of the frame, so objects destroyed in any phase remain
  // allocated until here, and before EndFrame, so systems see the tree without them.
  Commit();
  for (auto& s : systems_) s->EndFrame(*this);
}

GameObject* Scene::FindPath(std::string_view path) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // Find returns its starting object for an empty path, so this keeps "" and "/" from yielding the
  // root.
  if (path.empty()) return nullptr;
  return root_->Find(path);
}

namespace {

template <class Pred>
GameObject* FindFirst(GameObject* o, Pred& pred) {
  // An inactive object has no active descendants, so its whole subtree can be skipped.
  if (o->IsDestroyed() || !o->ActiveInHierarchy()) return nullptr;
  if (pred(o)) return o;
  for (GameObject* child : o->Children())
    if (GameObject* hit = FindFirst(child, pred)) return hit;
  return nullptr;
}

template <class Pred>
void FindAll(GameObject* o, Pred& pred, std::vector<GameObject*>& out) {
  if (o->IsDestroyed() || !o->ActiveInHierarchy()) return;
  if (pred(o)) out.push_back(o);
  for (GameObject* child : o->Children()) FindAll(child, pred, out);
}

}  // namespace

GameObject* Scene::FindActiveByName(std::string_view name) const {
  auto pred = [name](GameObject* o) { return o->Name() == name; };
  // Starts at the root's children, so the root itself is never a match.
  for (GameObject* o : root_->Children())
    if (GameObject* hit = FindFirst(o, pred)) return hit;
  return nullptr;
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
  auto pred = [tag](GameObject* o) { return o->Tag() == tag; };
  for (GameObject* o : root_->Children())
    if (GameObject* hit = FindFirst(o, pred)) return hit;
  return nullptr;
}

std::vector<GameObject*> Scene::FindAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  auto pred = [tag](GameObject* o) { return o->Tag() == tag; };
  for (GameObject* o : root_->Children()) FindAll(o, pred, out);
  return out;
}

void Scene::BroadcastFocus(bool focused) {
  // The count is fixed up front, so components added by a handler miss this event; indexing
  // survives the reallocation they may cause.
  size_t n = behaviours_.size();
  for (size_t i = 0; i < n; ++i)
    if (Component* c = behaviours_[i]; c && c->enabledState_ && !c->destroyed_)
      c->OnApplicationFocus(focused);
}

void Scene::BroadcastPause(bool paused) {
  size_t n = behaviours_.size();
  for (size_t i = 0; i < n; ++i)
    if (Component* c = behaviours_[i]; c && c->enabledState_ && !c->destroyed_)
      c->OnApplicationPause(paused);
}

size_t Scene::LiveComponentCount() const {
  // Counts filled slots, so disabled components and destroyed ones still awaiting the commit are
  // included.
  return std::count_if(behaviours_.begin(), behaviours_.end(), [](auto* c) { return c; });
}

}  // namespace tellomi
