#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/clock.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scheduler.h"

namespace tellomi {

class Scene;

// An engine service that lives with the scene: physics, input, drawing. The scene calls these at
// fixed points of the frame.
class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  // Before anything else in the frame: input dispatch.
  virtual void BeginFrame(Scene&) {}
  // After the step handlers of one fixed step: the physics step and its reports.
  virtual void FixedStep(Scene&, float /*dt*/) {}
  // After the commit of the frame.
  virtual void EndFrame(Scene&) {}
  // A component is about to be removed: drop every pointer to it.
  virtual void Forget(Component*) {}
};

using SceneSystemFactory = std::unique_ptr<SceneSystem> (*)();
// Engine services that every game scene gets (physics, tweens...), registered at static-init.
bool RegisterDefaultSystem(SceneSystemFactory factory);

class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Clock& GetClock() { return clock_; }
  Scheduler& GetScheduler() { return scheduler_; }

  // A new object, active, at the top level or under `parent`.
  GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
  // Objects built here stay inactive in the hierarchy until moved into the scene.
  GameObject* StagingRoot() { return staging_.get(); }
  GameObject* Root() { return root_.get(); }
  const std::vector<GameObject*>& RootObjects() const { return root_->Children(); }

  // Deferred to the end-of-frame commit; until then the object is marked and ignored by searches.
  void Destroy(GameObject* object);
  void Destroy(Component* component);
  // Runs the commit now (tests and loaders outside a frame).
  void Commit();

  // "/A/B" or "A/B" from the top level, inactive objects included.
  GameObject* FindPath(std::string_view path) const;
  // Any active object with this name, in tree order.
  GameObject* FindActiveByName(std::string_view name) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindAllWithTag(std::string_view tag) const;
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (GameObject* o : root_->Children())
      if (!o->IsDestroyed())
        if (T* t = o->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }

  template <class T>
  T* System() const {
    for (auto& s : systems_)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }
  // Adds one of each registered default system.
  void AddDefaultSystems();
  template <class T>
  T* AddSystem(std::unique_ptr<T> system) {
    T* raw = system.get();
    systems_.push_back(std::move(system));
    return raw;
  }

  // One whole frame without drawing: input, fixed steps, updates, sequences, late updates,
  // commit.
  void RunFrame(double realDt);

  // Frame phases, public for tests that need to interleave them.
  void StartPass();
  void RunFixedStep();
  void RunUpdate();
  void RunLateUpdate();

  size_t LiveComponentCount() const;

  // App events for every active, enabled component.
  void BroadcastFocus(bool focused);
  void BroadcastPause(bool paused);

 private:
  friend class GameObject;
  friend class Component;

  void Register(Component* c);
  void ActivateComponent(Component* c);  // Awake (once) and OnEnable
  void DeactivateComponent(Component* c, bool stopSequences);
  void OnObjectActivated(GameObject* o);    // o became active in the hierarchy
  void OnObjectDeactivated(GameObject* o);  // o stopped being active in the hierarchy
  void DestroyNow(GameObject* o);
  void MarkDestroyed(GameObject* o);
  // Every started, enabled component not known to pass the hook by (`skip`).
  template <class F>
  void ForEachBehaviour(uint8_t skip, F&& f);

  Clock clock_;
  Scheduler scheduler_{clock_};
  std::unique_ptr<GameObject> root_;
  std::unique_ptr<GameObject> staging_;
  std::vector<std::unique_ptr<SceneSystem>> systems_;
  bool startsPending_ = true;
  std::vector<Component*> behaviours_;  // every live component in creation order; null = removed
  // Per frame hook (fixed, update, late): the slots in `behaviours_` of components that may take
  // it, rebuilt when `behaviours_` changes or some component turned out to pass the hook by.
  struct HookSlots {
    std::vector<size_t> slots;
    uint64_t builtAt = 0;  // behavioursRevision_ then; 0: stale
  };
  HookSlots hookSlots_[3];
  uint64_t behavioursRevision_ = 1;
  std::vector<GameObject*> pendingObjects_;
  std::vector<Component*> pendingComponents_;
  bool tearingDown_ = false;
};

}  // namespace tellomi
