#include "screens/game_over_panels.h"

#include <utility>

#include "flow/controller.h"
#include "flow/flow_services.h"
#include "level/game_controller.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "progress/pref_info.h"
#include "progress/prefs.h"
#include "screens/game_ui.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(GameOverPanel);
TELLOMI_REGISTER_COMPONENT(ContinuePanel);
TELLOMI_REGISTER_COMPONENT(Get3StarController);

bool GameOverPanel::Call(std::string_view method, const MessageArg& arg) {
  if (method == "OnClickReplayButton") return OnClickReplayButton(), true;
  if (method == "OnClickSkipButton") return OnClickSkipButton(), true;
  return Component::Call(method, arg);
}

void GameOverPanel::Active() {
  LogInfo("game over panel");
  Controller* app = Controller::Instance();
  if (app) app->current = screen::gameover;
  Object().SetActive(true);
  if (app && app->gameUI) app->gameUI->Hide();
}

void GameOverPanel::Hide() {
  Object().SetActive(false);
}

void GameOverPanel::OnClickReplayButton() {
  if (Controller* app = Controller::Instance()) app->Retry();
  Hide();
}

void GameOverPanel::OnClickSkipButton() {
  flow_services::ShowRewardedAd([this](bool granted) {
    if (granted) OnRewardedSkip();
  });
}

void GameOverPanel::OnRewardedSkip() {
  Controller* app = Controller::Instance();
  GameController* level = GameController::Instance();
  if (app) app->SetRewardUser();
  if (level) {
    const GameMode mode =
        level->selectedLevelData ? level->selectedLevelData->mode : GameMode::Normal;
    Prefs().SaveStateLevel(level->currentLevel, PrefInfo1::kLevelSkipped);
    Prefs().SetCurrentLevel(level->currentLevel, mode);
    Prefs().SetTotalSkipLevel(1);
  }
  if (app) app->NextLevel();
  Hide();
}

void ContinuePanel::Fields(FieldVisitor& v) {
  v("timer", timer);
  v("active", active);
}

bool ContinuePanel::Call(std::string_view method, const MessageArg& arg) {
  if (method == "Continue") return Continue(), true;
  if (method == "NoThankClick") return NoThankClick(), true;
  if (method == "ClosePanel") return ClosePanel(), true;
  return Component::Call(method, arg);
}

void ContinuePanel::SetUp(std::function<void(bool)> callback) {
  LogInfo("continue offer");
  active = true;
  callback_ = std::move(callback);
  timer = kOfferSeconds;
  Object().SetActive(true);
}

void ContinuePanel::Update() {
  if (!active) return;
  if (timer <= 0) {
    active = false;
    Answer(false);
    ClosePanel();
    return;
  }
  timer -= GetScene().GetClock().DeltaTime();
}

void ContinuePanel::Answer(bool continued) {
  // Exactly one answer per offer.
  auto callback = std::move(callback_);
  callback_ = nullptr;
  if (callback) callback(continued);
}

void ContinuePanel::Continue() {
  active = false;
  flow_services::LogEvent("continue_reward_click");
  flow_services::ShowRewardedAd([this](bool granted) {
    if (granted) {
      Answer(true);
      active = false;
      ClosePanel();
    } else {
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

void Get3StarController::Fields(FieldVisitor& v) {
  v("star", star);
  v("isCountDown", isCountDown);
  v("time", time);
  v("timing", timing);
  v("success", success);
}

bool Get3StarController::Call(std::string_view method, const MessageArg& arg) {
  if (method == "ClosePanel") return ClosePanel(), true;
  if (method == "OnClickBackBtn") return OnClickBackBtn(), true;
  if (method == "Deactive") return Deactive(), true;
  return Component::Call(method, arg);
}

void Get3StarController::Active() {
  LogInfo("three-star offer for {} stars", star);
  success = false;
  isCountDown = true;
  timing = time;
  Object().SetActive(true);
  if (Controller* app = Controller::Instance()) app->canBack = false;
  flow_services::SetInterstitialTimer(20);
}

void Get3StarController::FixedUpdate() {
  if (!isCountDown) return;
  timing -= 0.02f;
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

void Get3StarController::Deactive() {
  isCountDown = false;
  if (GameController* level = GameController::Instance()) level->DisplayWinGame();
  // No closing animation yet: close at once.
  ClosePanel();
}

void Get3StarController::ClosePanel() {
  Object().SetActive(false);
  if (Controller* app = Controller::Instance()) app->canBack = true;
}

}  // namespace tellomi
