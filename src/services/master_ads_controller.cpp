/*
 * Runs a chain of advertisement adapters and serves banner, interstitial and rewarded requests
 * from it. A request mostly just sets a flag and asks an adapter to load; adapters report back by
 * setting the current pointer of that kind, and Update brings the two together on a later frame.
 * Loading starts at the front of the chain, while the last adapter is the fallback. The outcome of
 * a rewarded request travels through OnRewarded or OnFail to MasterControl, which holds the
 * caller's callback. Init must run first, since it builds the chain.
 */
#include "services/master_ads_controller.h"

#include "flow/controller.h"
#include "level/game_controller.h"
#include "level/game_services.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "screens/chapter_notices.h"
#include "services/master_control.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(MasterAdsController);

namespace {
// Bounds the history kept for the dump.
constexpr size_t kMaxHistory = 200;
}

void MasterAdsController::Fields(FieldVisitor& v) {
  v("interstitialTimer", interstitialTimer);
  v("showBanner", showBanner);
  v("showInterstitial", showInterstitial);
  v("showReward", showReward);
  v("bannerAdWaitTime", bannerAdWaitTime);
  v("rewardedAdWaitTime", rewardedAdWaitTime);
  v("delayRewardTimer", delayRewardTimer);
}

void MasterAdsController::Record(const std::string& kind, const std::string& what,
                                 const std::string& by) {
  // The name of the banner's adapter is kept apart from the history, so the dump can still give it
  // after the entry has been dropped.
  if (kind == "banner" && what == "shown") bannerBy_ = by;
  if (kind == "banner" && what == "hidden") bannerBy_.clear();
  // The oldest entry goes before the new one is added, so the list stays at 200 or fewer.
  if (history_.size() >= kMaxHistory) history_.erase(history_.begin());
  history_.push_back({{"kind", kind}, {"what", what}, {"by", by}});
}

nlohmann::json MasterAdsController::DumpState() const {
  nlohmann::json chain = nlohmann::json::array();
  for (const IAdsController* a : adsControllers) chain.push_back(a->AdapterName());
  // With no banner up, "banner" is a JSON null rather than an empty text.
  return {{"chain", chain},
          {"history", history_},
          {"banner", bannerBy_.empty() ? nlohmann::json() : nlohmann::json(bannerBy_)},
          {"interstitialTimer", interstitialTimer},
          {"delayRewardTimer", delayRewardTimer}};
}

void MasterAdsController::Init() {
  LogInfo("INIT ADS CONTROLLER");
  adsControllers.clear();
  for (GameObject* child : Object().Children()) {
    // Switching a child off in the scene takes its adapters out of the chain.
    if (!child->ActiveSelf()) continue;
    for (Component* c : child->GetComponents<Component>()) {
      auto* adapter = dynamic_cast<IAdsController*>(c);
      if (!adapter) continue;
      // Links the previous adapter to this one: for A, B and C, A gets B and B gets C. An
      // adapter's own successor is set only after its Init has run, so Init must not rely on it.
      if (!adsControllers.empty()) adsControllers.back()->SetNext(adapter);
      adsControllers.push_back(adapter);
      adapter->Init(this);
    }
  }
  if (adsControllers.empty()) {
    LogWarn("advertisements: no adapter in the chain");
    return;
  }
  // Asks for the first interstitial and video ahead of any request, so that one may be ready when
  // it is wanted.
  adsControllers.front()->LoadInterstitial();
  adsControllers.front()->LoadRewardedVideo();
  ShowBanner();
}

bool MasterAdsController::ShowBanner() {
  LogInfo("SHOW BANNER MAC");
  // The banner itself appears from Update once the wait is over. Asking again meanwhile does not
  // restart the wait, because bannerAdWaitTime is left alone.
  showBanner = true;
  if (!currentLoadedBannerCtr) LoadBanner();
  return true;
}

void MasterAdsController::LoadBanner() {
  if (!adsControllers.empty()) adsControllers.front()->LoadBanner();
}

void MasterAdsController::HideBanner() {
  if (!adsControllers.empty()) adsControllers.front()->HideBanner();
}

void MasterAdsController::LoadInterstitial() {
  LogInfo("LOAD INTER MAC");
  if (!currentLoadedInterstitialCtr && !adsControllers.empty())
    adsControllers.front()->LoadInterstitial();
}

bool MasterAdsController::IsInterstitialReady() {
  return currentLoadedInterstitialCtr && currentLoadedInterstitialCtr->IsInterstitialReady();
}

bool MasterAdsController::ShowInterstitial() {
  LogInfo("SHOW INTERSTITIAL AD: !!!!");
  // True from this method means the request was accepted, not that anything was shown; Update does
  // the showing.
  if (interstitialTimer > 0) {
    Record("interstitial", "refused", "");
    return false;
  }
  showInterstitial = true;
  Record("interstitial", "asked", "");
  if (!currentLoadedInterstitialCtr && !adsControllers.empty())
    adsControllers.back()->LoadInterstitial();  // the house ads report at once
  // The gap of 30 seconds counts from the accepted request, whether or not an advertisement
  // follows.
  SetInterstitialTimer(kInterstitialGap);
  return true;
}

