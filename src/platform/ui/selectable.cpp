/*
 * Turns pointer presses into tint, shrink and clicks. OnPointerDown records the press and the rest
 * scale, Update follows whether the pointer is still inside, and OnPointerUp restores the scale
 * and decides on the click. Button and Toggle receive that click through OnClick, and both send
 * their named calls before running their listeners.
 */
#include "platform/ui/selectable.h"

#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_list.h"

namespace tellomi::ui {

TELLOMI_REGISTER_COMPONENT(Button);
TELLOMI_REGISTER_COMPONENT(Toggle);

namespace {

void RunAll(const std::vector<std::function<void()>>& listeners) {
  // Copied: a listener may add listeners.
  auto copy = listeners;
  for (auto& fn : copy)
    if (fn) fn();
}

// Climbs through nested lists, so a drag of an outer list counts as well as one of the nearest.
bool ScrollingAround(const GameObject& o) {
  for (ScrollList* s = ScrollListAround(o); s; s = ScrollListAround(s->Object()))
    if (s->IsDragging()) return true;
  return false;
}

}  // namespace

void Selectable::Fields(FieldVisitor& v) {
  v("interactable", interactable);
  v("normalColor", normalColor);
  v("pressedColor", pressedColor);
  v("disabledColor", disabledColor);
  v("pressedScale", pressedScale);
  v("targetGraphic", targetGraphic);
}

Graphic* Selectable::TargetGraphic() const {
  if (targetGraphic && !targetGraphic->IsDestroyed()) return targetGraphic;
  return GetComponent<Image>();
}

void Selectable::RefreshTint() {
  Graphic* g = TargetGraphic();
  if (!g) return;
  if (!interactable)
    g->SetTint(disabledColor);
  else
    g->SetTint(pressed_ && pointerInside_ ? pressedColor : normalColor);
}

void Selectable::SetInteractable(bool on) {
  interactable = on;
  // Ending the press here means the later release returns early, with neither a click nor release
  // listeners.
  if (!on) EndPress();
  RefreshTint();
}

void Selectable::OnEnable() {
  UiElement::OnEnable();
  RefreshTint();
}

void Selectable::OnDisable() {
  // Restores the scale, otherwise the next press would take the shrunken scale as its rest scale.
  EndPress();
  UiElement::OnDisable();
}

void Selectable::Update() {
  if (pressed_) {
    if (InputSystem* input = InputSystem::Of(GetScene()))
      pointerInside_ = !pressInside_ || UiContains(Object(), input->PointerScreenPosition());
  }
  // Runs each frame, so direct writes to interactable or the colours show without a call to
  // SetInteractable.
  RefreshTint();
}

void Selectable::EndPress() {
  // Without this guard a call outside a press would overwrite the object's scale with an old
  // restScale_.
  if (!pressed_) return;
  pressed_ = false;
  Object().GetTransform().SetLocalScale(restScale_);
}

void Selectable::OnPointerDown(const PointerEvent& e) {
  if (!interactable || pressed_) return;
  // Measured before the shrink below, at rest size. When the press is off the rect, pressInside_
  // is false and later inside tests are skipped.
  pressInside_ = UiContains(Object(), e.screenPosition);
  pointerInside_ = true;
  pressed_ = true;
  Transform& t = Object().GetTransform();
  restScale_ = t.LocalScale();
  if (pressedScale != 1)
    t.SetLocalScale({restScale_.x * pressedScale, restScale_.y * pressedScale, restScale_.z});
  RefreshTint();
  RunAll(pressListeners_);
}

void Selectable::OnPointerUp(const PointerEvent& e) {
  if (!pressed_) return;
  EndPress();
  // Tested at rest size, so the shrink while held does not move the edge.
  bool inside = !pressInside_ || UiContains(Object(), e.screenPosition);
  // Decided before the release listeners run, so their changes cannot alter it. It needs the
  // list's dragging flag still set, so the release must arrive before the list's Update ends the
  // drag.
  bool click = inside && interactable && !ScrollingAround(Object());
  RefreshTint();
  RunAll(releaseListeners_);
  if (click) OnClick();
}

bool Button::Call(std::string_view method, const MessageArg& arg) {
  if (method == "Click") {
    // A probe only asks whether the method exists, so it is answered without firing the click.
    if (arg.probe) return true;
    Click();
    return true;
  }
  return Selectable::Call(method, arg);
}

void Button::Click() {
  SendUiCalls(onClick, Object(), "onClick");
  RunAll(clickListeners_);
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  ShowGraphic();
}

void Toggle::ShowGraphic() {
  if (graphic && !graphic->IsDestroyed()) graphic->SetActive(isOn);
}

void Toggle::SetIsOn(bool on) {
  if (isOn == on) return;
  // Stored before anything is notified, so handlers read the new value, and one that sets the same
  // value again stops at the check above.
  isOn = on;
  ShowGraphic();
  MessageArg arg;
  arg.i = on ? 1 : 0;
  arg.f = static_cast<float>(arg.i);
  SendUiCalls(onValueChanged, Object(), "onValueChanged", arg);
  // Iterates over a copy, since a listener may add another and reallocate the vector.
  auto copy = listeners_;
  for (auto& fn : copy)
    if (fn) fn(on);
}

}  // namespace tellomi::ui
