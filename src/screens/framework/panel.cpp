/*
 * Opens and closes the two kinds of screen and maps method names to their operations. A Panel is
 * switched on and off directly through its object, while a PanelInterface is only told to close
 * through an animator flag and stays active until something else hides it. StartClosing offers
 * that same flag step for any component and reports whether it could be taken.
 */
#include "screens/framework/panel.h"

#include "platform/animation/animator.h"
#include "platform/scene/game_object.h"

namespace tellomi {

void Panel::Deactive() {
  Object().SetActive(false);
}

void Panel::Active() {
  Object().SetActive(true);
}

bool Panel::Call(std::string_view method, const MessageArg& arg) {
  if (method == "Deactive") return arg.probe || (Deactive(), true);
  if (method == "SetUp") return arg.probe || (SetUp(), true);
  if (method == "Refresh") return arg.probe || (Refresh(), true);
  if (method == "Active") return arg.probe || (Active(), true);
  if (method == "Init") return arg.probe || (Init(), true);
  if (method == "Back") return arg.probe || (Back(), true);
  if (method == "Close") return arg.probe || (Close(), true);
  if (method == "OnBack") return arg.probe || (OnBack(), true);
  return Component::Call(method, arg);
}

Animator* PanelInterface::PanelAnimator() const {
  return Object().GetComponent<Animator>();
}

void PanelInterface::Deactive() {
  if (Animator* anim = PanelAnimator()) anim->SetBool(kCloseFlag, true);
}

void PanelInterface::Active() {
  Object().SetActive(true);
}

// ClosePanel is reachable by name so that the closing animation's end can call it.
bool PanelInterface::Call(std::string_view method, const MessageArg& arg) {
  if (method == "Deactive") return arg.probe || (Deactive(), true);
  if (method == "ClosePanel") return arg.probe || (ClosePanel(), true);
  if (method == "SetUp") return arg.probe || (SetUp(), true);
  if (method == "Active") return arg.probe || (Active(), true);
  return Component::Call(method, arg);
}

bool StartClosing(Component& popup) {
  Animator* anim = popup.Object().GetComponent<Animator>();
  // All the checks come before the flag is set, so a false result leaves the pop-up untouched.
  if (!anim || !popup.Object().ActiveInHierarchy() ||
      !anim->HasParameter(PanelInterface::kCloseFlag))
    return false;
  anim->SetBool(PanelInterface::kCloseFlag, true);
  return true;
}

}  // namespace tellomi
