/*
 * Runs the offers that come after a level ends: replay or skip after a loss, a timed continue
 * offer, and a timed three-star offer. Buttons reach the panels as method names through Call,
 * which runs the matching method or hands the name to the base class. Skip and continue grant
 * their reward from an advertisement callback, while the three-star button leaves advertisement
 * and reward to the app controller. Both timed panels reset their state on opening, count down in
 * their update method, and keep a guard so that a second ending does not report twice.
 */
#include "screens/game_over_panels.h"

#include <string>
#include <utility>

#include "flow/controller.h"
#include "flow/navigator.h"
#include "level/game_services.h"
#include "level/game_controller.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "progress/pref_info.h"
#include "progress/pref_values.h"
#include "progress/prefs.h"
#include "screens/game_ui.h"
#include "screens/screen_services.h"
#include "services/master_control.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(GameOverPanel);
TELLOMI_REGISTER_COMPONENT(ContinuePanel);
TELLOMI_REGISTER_COMPONENT(Get3StarController);

// --- GameOverPanel ---

void GameOverPanel::Fields(FieldVisitor& v) {
  v("replayButton", replayButton);
  v("skipButton", skipButton);
  v("levelText", levelText);
  v("last", last);
}

// A probe only asks whether the name is known: the `||` stops at `arg.probe` and gives true
// without running the method. Otherwise the method runs and the comma expression still yields
// true.
bool GameOverPanel::Call(std::string_view method, const MessageArg& arg) {
  if (method == "OnClickReplayButton") return arg.probe || (OnClickReplayButton(), true);
  if (method == "OnClickSkipButton") return arg.probe || (OnClickSkipButton(), true);
  if (method == "OnRewardedSkip") return arg.probe || (OnRewardedSkip(), true);
  if (method == "Hide") return arg.probe || (Hide(), true);
  return Panel::Call(method, arg);
}

void GameOverPanel::Awake() {
  if (!ClaimInstance()) LogWarn("GameOverPanel: a second one was created; the first stays");
}

void GameOverPanel::OnDestroy() {
  ReleaseInstance();
}

void GameOverPanel::Active() {
  Controller* app = Controller::Instance();
  Navigator::Show(screen::gameover);
  const GameController* level = GameController::Instance();
  // Without a level controller the label reads "Level 0".
  if (levelText) levelText->text = "Level " + std::to_string(level ? level->currentLevel : 0);
  Object().SetActive(true);
  if (app && app->gameUI) app->gameUI->Hide();
  screen_services::ShowPromotion("end", Prefs().GetCurrentLevel(GameMode::Normal));
}

void GameOverPanel::OnClickReplayButton() {
  if (Controller* app = Controller::Instance()) app->Retry();
  Hide();
}

void GameOverPanel::OnClickSkipButton() {
  // Test builds grant rewards without an advertisement, as the in-level skip does.
  if (const Controller* app = Controller::Instance(); app && app->isTest) {
    OnRewardedSkip();
    return;
  }
  // The lambda captures nothing and looks the panel up when the advertisement ends. OnDestroy
  // releases the instance, so a panel destroyed meanwhile is not touched.
  ads::ShowRewardedAd([](bool rewarded) {
    if (GameOverPanel* panel = Instance(); rewarded && panel) panel->OnRewardedSkip();
  });
}

void GameOverPanel::OnRewardedSkip() {
  Controller* app = Controller::Instance();
  GameController* level = GameController::Instance();
  if (app) app->SetRewardUser();
  if (level) {
    const GameMode mode =
        level->selectedLevelData ? level->selectedLevelData->mode : GameMode::Normal;
    // The batch lives to the end of this block, so the skip is recorded and the batch closed
    // before NextLevel runs.
    PrefBatch batch;
    Prefs().SaveStateLevel(level->currentLevel, PrefInfo1::kLevelSkipped);
    Prefs().SetCurrentLevel(level->currentLevel, mode);
    Prefs().SetTotalSkipLevel(1);
  }
  if (app) app->NextLevel();
  Hide();
}

// --- ContinuePanel ---

void ContinuePanel::Fields(FieldVisitor& v) {
  v("progressImg", progressImg);
  v("noBtn", noBtn);
  v("timer", timer);
  v("active", active);
}

bool ContinuePanel::Call(std::string_view method, const MessageArg& arg) {
  if (method == "Continue") return arg.probe || (Continue(), true);
  if (method == "NoThankClick") return arg.probe || (NoThankClick(), true);
  return PanelInterface::Call(method, arg);
}

