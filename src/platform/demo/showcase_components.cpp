/*
 * Animates scene objects from their fields. Spinner and TextureScroller step a value each frame,
 * while DemoPathMover hands its whole motion to a tween once. The button and the pop-up work in a
 * loop with their Animator: a method sets a parameter, and a later message through Call finishes
 * the job, with DoActive clearing the flag and ClosePanel hiding the object. DemoPopupCycle uses
 * the same Close path and waits for the pop-up to be hidden before it goes on.
 */
#include "platform/demo/showcase_components.h"

#include <cmath>

#include "platform/animation/animator.h"
#include "platform/animation/animator_controller.h"
#include "platform/animation/tween.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/geometry/easing.h"
#include "platform/graphics/renderers.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(Spinner);
TELLOMI_REGISTER_COMPONENT(TextureScroller);
TELLOMI_REGISTER_COMPONENT(DemoPathMover);
TELLOMI_REGISTER_COMPONENT(DemoButtonFx);
TELLOMI_REGISTER_COMPONENT(DemoPopup);
TELLOMI_REGISTER_COMPONENT(DemoPopupCycle);

void Spinner::Update() {
  const Clock& clock = GetScene().GetClock();
  float dt = unscaledTime ? clock.UnscaledDeltaTime() : clock.DeltaTime();
  Transform& t = GetTransform();
  // Wrapped so the angle keeps its precision in a long session.
  t.SetLocalRotationZ(std::fmod(t.LocalRotationZ() + speed * dt, 360.0f));
}

void TextureScroller::Update() {
  auto* line = GetComponent<LineRenderer>();
  if (!line) return;
  float dt = GetScene().GetClock().DeltaTime();
  Vec2& o = line->textureOffset;
  // Keeps only the fraction of a repeat. fmod keeps the sign, so a negative speed gives offsets
  // between -1 and 0.
  o = {std::fmod(o.x + speed.x * dt, 1.0f), std::fmod(o.y + speed.y * dt, 1.0f)};
}

void DemoPathMover::Start() {
  if (points.empty() || duration <= 0) return;
  PathOptions options;
  options.closed = closed;
  options.catmullRom = smooth;
  options.orientToPath = orientToPath;
  bool known = false;
  Ease e = ParseEase(ease, &known);
  // An unknown name is only logged; the tween still starts with the ease ParseEase returned.
  if (!known) LogWarn("'{}': unknown ease '{}'", Object().Path(), ease);
  TweenRunner::Of(GetScene())
      .MovePath(&Object(), points, duration, options)
      .SetEase(e)
      .SetLoops(loops, yoyo ? LoopType::Yoyo : LoopType::Restart);
}

Animator* DemoButtonFx::Target() {
  return animator ? animator : GetComponent<Animator>();
}

void DemoButtonFx::Start() {
  if (autoPressInterval > 0) InvokeRepeating("Press", autoPressDelay, autoPressInterval);
}

void DemoButtonFx::Press() {
  ++presses;
  // The press is counted even when there is no Animator to show it.
  if (Animator* a = Target()) a->SetBool("Active", true);
}

bool DemoButtonFx::Call(std::string_view method, const MessageArg& arg) {
  if (method == "Press") {
    if (arg.probe) return true;
    Press();
    return true;
  }
  if (method == "Sfx") {
    if (arg.probe) return true;
    ++sfxCount;
    LogInfo("'{}': sfx {}", Object().Path(), arg.s.empty() ? "button" : arg.s);
    return true;
  }
  if (method == "DoActive") {
    if (arg.probe) return true;
    ++activeCount;
    LogInfo("'{}': active", Object().Path());
    // Clears what Press set, so that the next Press changes the flag again.
    if (Animator* a = Target()) a->SetBool("Active", false);
    return true;
  }
  return Component::Call(method, arg);
}

Animator* DemoPopup::Target() {
  return animator ? animator : GetComponent<Animator>();
}

bool DemoPopup::Call(std::string_view method, const MessageArg& arg) {
  if (method == "Close") {
    if (arg.probe) return true;
    Close();
    return true;
  }
  if (method == "ClosePanel") {
    if (arg.probe) return true;
    ClosePanel();
    return true;
  }
  return Component::Call(method, arg);
}

void DemoPopup::OnEnable() {
  ++opens;
  // ClosePanel leaves closing_ true, so without this a pop-up shown again would ignore Close.
  closing_ = false;
}

void DemoPopup::Close() {
  if (closing_) return;
  closing_ = true;
  ++closeRequests;
  Animator* a = Target();
  const AnimatorController* ctl = a ? a->Controller().get() : nullptr;
  // -1 covers a missing Animator or controller as well as a missing parameter, so one test below
  // handles all three.
  int param = ctl ? ctl->FindParam("Close") : -1;
  if (param < 0) {
    // Nothing would ever play ClosePanel, so close at once rather than stay up for good.
    LogWarn("'{}': no animator with a Close parameter; closing at once", Object().Path());
    ClosePanel();
    return;
  }
  // The game's dialogs use a flag, newer controllers a trigger; either starts the clip.
  if (ctl->params[size_t(param)].type == ParamType::Trigger)
    a->SetTrigger("Close");
  else
    a->SetBool("Close", true);
}

void DemoPopup::ClosePanel() {
  ++closes;
  Object().SetActive(false);
}

void DemoPopupCycle::Start() {
  // Shown and Cycle use popup without a check and rely on this one.
  if (!popup) {
    LogWarn("'{}': no pop-up to cycle", Object().Path());
    return;
  }
  StartSequence(Cycle());
}

bool DemoPopupCycle::Shown() const {
  return popup->Object().ActiveSelf();
}

Sequence DemoPopupCycle::Cycle() {
  for (;;) {
    popup->Object().SetActive(true);
    double shownAt = GetScene().GetClock().Time();
    // Named awaitables that capture only `this` and a number: g++ 12 can free a temporary
    // lambda's captures inside co_await.
    WaitUntil due{[this, shownAt] {
      // Ends early when something else hides the pop-up. With shownAt 10 and openSeconds 3 it
      // otherwise ends at time 13.
      return !Shown() || GetScene().GetClock().Time() - shownAt >= openSeconds;
    }};
    co_await due;
    if (Shown()) popup->Close();  // no-op when a press already started it
    // Waits for the hide itself, since Close may only start the closing clip. The closed time
    // counts from that point, not from the request.
    WaitUntil gone{[this] { return !Shown(); }};
    co_await gone;
    co_await WaitSeconds{closedSeconds};
  }
}

}  // namespace tellomi