void MasterAdsController::LoadRewardedVideo() {
  // Does nothing while a reported video is waiting, so callers can ask freely.
  if (currentLoadedRewardCtr || adsControllers.empty()) return;
  LogInfo("LOAD REWARD MAC");
  adsControllers.front()->LoadRewardedVideo();
  currentNetworkForReward = 0;
}

void MasterAdsController::ShowRewardedVideo() {
  if (showReward || delayRewardTimer > 0) {
    LogInfo("rewarded request refused: one is pending or a video just played");
    Record("rewarded", "refused", "");
    // A refusal reaches neither OnRewarded nor OnFail, so the level's waiting flag has to be
    // released here.
    if (GameController* level = GameController::Instance()) level->isWaiting = false;
    return;
  }
  LogInfo("SHOW REWARD MAC");
  Record("rewarded", "asked", "");
  showReward = true;
  rewardedAdWaitTime = 0;
  if (!currentLoadedRewardCtr) LoadRewardedVideo();
}

void MasterAdsController::OnRewarded() {
  LogInfo("ON REWARD MAC");
  // The caller gets its answer first; then the next video is requested.
  if (masterControl) masterControl->OnRewardedAd();
  LoadRewardedVideo();
}

void MasterAdsController::OnFail() {
  if (masterControl) masterControl->OnFail();
  LoadRewardedVideo();
}

void MasterAdsController::Update() {
  const float dt = GetScene().GetClock().DeltaTime();
  // The timers may end slightly below zero, which is why they are compared with zero by order and
  // not by equality.
  if (interstitialTimer > 0) interstitialTimer -= dt;

  if (showBanner) {
    bannerAdWaitTime += dt;
    // Even a banner that is already loaded waits the full 4 seconds; if none was reported by then,
    // the last adapter shows its own.
    if (bannerAdWaitTime >= kBannerWait) {
      showBanner = false;
      bannerAdWaitTime = 0;
      if (currentLoadedBannerCtr)
        currentLoadedBannerCtr->ShowBanner();
      else if (!adsControllers.empty())
        adsControllers.back()->ShowBanner();
    }
  }

  if (currentLoadedInterstitialCtr && showInterstitial) {
    IAdsController* by = currentLoadedInterstitialCtr;
    // Pointer and flag are cleared before the call, so an advertisement the adapter reports while
    // showing this one is not wiped out afterwards.
    currentLoadedInterstitialCtr = nullptr;
    showInterstitial = false;
    const bool shown = by->ShowInterstitial();
    Record("interstitial", shown ? "shown" : "not shown", by->AdapterName());
  }

  if (delayRewardTimer > 0) delayRewardTimer -= dt;
  // A network that withdrew its video since it reported it is asked again.
  if (currentLoadedRewardCtr && !currentLoadedRewardCtr->IsRewardedReady()) {
    // Must be cleared first: LoadRewardedVideo returns at once while the pointer is set.
    currentLoadedRewardCtr = nullptr;
    LoadRewardedVideo();
  }
  if (currentLoadedRewardCtr && showReward) {
    IAdsController* by = currentLoadedRewardCtr;
    // All request state is settled before the adapter is called, since it may answer or report a
    // new video from inside the call. The 5-second gap therefore counts from the start of the
    // video.
    showReward = false;
    delayRewardTimer = kRewardedGap;
    currentLoadedRewardCtr = nullptr;
    Record("rewarded", "shown", by->AdapterName());
    by->ShowRewardedVideo();
    return;
  }
  // Only a pending request with no video goes on to the timeout. With frames of 0.2 seconds the
  // wait reads 0.2, 0.4, 0.6 and ends on the third.
  if (currentLoadedRewardCtr || !showReward) return;
  rewardedAdWaitTime += dt;
  if (rewardedAdWaitTime <= kRewardedWait) return;
  rewardedAdWaitTime = 0;
  // Dropped before OnFail, so a callback that asks again at once is not refused as a duplicate.
  showReward = false;
  Controller* app = Controller::Instance();
  // While the chapter purchase notice is on screen and no check has cleared isConnected, the house
  // reward panel takes the place of the failure dialog. This branch itself reports neither a
  // reward nor a failure.
  if (masterControl && masterControl->isConnected && app && app->notiBuyChapter &&
      app->notiBuyChapter->Object().ActiveInHierarchy() && app->adsOffLineController) {
    game_services::LogEvent("premium_rewrad_default_ads");
    Record("rewarded", "house reward panel", "");
    app->adsOffLineController->Active();
    return;
  }
  Record("rewarded", "none to show", "");
  MasterControl::ShowNoAdsDialog();
  OnFail();
}

}  // namespace tellomi