void ContinuePanel::SetUp(std::function<void(bool)> callback) {
  active = true;
  callback_ = std::move(callback);
  timer = kOfferSeconds;
  if (noBtn) noBtn->SetActive(false);
  Active();
}

void ContinuePanel::Update() {
  if (!active) return;
  // Tested before the subtraction: the frame that takes the timer to zero or below still draws the
  // bar, and the next one answers false and closes.
  if (timer <= 0) {
    active = false;
    Answer(false);
    ClosePanel();
    return;
  }
  timer -= GetScene().GetClock().DeltaTime();
  // The fraction left: 2.5 seconds of 5 fills half the bar.
  if (progressImg) progressImg->fillAmount = timer / kOfferSeconds;
  if (timer > kNoThanksAfter && noBtn && !noBtn->ActiveSelf()) noBtn->SetActive(true);
}

// Empties `callback_` before calling it, so a second answer to the same offer, or one made from
// inside the callback, finds nothing to call.
void ContinuePanel::Answer(bool continued) {
  auto callback = std::move(callback_);
  callback_ = nullptr;
  if (callback) callback(continued);
}

void ContinuePanel::Continue() {
  // Stops the countdown in Update, so the offer cannot run out while the advertisement plays.
  active = false;
  game_services::LogEvent("continue_reward_click");
  ads::ShowRewardedAd([this](bool rewarded) {
    if (rewarded) {
      Answer(true);
      active = false;
      ClosePanel();
    } else {
      // No reward: the countdown goes on from the time still in `timer`, not from the full five
      // seconds.
      active = true;
    }
  });
}

void ContinuePanel::NoThankClick() {
  Answer(false);
  ClosePanel();
  active = false;
}

void ContinuePanel::ClosePanel() {
  Object().SetActive(false);
}

// --- Get3StarController ---

void Get3StarController::Fields(FieldVisitor& v) {
  v("star", star);
  v("subText", subText);
  v("listStar", listStar);
  v("isCountDown", isCountDown);
  v("time", time);
  v("timing", timing);
  v("progressImg", progressImg);
  v("success", success);
}

bool Get3StarController::Call(std::string_view method, const MessageArg& arg) {
  if (method == "OnClickBackBtn") return arg.probe || (OnClickBackBtn(), true);
  if (method == "OnClick3Star") {
    if (arg.probe) return true;
    // The watch button: the app controller runs the advertisement and the reward.
    if (Controller* app = Controller::Instance()) app->OnClick3Star();
    return true;
  }
  return PanelInterface::Call(method, arg);
}

void Get3StarController::Active() {
  if (subText)
    subText->text =
        "You only get " + std::to_string(star) + " stars\nWatch a video to get 3 stars now!";
  // Shows the first `star` entries: with `star` at 2, entries 0 and 1 are on and the rest off.
  for (size_t i = 0; i < listStar.size(); ++i)
    if (listStar[i]) listStar[i]->SetActive(static_cast<int>(i) < star);
  success = false;
  isCountDown = true;
  timing = time;
  // Must be cleared on each opening, since Deactive returns at once while it is set.
  closing_ = false;
  if (progressImg) progressImg->fillAmount = 1;
  PanelInterface::Active();
  if (Controller* app = Controller::Instance()) app->canBack = false;
  ads::SetInterstitialTimer(20);
}

void Get3StarController::FixedUpdate() {
  if (!isCountDown) return;
  // Takes a fixed amount per call, so a `time` of 5 lasts about 250 calls. With `time` at 0 the
  // first call already ends the offer.
  timing -= kStep;
  if (progressImg) progressImg->fillAmount = time > 0 ? timing / time : 0.0f;
  if (timing < 0) {
    isCountDown = false;
    success = false;
    Deactive();
  }
}

void Get3StarController::OnClickBackBtn() {
  success = true;
  Deactive();
}

// The countdown and the close button both end here. `closing_` lets just the first call through,
// so DisplayWinGame is not asked for twice for one offer.
void Get3StarController::Deactive() {
  if (closing_) return;
  closing_ = true;
  isCountDown = false;
  for (GameObject* s : listStar)
    if (s) s->SetActive(false);
  PanelInterface::Deactive();
  if (GameController* level = GameController::Instance()) level->DisplayWinGame();
}

void Get3StarController::ClosePanel() {
  Object().SetActive(false);
  // Gives back the back key that Active took away.
  if (Controller* app = Controller::Instance()) app->canBack = true;
}

}  // namespace tellomi
