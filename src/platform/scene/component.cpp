/*
 * Connects a component to its object, its scene and the scene's scheduler. Enabling goes to the
 * scene, while sequences and delayed calls go to the scheduler with this component as their owner,
 * which is how they are later stopped as a group. The accessors and the scheduler calls go through
 * object_ without a check, so the component must be attached to an object first.
 */
#include "platform/scene/component.h"

#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace tellomi {

Component::Component() {
  ++s_created;
}
Component::~Component() = default;

bool Component::Answers(std::string_view method) {
  MessageArg probe;
  probe.probe = true;
  return Call(method, probe);
}

Transform& Component::GetTransform() const {
  return object_->GetTransform();
}
Scene& Component::GetScene() const {
  return object_->GetScene();
}
std::string_view Component::TypeName() const {
  return ComponentTypeName(*this);
}

bool Component::IsActiveAndEnabled() const {
  return enabled_ && !destroyed_ && object_ && object_->ActiveInHierarchy();
}

// On an inactive object only the flag changes; the scene is told just when the object is active in
// the hierarchy.
void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!object_ || destroyed_ || !object_->ActiveInHierarchy()) return;
  Scene& scene = GetScene();
  if (enabled)
    scene.ActivateComponent(this);
  else
    scene.DeactivateComponent(this, false);
}

SequenceHandle Component::StartSequence(Sequence sequence) {
  // enabled_ is not tested, so a disabled component on an active object can still start sequences.
  if (!object_ || !object_->ActiveInHierarchy() || destroyed_) {
    LogWarn("sequence not started: {} on '{}' is inactive", TypeName(),
            object_ ? object_->Path() : std::string("?"));
    return {};
  }
  return GetScene().GetScheduler().Start(this, std::move(sequence));
}

void Component::StopSequence(SequenceHandle handle) {
  GetScene().GetScheduler().Stop(handle);
}
void Component::StopAllSequences() {
  GetScene().GetScheduler().StopAll(this);
}
bool Component::IsRunning(SequenceHandle handle) const {
  return GetScene().GetScheduler().IsRunning(handle);
}

void Component::Invoke(std::string method, float delay) {
  // A separate copy, because the order in which the arguments below are evaluated is unspecified
  // and the lambda still needs method intact.
  std::string name = method;
  GetScene().GetScheduler().Invoke(this, std::move(name), delay, [this, method] {
    if (!Call(method, {})) LogWarn("{} has no method '{}' to invoke", TypeName(), method);
  });
}

void Component::Invoke(std::string name, float delay, std::function<void()> fn) {
  GetScene().GetScheduler().Invoke(this, std::move(name), delay, std::move(fn));
}

void Component::InvokeRepeating(std::string method, float delay, float repeat) {
  std::string name = method;
  // Unlike the single Invoke, the result of Call is ignored, so an unknown method name repeats
  // without a warning.
  GetScene().GetScheduler().Invoke(
      this, std::move(name), delay, [this, method] { Call(method, {}); }, repeat);
}

void Component::CancelInvoke(std::string_view name) {
  GetScene().GetScheduler().CancelInvoke(this, name);
}
void Component::CancelInvoke() {
  GetScene().GetScheduler().CancelAllInvokes(this);
}
bool Component::IsInvoking(std::string_view name) const {
  return GetScene().GetScheduler().IsInvoking(this, name);
}

}  // namespace tellomi
