/*
 * Connects the game to its advertisements and tests whether the network answers. Awake claims the
 * single instance and fills the flow's service slots, through which rewarded and interstitial
 * requests arrive; Init then finds the child ads controller and starts its chain. A rewarded
 * request leaves its callback here, and OnRewardedAd or OnFail later answers it. Connectivity
 * checks run as a sequence over several frames and report through an action. The functions in the
 * ads namespace are the entry points for screens and cope with there being no instance.
 */
#include "services/master_control.h"

#include <nlohmann/json.hpp>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "flow/controller.h"
#include "level/game_services.h"
#include "level/game_controller.h"
#include "level/level_rules.h"
#include "platform/core/log.h"
#include "platform/driver/script_driver.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "screens/chapter_notices.h"
#include "screens/dialogs.h"
#include "platform/net/service_settings.h"
#include "platform/net/web_client.h"
#include "platform/ui/text.h"
#include "progress/pref_values.h"
#include "services/master_ads_controller.h"
#include "services/promote_ad_manager.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(MasterControl);

namespace {

const char* AnswerName(MasterControl::RewardedAnswer a) {
  // Unavailable leaves the switch for the shared return, so a number outside the enum also reads
  // as "unavailable".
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
  // Errors go back as text and an empty text means success. The instance is looked up when the
  // step runs, because registration happens before any scene exists.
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
  // Only the simulated network changes here; isConnected follows when a later check fails.
  mc->networkReachable = args.get<bool>();
  return {};
}

// The initialiser is run for its side effect of registering both steps; the value itself carries
// nothing.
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
  v("isInit", isInit);
}

bool MasterControl::Call(std::string_view method, const MessageArg& arg) {
  // A probe asks only whether the method exists, so it answers true without running it. Otherwise
  // the comma expression runs the method and then yields true. Names not listed here go on to the
  // base class.
  if (method == "OnRewardedAd") return arg.probe || (OnRewardedAd(), true);
  if (method == "OnFail") return arg.probe || (OnFail(), true);
  if (method == "CheckInternet") return arg.probe || (CheckInternet(), true);
  if (method == "ShowBanner") return arg.probe || (ShowBanner(), true);
  if (method == "HideBanner") return arg.probe || (HideBanner(), true);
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
    // The slots capture nothing and look the instance up at each call, so none of them can hold a
    // pointer to a destroyed object. Without an instance the request is dropped.
    if (MasterControl* mc = Instance()) mc->ShowRewardedAd(std::move(done));
  };
  Services().setInterstitialTimer = [](float seconds) {
    if (MasterControl* mc = Instance()) mc->SetInterstitialTimer(seconds);
  };
  Services().showInterstitialAd = [] {
    MasterControl* mc = Instance();
    return mc && mc->ShowInterstitialAd();
  };
  Services().isCrossPromoShowing = [] {
    MasterControl* mc = Instance();
    // The house advertisements are searched for among the children at each call; if there are
    // none, the answer is that nothing is showing.
    auto* house = mc ? mc->Object().GetComponentInChildren<PromoteAdManager>() : nullptr;
    return house && house->IsCrossPromoShowing();
  };
  Services().logInternet = [](int chapter) {
    if (MasterControl* mc = Instance()) mc->LogInternet(chapter);
  };
  Services().closeCrossPromo = [] {
    MasterControl* mc = Instance();
    if (auto* house = mc ? mc->Object().GetComponentInChildren<PromoteAdManager>() : nullptr)
      house->CloseInterAds();
  };
}

void MasterControl::Start() {
  // Keeps a copy turned away in Awake from building a second chain, should its Start still run.
  if (Instance() != this) return;
  Init();
  CheckInternet();
}

void MasterControl::Init() {
  // Start is not the only caller: interstitial and rewarded requests also call Init, so one that
  // comes before Start still finds the chain built. The flag is set before the work, which makes
  // repeated calls harmless, and also means the child is searched for only once.
  if (isInit) return;
  isInit = true;
  // The children exist by now, which they may not when this object wakes.
  adsController = Object().GetComponentInChildren<MasterAdsController>();
  if (!adsController) return;
  // Set before the chain starts, because the controller passes rewards and failures on through
  // this pointer and skips them while it is null.
  adsController->masterControl = this;
  adsController->Init();
}

