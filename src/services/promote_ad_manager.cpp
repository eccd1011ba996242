/*
 * Presents PromoteController as one adapter of the ad chain and handles the buttons of the house
 * interstitial. Showing and hiding are passed on to the controller, and banner changes are then
 * recorded with masterAdsController. Closing runs from HouseAdPanel through the PromoteAdManager
 * found below MasterControl to the controller, which hides the ad and asks for the next load.
 */
#include "services/promote_ad_manager.h"

#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "services/master_ads_controller.h"
#include "services/master_control.h"
#include "services/more_games.h"
#include "services/promote_controller.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(PromoteAdManager);
TELLOMI_REGISTER_COMPONENT(HouseAdPanel);

bool HouseAdPanel::Call(std::string_view method, const MessageArg& arg) {
  if (method == "ShowMoreGames") {
    // A probe has to return before the Close call below, or merely asking would close the ad.
    if (arg.probe) return true;
    // The interstitial closes first, so the next one is loaded as after any close.
    Call("Close", arg);
    if (auto* more = GetScene().FindObjectOfType<MoreGameController>(true))
      more->Object().SetActive(true);
    return true;
  }
  if (method != "Close") return Component::Call(method, arg);
  if (arg.probe) return true;
  // Both lookups may come back null; the panel then just switches itself off.
  MasterControl* mc = MasterControl::Instance();
  PromoteAdManager* house = mc ? mc->Object().GetComponentInChildren<PromoteAdManager>() : nullptr;
  if (house) house->CloseInterAds();
  // An interstitial not shown through the chain still closes.
  Object().SetActive(false);
  return true;
}

void PromoteAdManager::Fields(FieldVisitor& v) {
  v("active", active);
  v("hasPromotedGame", hasPromotedGame);
}

bool PromoteAdManager::Call(std::string_view method, const MessageArg& arg) {
  if (method == "CloseInterAds") return arg.probe || (CloseInterAds(), true);
  return Component::Call(method, arg);
}

bool PromoteAdManager::ShowBanner() {
  PromoteController* pc = PromoteController::Instance();
  // Nothing is recorded when the controller has no banner to show.
  if (!pc || !pc->ShowBannerAds()) return false;
  if (masterAdsController) masterAdsController->Record("banner", "shown", AdapterName());
  return true;
}

void PromoteAdManager::HideBanner() {
  PromoteController* pc = PromoteController::Instance();
  // Hiding clears the current banner, so a second call stops here and one showing gets one
  // "hidden" record.
  if (!pc || !pc->Current(PromoteController::PromoteType::Banner)) return;
  pc->HideBannerAds();
  if (masterAdsController) masterAdsController->Record("banner", "hidden", AdapterName());
}

void PromoteAdManager::LoadInterstitial() {
  // There is nothing to fetch, so the load is reported as done within the call itself.
  if (masterAdsController) masterAdsController->ReportInterstitialLoaded(this);
}

bool PromoteAdManager::ShowInterstitial() {
  PromoteController* pc = PromoteController::Instance();
  if (!pc) return false;
  // ShowInterAds throws when it finds no ad; the adapter interface expects a plain false instead.
  try {
    pc->ShowInterAds();
  } catch (const std::exception& e) {
    LogWarn("house ads: {}", e.what());
    return false;
  }
  return true;
}

bool PromoteAdManager::IsCrossPromoShowing() const {
  PromoteController* pc = PromoteController::Instance();
  return pc && pc->IsInterShowing();
}

// The controller's own CloseInterAds already asks for the next load. The direct request is for the
// case without a controller, so one close does not load twice.
void PromoteAdManager::CloseInterAds() {
  if (PromoteController* pc = PromoteController::Instance()) {
    pc->CloseInterAds();
  } else if (masterAdsController) {
    masterAdsController->LoadInterstitial();
  }
}

}  // namespace tellomi
