#include "screens/game_ui.h"

#include "flow/controller.h"
#include "level/game_controller.h"
#include "level/level_map.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "presentation/sound_manager.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(GameUI);
TELLOMI_REGISTER_COMPONENT(PausePanel);

void GameUI::Fields(FieldVisitor& v) {
  v("targetCurrent", targetCurrent);
  v("targetTotal", targetTotal);
  v("currentChallengeRound", currentChallengeRound);
}

bool GameUI::Call(std::string_view method, const MessageArg& arg) {
  if (method == "Active") return Active(), true;
  if (method == "Deactive") return Deactive(), true;
  return Component::Call(method, arg);
}

void GameUI::SetUp(const LevelDataPtr& data) {
  LogInfo("HUD for {} level {}", ModeName(data ? data->mode : GameMode::Normal),
          data ? data->level : 0);
  if (Controller* app = Controller::Instance()) app->current = screen::game;
  levelData = data ? data : LevelData::None();
  const GameController* level = GameController::Instance();
  UpdateTarget(0, level && level->levelMap ? level->levelMap->totalManRequire : 0);
}

void GameUI::Active() {
  Object().SetActive(true);
}

void GameUI::Deactive() {
  Object().SetActive(false);
}

void GameUI::Clean() {
  if (GameController* level = GameController::Instance()) level->canDrag = true;
}

void GameUI::UpdateTarget(int current, int total) {
  targetCurrent = current;
  targetTotal = total;
}

void GameUI::UpdateRound(int currentRound) {
  currentChallengeRound = currentRound;
  LogInfo("UPDATE ROUND {}", currentRound);
}

bool PausePanel::Call(std::string_view method, const MessageArg& arg) {
  if (method == "OnClickContinueButton") return OnClickContinueButton(), true;
  if (method == "ReturnGame") return ReturnGame(), true;
  if (method == "MoveToHome") return MoveToHome(), true;
  return Component::Call(method, arg);
}

void PausePanel::Active() {
  LogInfo("pause");
  Controller* app = Controller::Instance();
  if (app) app->current = screen::pause;
  Object().SetActive(true);
  if (app && app->gameUI) app->gameUI->Hide();
}

void PausePanel::OnClickContinueButton() {
  if (SoundManager* sound = SoundManager::Instance()) {
    sound->SetMusicForPlay();
    sound->ButtonSfx();
  }
  ReturnGame();
}

void PausePanel::ReturnGame() {
  GetScene().GetClock().SetTimeScale(1);
  if (Controller* app = Controller::Instance(); app && app->gameUI) app->gameUI->Show();
  Deactive();
}

void PausePanel::MoveToHome() {
  Controller* app = Controller::Instance();
  if (GameController* level = GameController::Instance()) {
    level->StopCorou();
    level->ResetGame();
    if (level->levelMap) level->levelMap->HideLevel();
  }
  if (app) app->PrepareHome(false);
  GetScene().GetClock().SetTimeScale(1);
  Deactive();
}

void PausePanel::Hide() {
  GetScene().GetClock().SetTimeScale(1);
  Deactive();
}

void PausePanel::Close() {
  LogInfo("Close");
  GetScene().GetClock().SetTimeScale(1);
}

void PausePanel::Deactive() {
  if (Controller* app = Controller::Instance()) app->isPausing = false;
  if (SoundManager* sound = SoundManager::Instance()) sound->ContinueSound();
  Object().SetActive(false);
}

}  // namespace tellomi
