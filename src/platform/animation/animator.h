#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/animator_controller.h"
#include "platform/animation/clip_binding.h"
#include "platform/scene/component.h"

namespace tellomi {

enum class AnimatorUpdateMode { Scaled, Unscaled };

// Plays a controller's states on its object and the children its clips name. Evaluated in
// Update: time advances, the pose is written, the clip's events fire, then at most one
// transition is taken. Transitions switch at once; there is no blending.
//
// Showing the object (OnEnable) puts the controller back in its default state with every
// parameter at its default. Triggers stay set until a transition consumes them.
class Animator : public Component {
 public:
  // Fields.
  std::string controller;  // asset path of a "tellomi-controller" file
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Scaled;

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void Update() override;
  // The events of every clip its controller plays.
  void NamedCalls(std::vector<NamedCall>& out) override;

  // Replaces the controller (and the `controller` path, which then no longer applies) and
  // restarts from its default state.
  void SetController(ControllerPtr ctl);
  const ControllerPtr& Controller() const { return ctl_; }

  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool HasParameter(std::string_view name) const;

  // Jumps to a state at its start; false (and a warning) for an unknown name.
  bool Play(std::string_view stateName);
  const std::string& CurrentStateName() const;
  bool IsInState(std::string_view stateName) const { return CurrentStateName() == stateName; }
  // Switches are immediate, so this is only ever false; kept for code written against blends.
  bool IsInTransition() const { return false; }
  // Time in the current state over its clip's length: 1.5 is half-way through the second lap
  // (or past the end of a clip that holds its last frame). A state without a clip reads 1.
  float NormalizedTime() const;
  float StateTime() const { return static_cast<float>(time_); }

  // Advances by `dt` seconds of state time, as Update does with the clock's frame time.
  void Evaluate(float dt);

 private:
  void EnsureController();
  void ResetToDefaults();
  void EnterState(int index);
  bool StillCurrent(uint64_t serial) const;
  void FireEvents(const AnimationClip& clip, double from, double to, bool includeFrom,
                  uint64_t serial);
  void TakeTransition(double prevNormalized, double normalized, bool includeFrom);
  bool ConditionsHold(const AnimatorTransition& t) const;
  bool ExitReached(const AnimatorTransition& t, double prev, double now, bool includeFrom) const;
  double Normalized(double time) const;
  int Param(std::string_view name, const char* what) const;
  ClipBinding& BindingFor(int state);

  ControllerPtr ctl_;
  std::string loadedPath_;
  bool triedLoad_ = false;
  std::vector<char> values_;  // per parameter
  int state_ = -1;
  double time_ = 0;
  bool fresh_ = false;   // the state was just entered: events at its very start are still due
  uint64_t serial_ = 0;  // bumped on every state entry so callbacks can tell they were cut off
  std::vector<ClipBinding> bindings_;  // per state, so lookups survive state changes
  std::set<std::string, std::less<>> unheard_;  // event methods nobody answered, warned once
};

}  // namespace tellomi
