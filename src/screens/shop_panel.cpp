#include "screens/shop_panel.h"

#include "flow/controller.h"
#include "flow/navigator.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(ShopPanel);

void ShopPanel::Fields(FieldVisitor& v) {
  v("coinPage", coinPage);
}

bool ShopPanel::Call(std::string_view method, const MessageArg& arg) {
  if (method == "Close") return Close(), true;
  if (method == "OnClickBallBtn") return OnClickBallBtn(), true;
  if (method == "OnClickCoinBtn") return OnClickCoinBtn(), true;
  return Component::Call(method, arg);
}

void ShopPanel::Init() {
  Active();
}

void ShopPanel::Active() {
  LogInfo("shop");
  Navigator::Show(screen::shop);
  Object().SetActive(true);
}

void ShopPanel::Deactive() {
  Object().SetActive(false);
}

void ShopPanel::Close() {
  Deactive();
}

void ShopPanel::OnClickBallBtn() {
  coinPage = false;
}

void ShopPanel::OnClickCoinBtn() {
  coinPage = true;
}

}  // namespace tellomi
