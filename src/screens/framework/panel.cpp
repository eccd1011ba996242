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
  if (method == "Deactive") return Deactive(), true;
  if (method == "SetUp") return SetUp(), true;
  if (method == "Refresh") return Refresh(), true;
  if (method == "Active") return Active(), true;
  if (method == "Init") return Init(), true;
  if (method == "Back") return Back(), true;
  if (method == "Close") return Close(), true;
  if (method == "OnBack") return OnBack(), true;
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

bool PanelInterface::Call(std::string_view method, const MessageArg& arg) {
  if (method == "Deactive") return Deactive(), true;
  if (method == "ClosePanel") return ClosePanel(), true;
  if (method == "SetUp") return SetUp(), true;
  if (method == "Active") return Active(), true;
  return Component::Call(method, arg);
}

}  // namespace tellomi
