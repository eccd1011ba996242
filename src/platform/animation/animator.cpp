/*
 * Plays a controller's states on one game object. Each Update moves play time on, applies the
 * clip's pose, sends the events passed and then takes at most one transition. Play, resets and
 * transitions go through EnterState, which bumps `serial_` so that an evaluation in progress can
 * tell that its state was replaced. `values_` runs parallel to the controller's parameters and
 * `bindings_` to its states, so both are rebuilt when the controller changes.
 */
#include "platform/animation/animator.h"

#include <cctype>
#include <cmath>

#include "platform/content/content_error.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(Animator);

namespace {

// The casts matter: tolower is undefined for negative values, which a plain char may hold.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

void Animator::Fields(FieldVisitor& v) {
  v("controller", controller);
  // The mode goes through the visitor as text and is parsed back, so one path serves both reading
  // and writing. Unknown text leaves updateMode as it was.
  std::string mode = updateMode == AnimatorUpdateMode::Unscaled ? "unscaled" : "scaled";
  v("updateMode", mode);
  if (SameText(mode, "unscaled") || SameText(mode, "unscaledTime"))
    updateMode = AnimatorUpdateMode::Unscaled;
  else if (SameText(mode, "scaled") || SameText(mode, "normal"))
    updateMode = AnimatorUpdateMode::Scaled;
  else
    LogWarn("Animator: updateMode '{}' is not \"scaled\" or \"unscaled\"", mode);
}

void Animator::Awake() {
  EnsureController();
}

// Enabling again starts over: parameters return to their defaults and the default state plays from
// 0. EnsureController alone would change nothing for a path already loaded.
void Animator::OnEnable() {
  EnsureController();
  ResetToDefaults();
}

void Animator::Update() {
  const Clock& clock = GetScene().GetClock();
  Evaluate(updateMode == AnimatorUpdateMode::Unscaled ? clock.UnscaledDeltaTime()
                                                      : clock.DeltaTime());
}

// Lists the methods that clip events would call. It works on a local pointer, so asking does not
// load or restart anything in the animator itself.
void Animator::NamedCalls(std::vector<NamedCall>& out) {
  ControllerPtr ctl = ctl_;
  if (!controller.empty() && controller != loadedPath_) {
    // A broken controller file is reported when the animator starts, as before.
    try {
      ctl = LoadController(controller);
    } catch (const ContentError&) {
      return;
    }
  }
  if (!ctl) return;
  for (const AnimatorState& state : ctl->states) {
    if (!state.clip) continue;
    for (const ClipEvent& e : state.clip->events)
      out.push_back({&Object(), e.method, fmt::format("animation '{}' event", state.clip->name)});
  }
}

void Animator::EnsureController() {
  if (controller.empty() || controller == loadedPath_) return;
  loadedPath_ = controller;  // a broken file is reported once, not every frame
  try {
    ctl_ = LoadController(controller);
  } catch (const ContentError& e) {
    LogError("Animator on '{}': {}", Object().Path(), e.what());
    ctl_.reset();
  }
  // The old state index, values and bindings mean nothing to another controller. After a failed
  // load they stay empty, and Evaluate returns at once.
  state_ = -1;
  values_.clear();
  bindings_.clear();
  if (ctl_) {
    for (auto& p : ctl_->params) values_.push_back(p.defaultValue);
    state_ = ctl_->defaultState;
    time_ = 0;
    fresh_ = true;
    BindingFor(state_);
  }
}

// Clearing both paths stops EnsureController from replacing the controller handed in. Bindings are
// dropped here because BindingFor's size test would miss a new controller with the same number of
// states.
void Animator::SetController(ControllerPtr ctl) {
  controller.clear();
  loadedPath_.clear();
  ctl_ = std::move(ctl);
  bindings_.clear();
  ResetToDefaults();
}

void Animator::ResetToDefaults() {
  values_.clear();
  if (!ctl_) {
    state_ = -1;
    // Counted even without a controller, so an Evaluate whose event removed it stops.
    ++serial_;
    return;
  }
  for (auto& p : ctl_->params) values_.push_back(p.defaultValue);
  EnterState(ctl_->defaultState);
}

// Needs a controller and a valid index. Entering the current state again restarts it.
void Animator::EnterState(int index) {
  state_ = index;
  time_ = 0;
  fresh_ = true;
  ++serial_;
  const ClipPtr& clip = ctl_->states[size_t(index)].clip;
  ClipBinding& binding = BindingFor(index);
  // The first pose shows at once; the start's events wait for the next evaluation.
  if (clip) binding.Apply(0);
}

ClipBinding& Animator::BindingFor(int state) {
  if (bindings_.size() != ctl_->states.size()) bindings_.assign(ctl_->states.size(), {});
  ClipBinding& b = bindings_[size_t(state)];
  b.Bind(&Object(), ctl_->states[size_t(state)].clip);  // no-op when already bound
  return b;
}

// The serial also catches a restart of the same state, which comparing state indexes would miss.
bool Animator::StillCurrent(uint64_t serial) const {
  return serial == serial_ && IsActiveAndEnabled();
}

int Animator::Param(std::string_view name, const char* what) const {
  int i = ctl_ ? ctl_->FindParam(name) : -1;
  if (i < 0) {
    LogWarn("Animator on '{}': no parameter '{}' to {}", Object().Path(), name, what);
    return -1;
  }
  return i;
}

bool Animator::HasParameter(std::string_view name) const {
  return ctl_ && ctl_->FindParam(name) >= 0;
}

void Animator::SetBool(std::string_view name, bool value) {
  EnsureController();
  int i = Param(name, "set");
  if (i < 0) return;
  if (ctl_->params[size_t(i)].type != ParamType::Bool) {
    LogWarn("Animator on '{}': '{}' is a trigger, not a bool", Object().Path(), name);
    return;
  }
  values_[size_t(i)] = value;
}

// For a trigger this tells whether it is still waiting; an unknown name reads as false without a
// warning.
bool Animator::GetBool(std::string_view name) const {
  int i = ctl_ ? ctl_->FindParam(name) : -1;
  return i >= 0 && size_t(i) < values_.size() && values_[size_t(i)];
}

void Animator::SetTrigger(std::string_view name) {
  EnsureController();
  int i = Param(name, "trigger");
  if (i < 0) return;
  if (ctl_->params[size_t(i)].type != ParamType::Trigger) {
    LogWarn("Animator on '{}': '{}' is a bool, not a trigger", Object().Path(), name);
    return;
  }
  // Stays set until a transition that tests it is taken, ResetTrigger clears it or the defaults
  // are restored.
  values_[size_t(i)] = true;
}

void Animator::ResetTrigger(std::string_view name) {
  EnsureController();
  int i = Param(name, "reset");
  if (i >= 0) values_[size_t(i)] = false;
}

// Jumps at once, without regard to transitions, and leaves the parameters alone.
bool Animator::Play(std::string_view stateName) {
  EnsureController();
  int s = ctl_ ? ctl_->FindState(stateName) : -1;
  if (s < 0) {
    LogWarn("Animator on '{}': no state '{}' to play", Object().Path(), stateName);
    return false;
  }
  EnterState(s);
  return true;
}

const std::string& Animator::CurrentStateName() const {
  static const std::string kNone;
  return ctl_ && state_ >= 0 ? ctl_->states[size_t(state_)].name : kNone;
}

// Counts laps: time 3 in a clip of length 2 gives 1.5. Without a clip, or with length 0, the state
// counts as finished at 1.
double Animator::Normalized(double time) const {
  const ClipPtr& clip = ctl_->states[size_t(state_)].clip;
  return clip && clip->length > 0 ? time / clip->length : 1.0;
}

float Animator::NormalizedTime() const {
  return ctl_ && state_ >= 0 ? static_cast<float>(Normalized(time_)) : 0.0f;
}

void Animator::Evaluate(float dt) {
  if (!ctl_ || state_ < 0) return;
  // Held here: an event may swap the controller out from under this frame.
  ControllerPtr hold = ctl_;
  const AnimatorState& s = hold->states[size_t(state_)];
  const uint64_t serial = serial_;
  // Read and cleared before anything below can enter a state, since EnterState sets the flag again
  // for the new one.
  const bool includeFrom = fresh_;
  fresh_ = false;
  const double prev = time_;
  // Time is not wrapped here, so events and exit times can tell one lap from the next. A negative
  // step counts as 0.
  time_ += double(std::max(dt, 0.0f)) * s.speed;
  if (s.clip) {
    BindingFor(state_).Apply(s.clip->ClipTime(static_cast<float>(time_)));
    // A curve can switch the object itself off, so even applying the pose may end this evaluation.
    if (!StillCurrent(serial)) return;
    FireEvents(*s.clip, prev, time_, includeFrom, serial);
    if (!StillCurrent(serial)) return;
  }
  TakeTransition(Normalized(prev), Normalized(time_), includeFrom);
}

void Animator::FireEvents(const AnimationClip& clip, double from, double to, bool includeFrom,
                          uint64_t serial) {
  // One captured pointer keeps the callback in std::function's own storage: no allocation for
  // every animator every frame.
  struct Window {
    Animator* self;
    const AnimationClip* clip;
    uint64_t serial;
  } w{this, &clip, serial};
  ForEachEventIn(clip, from, to, includeFrom, [&w](const ClipEvent& e) {
    bool heard = w.self->Object().SendMessage(e.method, e.arg);
    // insert succeeds once per method name, so an unanswered event in a loop is logged only the
    // first time.
    if (!heard && w.self->unheard_.insert(e.method).second)
      LogWarn("animation '{}' on '{}': no component answers event '{}'", w.clip->name,
              w.self->Object().Path(), e.method);
    return w.self->StillCurrent(w.serial);
  });
}

// All conditions must hold; an empty list passes, which leaves the decision to the exit time.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
  for (const AnimatorCondition& c : t.conditions) {
    bool v = values_[size_t(c.param)] != 0;
    if (ctl_->params[size_t(c.param)].type == ParamType::Trigger ? !v : v != c.equals) return false;
  }
  return true;
}

