#pragma once

#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/scene/component.h"

namespace tellomi::ui {

// A component that can take presses on the user-interface layer. It registers with the scene's
// InputSystem while enabled; its pointer order is its drawing order, and it is hit inside its
// rect (and the clips around it) on an enabled canvas.
class UiElement : public Component, public PointerTarget {
 public:
  void OnEnable() override;
  void OnDisable() override;

  int PointerOrder() const override;
  bool HitTest(Vec2 screen) const override;
  GameObject* PointerObject() override { return &Object(); }

 protected:
  // Whether it takes presses at all right now (raycastTarget and the like).
  virtual bool AcceptsPointer() const { return true; }
};

// Something that draws: a colour and the tint a button puts over it.
class Graphic : public UiElement {
 public:
  Color color = Color::White();
  bool raycastTarget = true;

  // Runtime multiplier (button states); not part of the authored data.
  void SetTint(Color tint) { tint_ = tint; }
  Color Tint() const { return tint_; }
  // color times tint.
  Color DrawColor() const;

 protected:
  bool AcceptsPointer() const override { return raycastTarget; }

 private:
  Color tint_ = Color::White();
};

// A method to call by name when a control fires. A null target means the control's own object.
// A numeric argument is passed as text, integer and float alike.
struct UiCall {
  GameObject* target = nullptr;
  std::string method;
  std::string argument;

  void Fields(FieldVisitor& v) {
    v("target", target);
    v("method", method);
    v("argument", argument);
  }
};

MessageArg UiCallArgument(const std::string& argument);
// The list's calls as the loader checks them; a call without a target goes to `self`.
void ListUiCalls(const std::vector<UiCall>& calls, GameObject& self, std::string_view what,
                 std::vector<NamedCall>& out);
// SendMessage to each call's target; calls nobody answers are logged. Calls without an argument
// pass `whenNoArgument`.
void SendUiCalls(const std::vector<UiCall>& calls, GameObject& self, std::string_view what,
                 const MessageArg& whenNoArgument = {});

Color Multiply(Color a, Color b);

}  // namespace tellomi::ui
