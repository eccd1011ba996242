#include "services/promote_ad_manager.h"

#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "services/master_ads_controller.h"
#include "services/master_control.h"
#include "services/more_games.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(PromoteAdManager);
TELLOMI_REGISTER_COMPONENT(HouseAdPanel);

bool HouseAdPanel::Call(std::string_view method, const MessageArg& arg) {
  if (method == "ShowMoreGames") {
    if (arg.probe) return true;
    // The interstitial closes first, so the next one is loaded as after any close.
    Call("Close", arg);
    if (auto* more = GetScene().FindObjectOfType<MoreGameController>(true))
      more->Object().SetActive(true);
    return true;
  }
  if (method != "Close") return Component::Call(method, arg);
  if (arg.probe) return true;
  MasterControl* mc = MasterControl::Instance();
  PromoteAdManager* house = mc ? mc->Object().GetComponentInChildren<PromoteAdManager>() : nullptr;
  if (house)
    house->CloseInterAds();
  else
    Object().SetActive(false);
  return true;
}

void PromoteAdManager::Fields(FieldVisitor& v) {
  v("active", active);
  v("houseInter", houseInter);
  v("houseBanner", houseBanner);
  v("hasPromotedGame", hasPromotedGame);
}

bool PromoteAdManager::Call(std::string_view method, const MessageArg& arg) {
  if (method == "CloseInterAds") return arg.probe || (CloseInterAds(), true);
  return Component::Call(method, arg);
}

bool PromoteAdManager::ShowBanner() {
  if (!hasPromotedGame || !houseBanner) return false;
  houseBanner->SetActive(true);
  if (masterAdsController) masterAdsController->Record("banner", "shown", AdapterName());
  return true;
}

void PromoteAdManager::HideBanner() {
  if (houseBanner && houseBanner->ActiveSelf()) {
    houseBanner->SetActive(false);
    if (masterAdsController) masterAdsController->Record("banner", "hidden", AdapterName());
  }
}

void PromoteAdManager::LoadInterstitial() {
  if (masterAdsController) masterAdsController->ReportInterstitialLoaded(this);
}

bool PromoteAdManager::ShowInterstitial() {
  if (!houseInter) {
    LogWarn("house ads: no house interstitial to show");
    return false;
  }
  houseInter->SetActive(true);
  return true;
}

bool PromoteAdManager::IsCrossPromoShowing() const {
  return houseInter && houseInter->ActiveInHierarchy();
}

void PromoteAdManager::CloseInterAds() {
  if (houseInter) houseInter->SetActive(false);
  if (masterAdsController) masterAdsController->LoadInterstitial();
}

}  // namespace tellomi
