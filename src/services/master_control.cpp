#include "services/master_control.h"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "flow/controller.h"
#include "level/game_services.h"
#include "level/game_controller.h"
#include "platform/core/log.h"
#include "platform/driver/script_driver.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "screens/chapter_notices.h"
#include "screens/dialogs.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(MasterControl);

namespace {

const char* AnswerName(MasterControl::RewardedAnswer a) {
  switch (a) {
    case MasterControl::RewardedAnswer::Granted:
      return "granted";
    case MasterControl::RewardedAnswer::Skipped:
      return "skipped";
    case MasterControl::RewardedAnswer::Unavailable:
      break;
  }
  return "unavailable";
}

// {"rewardedAd": true | false | "skipped"}: how the stand-in network answers from now on.
std::string RewardedAdStep(const nlohmann::json& args, Scene&) {
  MasterControl* mc = MasterControl::Instance();
  if (!mc) return "rewardedAd: the scene has no MasterControl";
  if (args.is_boolean()) {
    mc->rewardedAnswer = args.get<bool>() ? MasterControl::RewardedAnswer::Granted
                                          : MasterControl::RewardedAnswer::Unavailable;
  } else if (args.is_string() && args.get<std::string>() == "skipped") {
    mc->rewardedAnswer = MasterControl::RewardedAnswer::Skipped;
  } else {
    return "rewardedAd: expected true, false or \"skipped\"";
  }
  LogInfo("rewarded advertisements now {}", AnswerName(mc->rewardedAnswer));
  return {};
}

// {"internet": true | false}: whether the connectivity check finds a network.
std::string InternetStep(const nlohmann::json& args, Scene&) {
  MasterControl* mc = MasterControl::Instance();
  if (!mc) return "internet: the scene has no MasterControl";
  if (!args.is_boolean()) return "internet: expected true or false";
  mc->networkReachable = args.get<bool>();
  return {};
}

const bool registered = [] {
  ScriptDriver::RegisterStep("rewardedAd", RewardedAdStep);
  ScriptDriver::RegisterStep("internet", InternetStep);
  return true;
}();

}  // namespace

void MasterControl::Fields(FieldVisitor& v) {
  v("rewardedAnswer", rewardedAnswer);
  v("networkReachable", networkReachable);
  v("isConnected", isConnected);
  v("interstitialTimer", interstitialTimer);
  v("delayRewardTimer", delayRewardTimer);
  v("showReward", showReward);
  v("rewardedAdWaitTime", rewardedAdWaitTime);
}

bool MasterControl::Call(std::string_view method, const MessageArg& arg) {
  if (method == "OnRewardedAd") return OnRewardedAd(), true;
  if (method == "OnFail") return OnFail(), true;
  if (method == "CheckInternet") return CheckInternet(), true;
  return Component::Call(method, arg);
}

void MasterControl::Awake() {
  if (!ClaimInstance()) {
    // A later scene's copy goes; the first one serves the whole run.
    LogInfo("MasterControl: one is already running; this copy goes");
    GetScene().Destroy(&Object());
    return;
  }
  // The app controller's own requests come through the flow's service slots.
  Services().showRewardedAd = [](std::function<void(bool)> done) {
    if (MasterControl* mc = Instance()) mc->ShowRewardedAd(std::move(done));
  };
  Services().setInterstitialTimer = [](float seconds) {
    if (MasterControl* mc = Instance()) mc->SetInterstitialTimer(seconds);
  };
}

void MasterControl::OnDestroy() {
  if (Instance() == this) {
    Services().showRewardedAd = nullptr;
    Services().setInterstitialTimer = nullptr;
  }
  ReleaseInstance();
}