void MasterControl::OnDestroy() {
  // Only the instance that filled the slots may empty them; a rejected copy being destroyed would
  // otherwise cut off the one still running. The test has to come before ReleaseInstance gives the
  // claim up.
  if (Instance() == this) {
    Services().showRewardedAd = nullptr;
    Services().setInterstitialTimer = nullptr;
    Services().showInterstitialAd = nullptr;
    Services().isCrossPromoShowing = nullptr;
    Services().closeCrossPromo = nullptr;
    Services().logInternet = nullptr;
  }
  ReleaseInstance();
}

bool MasterControl::ShowInterstitialAd() {
  Init();
  // True says the controller accepted the request; the advertisement itself comes from a later
  // Update.
  return adsController && adsController->ShowInterstitial();
}

void MasterControl::ShowBanner() {
  if (adsController) adsController->ShowBanner();
}

void MasterControl::HideBanner() {
  if (adsController) adsController->HideBanner();
}

void MasterControl::SetInterstitialTimer(float seconds) {
  if (adsController) adsController->SetInterstitialTimer(seconds);
}

bool MasterControl::CanPlayInterstitialAd() const {
  // Without a controller there is no gap to wait out, so the answer is yes.
  return !adsController || adsController->CanPlayInterstitialAd();
}

void MasterControl::ShowRewardedAd(std::function<void(bool)> rewardCallBack) {
  // Stored before anything else, since the answer is delivered from this member. There is room for
  // one callback, so a new request replaces the one before.
  rewardCallBack_ = std::move(rewardCallBack);
  Init();
  if (!adsController) {
    // No network at all: the answer still comes later, as from a chain that has nothing.
    LogWarn("rewarded request: no advertisement chain");
    // The object is passed as a parameter and not captured: parameters are copied into the
    // coroutine's frame, while captures would vanish with this temporary lambda before the next
    // frame.
    StartSequence([](MasterControl* self) -> Sequence {
      co_await NextFrame{};
      self->OnFail();
    }(this));
    return;
  }
  adsController->ShowRewardedVideo();
}

void MasterControl::OnRewardedAd() {
  // Taken out before it is called, so a callback that starts another rewarded request does not
  // have its new callback erased. A second reward for the same request finds nothing to call.
  auto callback = std::move(rewardCallBack_);
  // A moved-from std::function has an unspecified state, so it is emptied explicitly.
  rewardCallBack_ = nullptr;
  if (callback) callback(true);
}

// Calls a copy, because the callback may itself start a new request and replace the member while
// it runs. After a failure the dump still shows pendingReward as true.
void MasterControl::OnFail() {
  // The callback stays: a reward that still arrives for this request is delivered.
  if (auto callback = rewardCallBack_) callback(false);
}

void MasterControl::CheckInternet(std::function<void(bool)> action, bool useWaitingUI) {
  // The sequence is used only while the object is active. Otherwise the action is called before
  // this method returns, and the answer is networkReachable alone, with no probe sent.
  if (Object().ActiveInHierarchy()) {
    StartSequence(Check(std::move(action), useWaitingUI));
    return;
  }
  if (!networkReachable) isConnected = false;
  if (action) action(networkReachable);
}

void MasterControl::LogInternet(int chapter) {
  LogInfo("internet at the end of chapter {}", chapter);
  // With the first premium chapter at 6, chapter 4 stops here and chapter 5 is the first to be
  // checked and stored.
  if (chapter < ReadInt(KeyOf(PrefId::ChapterPremiumStart)) - 1) return;
  CheckInternet(
      [chapter](bool connected) {
        WriteText(KeyOf(PrefId::InternetChapter, chapter), connected ? "_internet" : "_no_internet");
        game_services::LogEvent("premium_chap_" + LevelRules::convertLv(chapter) +
                                (connected ? "_end_internet" : "_end_no_internet"));
      },
      false);
}

void MasterControl::CheckInternet() {
  // For callers that want only the side effect: a failed check clears isConnected.
  CheckInternet([](bool) {}, false);
}