bool Animator::ExitReached(const AnimatorTransition& t, double prev, double now,
                           bool includeFrom) const {
  const ClipPtr& clip = ctl_->states[size_t(state_)].clip;
  bool looping = clip && clip->loop && clip->length > 0;
  // From 1 upwards the exit time is a plain threshold on total laps: 2.5 means two and a half
  // laps.
  if (!looping || t.exitTime >= 1) return now >= t.exitTime;
  // A looping state offers an exit time below 1 once per lap, at the moment it passes.
  double lap = std::max(0.0, std::ceil(prev - t.exitTime));
  // Finds the first pass not before `prev`. With exit time 0.75, going from 1.7 to 1.8 gives 1.75
  // and exits, while 0.9 to 1.1 also gives 1.75 and waits. Starting exactly on 0.75 moves on a lap
  // unless the state is fresh.
  double at = lap + t.exitTime;
  if (at <= prev && !includeFrom) at += 1;
  return at <= now;
}

void Animator::TakeTransition(double prev, double now, bool includeFrom) {
  // The first transition that qualifies wins, so list order is priority.
  for (const AnimatorTransition& t : ctl_->transitions) {
    if (t.from == AnimatorTransition::kAny) {
      // Without this, an "any" transition on a bool that stays true would restart its own target
      // at every evaluation.
      if (t.to == state_ && !t.canTransitionToSelf) continue;
    } else if (t.from != state_) {
      continue;
    }
    if (!ConditionsHold(t)) continue;
    if (t.hasExitTime && !ExitReached(t, prev, now, includeFrom)) continue;
    // Triggers are used up only by the transition taken; one still waiting for its exit time
    // leaves them set.
    for (const AnimatorCondition& c : t.conditions)
      if (ctl_->params[size_t(c.param)].type == ParamType::Trigger) values_[size_t(c.param)] = 0;
    EnterState(t.to);
    return;
  }
}

}  // namespace tellomi