void MasterControl::Update() {
  const float dt = GetScene().GetClock().DeltaTime();
  if (interstitialTimer > 0) interstitialTimer -= dt;
  if (delayRewardTimer > 0) delayRewardTimer -= dt;
  if (!showReward) return;
  if (rewardedAnswer != RewardedAnswer::Unavailable) {
    showReward = false;
    delayRewardTimer = kRewardedGap;
    LogInfo("rewarded video shown: {}", AnswerName(rewardedAnswer));
    if (rewardedAnswer == RewardedAnswer::Granted)
      OnRewardedAd();
    else
      OnFail();
    return;
  }
  rewardedAdWaitTime += dt;
  if (rewardedAdWaitTime <= kRewardedWait) return;
  rewardedAdWaitTime = 0;
  showReward = false;
  Controller* app = Controller::Instance();
  if (isConnected && app && app->notiBuyChapter &&
      app->notiBuyChapter->Object().ActiveInHierarchy() && app->adsOffLineController) {
    game_services::LogEvent("premium_rewrad_default_ads");
    app->adsOffLineController->Active();
    return;
  }
  ShowNoAdsDialog();
  OnFail();
}

void MasterControl::ShowRewardedAd(std::function<void(bool)> rewardCallBack) {
  rewardCallBack_ = std::move(rewardCallBack);
  if (showReward || delayRewardTimer > 0) {
    LogInfo("rewarded request refused: one is pending or a video just played");
    if (GameController* level = GameController::Instance()) level->isWaiting = false;
    return;
  }
  LogInfo("SHOW REWARD MAC");
  showReward = true;
  rewardedAdWaitTime = 0;
}

void MasterControl::OnRewardedAd() {
  auto callback = std::move(rewardCallBack_);
  rewardCallBack_ = nullptr;
  if (callback) callback(true);
}

void MasterControl::OnFail() {
  // The callback stays: a reward that still arrives for this request is delivered.
  if (auto callback = rewardCallBack_) callback(false);
}

void MasterControl::CheckInternet(std::function<void(bool)> action, bool /*useWaitingUI*/) {
  // The stand-in answers on the next frame, long before the please-wait cover would show.
  if (Object().ActiveInHierarchy()) {
    StartSequence(Check(std::move(action)));
    return;
  }
  if (!networkReachable) isConnected = false;
  if (action) action(networkReachable);
}

void MasterControl::CheckInternet() {
  CheckInternet([](bool) {}, false);
}

Sequence MasterControl::Check(std::function<void(bool)> action) {
  co_await NextFrame{};
  const bool connected = networkReachable;
  if (!connected) isConnected = false;
  if (action) action(connected);
}

void MasterControl::CheckedRewardedAd(std::function<void(bool)> rewardCallBack) {
  CheckInternet(
      [this, done = std::move(rewardCallBack)](bool connected) mutable {
        HidePleaseWait();
        if (!connected) {
          ShowNoAdsDialog();
          return;
        }
        ads::ShowRewardedAd(std::move(done));
      },
      true);
}

void MasterControl::ShowNoAdsDialog() {
  Controller* app = Controller::Instance();
  if (app && app->notiNoAdsAvail) {
    app->notiNoAdsAvail->Active();
  } else {
    LogInfo("no advertisement available (no dialog to say so)");
  }
}

void MasterControl::HidePleaseWait() {
  Controller* app = Controller::Instance();
  if (app && app->pleaseWaitPanel) app->pleaseWaitPanel->SetActive(false);
}

nlohmann::json MasterControl::DumpState() const {
  return {{"interstitialTimer", interstitialTimer}, {"isConnected", isConnected}};
}

namespace ads {

void ShowRewardedAd(std::function<void(bool)> rewardCallBack) {
  // One road for every rewarded request: the flow's slot, which MasterControl fills.
  game_services::ShowRewardedAd(std::move(rewardCallBack));
}

void CheckedRewardedAd(std::function<void(bool)> rewardCallBack) {
  if (MasterControl* mc = MasterControl::Instance())
    return mc->CheckedRewardedAd(std::move(rewardCallBack));
  MasterControl::ShowNoAdsDialog();
}

void CheckInternet(std::function<void(bool)> action, bool useWaitingUI) {
  if (MasterControl* mc = MasterControl::Instance())
    return mc->CheckInternet(std::move(action), useWaitingUI);
  if (action) action(false);
}

void SetInterstitialTimer(float seconds) {
  if (MasterControl* mc = MasterControl::Instance()) return mc->SetInterstitialTimer(seconds);
  game_services::SetInterstitialTimer(seconds);
}

}  // namespace ads
}  // namespace tellomi