Sequence MasterControl::Check(std::function<void(bool)> action, bool useWaitingUI) {
  // Puts the answer at least one frame after the request, even where no probe is needed.
  co_await NextFrame{};
  // Capturing by reference is sound here because the parameters live in the coroutine's frame,
  // which lasts through the waits below.
  auto answer = [&](bool connected) {
    if (!connected) isConnected = false;
    LogInfo("connectivity check: {}", connected ? "connected" : "no connection");
    if (action) action(connected);
  };
  if (!networkReachable) {
    answer(false);
    co_return;
  }
  const std::string probe = ServiceConfig().Text("connectivity.probeUrl");
  if (probe.empty()) {
    answer(true);  // an offline build plays every mode
    co_return;
  }
  const double limit = ServiceConfig().Number("connectivity.timeoutSeconds", 2);
  // Shared with the response handler, which then has a valid place to write even if this sequence
  // has ended. An empty optional means no response yet, which differs from a response that counts
  // as false.
  auto done = std::make_shared<std::optional<bool>>();
  // Any status other than 0 with a non-empty body counts as connected, so a 404 that brings an
  // error page passes, while an empty reply does not.
  const uint64_t id = Web().Send(
      {.url = probe, .timeoutSeconds = limit, .maxResponseBytes = 64 * 1024},
      [done](const WebResponse& r) { *done = r.status != 0 && !r.body.empty(); });
  double waited = 0;
  bool panelShown = false;
  Controller* app = Controller::Instance();
  // Waits one second longer than the request's own time-out, 3 seconds for a limit of 2, so the
  // request normally reports its own failure first. Unscaled time keeps the wait going while the
  // game clock is slowed or stopped.
  while (!done->has_value() && waited < limit + 1) {
    co_await NextFrame{};
    waited += GetScene().GetClock().UnscaledDeltaTime();
    if (!useWaitingUI || !app || !app->pleaseWaitPanel) continue;
    // An answer within 0.3 seconds leaves the cover closed, which avoids a brief flash.
    if (waited > 0.3 && !panelShown) {
      panelShown = true;
      app->pleaseWaitPanel->SetActive(true);
    }
    // The countdown text sits on the fourth child, hence the count of at least 4 before Child(3)
    // is read. The cast drops the fraction: limit 2 with 0.5 waited shows 1s.
    if (panelShown && app->pleaseWaitPanel->ChildCount() >= 4)
      if (ui::Text* t = app->pleaseWaitPanel->Child(3)->GetComponent<ui::Text>())
        t->text = "Timeleft: " + std::to_string(static_cast<int>(limit - waited)) + "s";
  }
  // Gives up on a request that is still open; having no answer then counts as no connection.
  if (!done->has_value()) Web().Cancel(id);
  answer(done->value_or(false));
}

nlohmann::json MasterControl::DumpState() const {
  nlohmann::json out = adsController ? adsController->DumpState() : nlohmann::json::object();
  // Added to the controller's own dump, or to an empty object when there is no controller, so
  // these two keys are present either way.
  out["isConnected"] = isConnected;
  out["pendingReward"] = static_cast<bool>(rewardCallBack_);
  return out;
}

void MasterControl::CheckedRewardedAd(std::function<void(bool)> rewardCallBack) {
  CheckInternet(
      [this, done = std::move(rewardCallBack)](bool connected) mutable {
        // The check may have opened the cover and does not close it, so it is hidden first,
        // whichever way the answer goes.
        HidePleaseWait();
        if (!connected) {
          ShowNoAdsDialog();
          return;
        }
        ads::ShowRewardedAd(std::move(done));
      },
      true);
}

// Static, so that it also works when no MasterControl exists; a scene without the dialog only gets
// a log line.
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
  // Without a MasterControl the action is called before this function returns, not on a later
  // frame.
  if (action) action(false);
}

void SetInterstitialTimer(float seconds) {
  if (MasterControl* mc = MasterControl::Instance()) return mc->SetInterstitialTimer(seconds);
  // With no instance the value still goes to the flow's own service function.
  game_services::SetInterstitialTimer(seconds);
}

}  // namespace ads
}  // namespace tellomi
