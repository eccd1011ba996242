/*
 * Connects controls to the input system and to methods called by name. Elements are pointer
 * targets while enabled and answer hit tests from their current placement. When a control fires,
 * SendUiCalls resolves each call's target and argument and sends the message.
 */
#include "platform/ui/ui_element.h"

#include <charconv>

#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/ui/canvas.h"

namespace tellomi::ui {

void UiElement::OnEnable() {
  // The input system is handed this object itself, so a subclass that overrides OnEnable or
  // OnDisable must call the base to keep the two paired.
  if (InputSystem* input = InputSystem::Of(GetScene())) input->AddPointerTarget(this);
}

void UiElement::OnDisable() {
  if (InputSystem* input = InputSystem::Of(GetScene())) input->RemovePointerTarget(this);
}

int UiElement::PointerOrder() const {
  return UiDrawOrder(Object());
}

bool UiElement::HitTest(Vec2 screen) const {
  // The flag is tested first, which spares the walk up the ancestors for elements that take no
  // presses.
  return AcceptsPointer() && UiContains(Object(), screen);
}

Color Multiply(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

Color Graphic::DrawColor() const {
  return Multiply(color, tint_);
}

// The text is always passed on, and the numbers are set only if all of it parses: "2.5" gives
// float 2.5 and integer 2, while "7px" leaves both at their defaults.
MessageArg UiCallArgument(const std::string& argument) {
  MessageArg arg;
  arg.s = argument;
  const char* begin = argument.data();
  const char* end = begin + argument.size();
  float f = 0;
  auto [fp, fe] = std::from_chars(begin, end, f);
  if (fe == std::errc() && fp == end && !argument.empty()) {
    arg.f = f;
    int i = 0;
    auto [ip, ie] = std::from_chars(begin, end, i);
    // The integer is parsed from the text again because a float cannot hold every large one:
    // 16777217 would come back as 16777216.
    arg.i = (ie == std::errc() && ip == end) ? i : static_cast<int>(f);
  }
  return arg;
}

void ListUiCalls(const std::vector<UiCall>& calls, GameObject& self, std::string_view what,
                 std::vector<NamedCall>& out) {
  for (const UiCall& call : calls) {
    if (call.method.empty()) continue;
    out.push_back({call.target ? call.target : &self, call.method, std::string(what)});
  }
}

void SendUiCalls(const std::vector<UiCall>& calls, GameObject& self, std::string_view what,
                 const MessageArg& whenNoArgument) {
  // Copied: a handler may change the list.
  std::vector<UiCall> copy = calls;
  for (const UiCall& call : copy) {
    if (call.method.empty()) continue;
    GameObject* target = call.target ? call.target : &self;
    // A destroyed target is skipped silently; the warning below is for live targets that do not
    // answer.
    if (target->IsDestroyed()) continue;
    MessageArg arg = call.argument.empty() ? whenNoArgument : UiCallArgument(call.argument);
    if (!target->SendMessage(call.method, arg))
      LogWarn("{} of {}: no component of {} has {}", what, self.Path(), target->Path(),
              call.method);
  }
}

}  // namespace tellomi::ui
