/*
 * Runs a button's action through its animator instead of straight from the press. Press checks
 * that the button may react and raises the Active flag; DoActive, called by name later, runs the
 * action and usually lowers the flag again.
 */
#include "screens/framework/press_button.h"

#include "platform/animation/animator.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/ui/selectable.h"
#include "presentation/sound_manager.h"

namespace tellomi {

bool PressButton::Call(std::string_view method, const MessageArg& arg) {
  if (method == "Sfx") return arg.probe || (Sfx(), true);
  if (method == "DoActive") return arg.probe || (DoActive(), true);
  if (method == "Press") return arg.probe || (Press(), true);
  return Component::Call(method, arg);
}

void PressButton::Start() {
  Anim();
}

Animator* PressButton::Anim() {
  // Looked up again on each call while still null, so a press that arrives before Start also finds
  // the animator.
  if (!anim) anim = Object().GetComponent<Animator>();
  return anim;
}

void PressButton::OnPointerDown(const PointerEvent&) {
  if (PressesOnPointerDown()) Press();
}

void PressButton::Press() {
  // A button switched off by its screen takes no press, whatever delivered it.
  if (const auto* control = Object().GetComponent<ui::Selectable>();
      control && !control->interactable)
    return;
  // Asked only after the interactable check, so an override never sees a press on a disabled
  // button.
  if (!AcceptPress()) return;
  if (Animator* a = Anim()) {
    a->SetBool(kActiveFlag, true);
  } else {
    LogWarn("{}: a press button without an animator never acts", Object().Path());
  }
}

void PressButton::Sfx() {
  if (SoundManager* sound = SoundManager::Instance()) sound->ButtonSfx();
}

void PressButton::DoActive() {
  Action();
  // Where the subclass answers false, the flag stays raised after the action.
  if (ResetsAfterAction())
    if (Animator* a = Anim()) a->SetBool(kActiveFlag, false);
}

}  // namespace tellomi
