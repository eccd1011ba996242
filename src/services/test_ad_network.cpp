/*
 * Plays the part of an advertisement provider in a chain of adapters: a load is either answered to
 * masterAdsController or handed to next. The two fill flags decide for banners and interstitials,
 * while the rewarded outcome is read from MasterControl. Full-screen shows run as the Play
 * sequence, which holds showing_ while it counts down so that a second one cannot start here. A
 * granted video leaves Play through isOnReward, which Update turns into OnRewarded.
 */
#include "services/test_ad_network.h"

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "level/game_services.h"
#include "platform/core/log.h"
#include "platform/driver/script_driver.h"
#include "platform/net/service_settings.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/ui/text.h"
#include "services/master_ads_controller.h"
#include "services/master_control.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(TestAdNetwork);

namespace {

// The pointer to member lets both steps share one set of checks. On an error the flag keeps its
// value and the returned text begins with the step's name; success returns an empty string.
std::string FillStep(const char* name, bool TestAdNetwork::*fill, const nlohmann::json& args) {
  if (!args.is_boolean()) return std::string(name) + ": expected true or false";
  TestAdNetwork* net = TestAdNetwork::Instance();
  if (!net) return std::string(name) + ": the scene has no test advertisement network";
  net->*fill = args.get<bool>();
  return {};
}

const bool kRegistered = [] {
  ScriptDriver::RegisterStep("interstitialAd", [](const nlohmann::json& a, Scene&) {
    return FillStep("interstitialAd", &TestAdNetwork::interstitialFill, a);
  });
  ScriptDriver::RegisterStep("bannerAd", [](const nlohmann::json& a, Scene&) {
    return FillStep("bannerAd", &TestAdNetwork::bannerFill, a);
  });
  return true;
}();

// Without a MasterControl the answer is Unavailable, so rewarded loads move on to the next
// adapter.
MasterControl::RewardedAnswer RewardedFill() {
  MasterControl* mc = MasterControl::Instance();
  return mc ? mc->rewardedAnswer : MasterControl::RewardedAnswer::Unavailable;
}

}  // namespace

void TestAdNetwork::Fields(FieldVisitor& v) {
  v("interstitialFill", interstitialFill);
  v("bannerFill", bannerFill);
  v("overlay", overlay);
  v("kindText", kindText);
  v("timeText", timeText);
  v("banner", banner);
}

void TestAdNetwork::LoadBanner() {
  // Needs both the fill and a banner object. The controller learns who has the banner before it is
  // asked to show it, and the adapters further down are then told to hide theirs.
  if (bannerFill && banner) {
    masterAdsController->ReportBannerLoaded(this);
    masterAdsController->ShowBanner();
    if (next) next->HideBanner();
    return;
  }
  if (next) next->LoadBanner();
}

bool TestAdNetwork::ShowBanner() {
  if (!bannerFill || !banner) return false;
  banner->SetActive(true);
  masterAdsController->Record("banner", "shown", AdapterName());
  return true;
}

void TestAdNetwork::HideBanner() {
  // Recorded only if the banner was up, so repeated calls add no further "hidden" records. The
  // call goes down the chain either way.
  if (banner && banner->ActiveSelf()) {
    banner->SetActive(false);
    masterAdsController->Record("banner", "hidden", AdapterName());
  }
  if (next) next->HideBanner();
}

void TestAdNetwork::LoadInterstitial() {
  if (interstitialFill) {
    masterAdsController->ReportInterstitialLoaded(this);
    return;
  }
  if (next) next->LoadInterstitial();
}

bool TestAdNetwork::ShowInterstitial() {
  // A refusal ends here with false; unlike the rewarded show, it is not passed to next.
  if (!interstitialFill || showing_) return false;
  StartSequence(Play(false, ServiceConfig().Number("ads.testNetwork.interstitialSeconds", 3)));
  return true;
}

void TestAdNetwork::LoadRewardedVideo() {
  if (RewardedFill() != MasterControl::RewardedAnswer::Unavailable) {
    masterAdsController->ReportRewardedLoaded(this);
    return;
  }
  if (next) next->LoadRewardedVideo();
}

bool TestAdNetwork::IsRewardedReady() {
  return RewardedFill() != MasterControl::RewardedAnswer::Unavailable;
}

bool TestAdNetwork::ShowRewardedVideo() {
  // The next adapter gets the request when there is no fill, and also while a test advertisement
  // is still running here.
  if (!IsRewardedReady() || showing_) return next ? next->ShowRewardedVideo() : false;
  const double seconds = ServiceConfig().Number("ads.testNetwork.rewardedSeconds", 0);
  if (seconds <= 0) {
    // No video to sit through: the answer comes at once.
    if (RewardedFill() == MasterControl::RewardedAnswer::Granted) {
      masterAdsController->OnRewarded();
    } else {
      LogInfo("The player skipped the video - DO NOT REWARD!");
      masterAdsController->OnFail();
    }
    return true;
  }
  StartSequence(Play(true, seconds));
  return true;
}

void TestAdNetwork::Update() {
  // The flag is cleared before calling out, so one grant gives one OnRewarded.
  if (!isOnReward) return;
  isOnReward = false;
  masterAdsController->OnRewarded();
}

Sequence TestAdNetwork::Play(bool rewarded, double seconds) {
  showing_ = true;
  if (overlay) overlay->SetActive(true);
  if (kindText) kindText->text = rewarded ? "REWARDED VIDEO" : "INTERSTITIAL";
  // Read once before the countdown: changing rewardedAnswer while the video runs does not alter
  // its outcome.
  const MasterControl::RewardedAnswer answer = RewardedFill();
  double left = seconds;
  while (left > 0) {
    // Rounding up keeps the label from showing 0s while time is left: 2.1 shows as 3s and 0.2 as
    // 1s.
    if (timeText) timeText->text = std::to_string(static_cast<int>(std::ceil(left))) + "s";
    co_await NextFrame{};
    left -= GetScene().GetClock().UnscaledDeltaTime();
  }
  if (overlay) overlay->SetActive(false);
  // Cleared before the outcome is reported, so a new show requested from OnFail is not refused as
  // still running.
  showing_ = false;
  if (!rewarded) {
    game_services::LogEvent("AD_INTER");
    co_return;
  }
  if (answer == MasterControl::RewardedAnswer::Granted) {
    isOnReward = true;  // delivered on the next frame
  } else {
    LogInfo("The player skipped the video - DO NOT REWARD!");
    masterAdsController->OnFail();
  }
}

}  // namespace tellomi
