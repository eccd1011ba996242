#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/fields.h"
#include "platform/scene/sequence.h"

namespace tellomi {

class GameObject;
class Scene;
class Transform;
class Collider2D;
struct Collision2D;
struct PointerEvent;

// The argument an animation event or a message may carry.
struct MessageArg {
  std::string s;
  int i = 0;
  float f = 0;
  // Set by Answers(): the handler only says that it exists and runs nothing.
  bool probe = false;
};

// A call by name that a component's data makes: `method` on the components of `target`.
struct NamedCall {
  GameObject* target = nullptr;
  std::string_view method;
  // Where the name comes from, for the error: "onClick", "animation 'Press' event".
  std::string what;
};

// A behaviour attached to a scene object. Hooks run in a fixed order, driven by the scene:
// Awake and OnEnable when the object first becomes active in the hierarchy, Start just before
// the first Update, then FixedUpdate / Update / LateUpdate, OnDisable when it or an ancestor is
// deactivated, OnDestroy when the end-of-frame commit removes it.
class Component {
 public:
  Component();
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& Object() const { return *object_; }
  Transform& GetTransform() const;
  Scene& GetScene() const;
  std::string_view TypeName() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const;
  bool IsDestroyed() const { return destroyed_; }

  template <class T>
  T* GetComponent() const;

  // Hooks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The base versions of the per-frame hooks (and of the stay hooks below) note that this
  // component does not take them, so the scene and the physics pass it by from then on.
  virtual void FixedUpdate() { skips_ |= kSkipsFixedUpdate; }
  virtual void Update() { skips_ |= kSkipsUpdate; }
  virtual void LateUpdate() { skips_ |= kSkipsLateUpdate; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnCollisionEnter2D(const Collision2D&) {}
  virtual void OnCollisionStay2D(const Collision2D&) { skips_ |= kSkipsCollisionStay; }
  virtual void OnCollisionExit2D(const Collision2D&) {}
  virtual void OnTriggerEnter2D(Collider2D*) {}
  virtual void OnTriggerStay2D(Collider2D*) { skips_ |= kSkipsTriggerStay; }
  virtual void OnTriggerExit2D(Collider2D*) {}
  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  // The window gained (true) or lost focus; the app went to the background (true) or back.
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}

  // Whether this component is known not to take OnTriggerStay2D (trigger) or OnCollisionStay2D.
  bool SkipsStays(bool trigger) const {
    return skips_ & (trigger ? kSkipsTriggerStay : kSkipsCollisionStay);
  }
  // Components made so far in this process; a change means some object gained one.
  static uint64_t CreatedCount() { return s_created; }

  // The one declaration of the component's data: loading, cloning and the dump use it.
  virtual void Fields(FieldVisitor&) {}
  // Methods callable by name (animation events, messages, delayed calls). Returns whether this
  // component has the method. Every handler tests `arg.probe` first and, when it is set, returns
  // true without running: that is how a scene is checked when it loads.
  virtual bool Call(std::string_view /*method*/, const MessageArg& /*arg*/) { return false; }
  // Whether Call(method) has a handler, asked without running it.
  bool Answers(std::string_view method);
  // The calls by name that this component's data names (button actions, animation events);
  // the loader checks that each has a receiver.
  virtual void NamedCalls(std::vector<NamedCall>& /*out*/) {}

  // Timed sequences owned by this component. Starting one on an inactive object only logs.
  SequenceHandle StartSequence(Sequence sequence);
  void StopSequence(SequenceHandle handle);
  void StopAllSequences();
  bool IsRunning(SequenceHandle handle) const;

  // Delayed calls: after `delay` seconds of game time, call the method by name (or fn).
  void Invoke(std::string method, float delay);
  void Invoke(std::string name, float delay, std::function<void()> fn);
  void InvokeRepeating(std::string method, float delay, float repeat);
  void CancelInvoke(std::string_view name);
  void CancelInvoke();
  bool IsInvoking(std::string_view name) const;

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* object_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enabledState_ = false;  // OnEnable ran and OnDisable has not
  bool started_ = false;
  bool destroyed_ = false;
  size_t updateSlot_ = 0;
  static constexpr uint8_t kSkipsCollisionStay = 1, kSkipsTriggerStay = 2, kSkipsFixedUpdate = 4,
                           kSkipsUpdate = 8, kSkipsLateUpdate = 16;
  uint8_t skips_ = 0;
  static inline uint64_t s_created = 0;
};

}  // namespace tellomi
