#pragma once

#include <string_view>

#include "platform/scene/component.h"

namespace tellomi {

class Animator;

// A button that acts only when its press animation has played: a press sets the animator flag
// "Active", the animation calls Sfx() for the click and, at its end, DoActive(), which runs the
// action and clears the flag again. The shared controller is animations/ui/press_button.json.
class PressButton : public Component {
 public:
  static constexpr std::string_view kActiveFlag = "Active";

  // Taken when the object starts (or at the first press, if that comes first).
  Animator* anim = nullptr;

  bool Call(std::string_view method, const MessageArg& arg) override;
  void Start() override;
  void OnPointerDown(const PointerEvent& e) override;

  // Starts the press animation. Buttons without a pointer-down step get it from a click.
  void Press();
  virtual void Sfx();
  void DoActive();

 protected:
  virtual void Action() = 0;
  // False for the buttons that only start from a click.
  virtual bool PressesOnPointerDown() const { return true; }
  // False for the buttons whose flag stays set until they are shown again.
  virtual bool ResetsAfterAction() const { return true; }
  // Whether this press may start the animation.
  virtual bool AcceptPress() { return true; }
  Animator* Anim();
};

}  // namespace tellomi
