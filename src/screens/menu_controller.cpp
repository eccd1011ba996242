#include "screens/menu_controller.h"

#include <exception>

#include "flow/controller.h"
#include "level/data_loader_host.h"
#include "level/game_controller.h"
#include "level/level_rules.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "progress/prefs.h"
#include "screens/home_controller.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(MenuController);
TELLOMI_REGISTER_COMPONENT(LevelButtonManager);
TELLOMI_REGISTER_COMPONENT(ChallengeButtonManager);

void MenuController::Fields(FieldVisitor& v) {
  v("currentLevel", currentLevel);
  v("currentChapter", currentChapter);
}

bool MenuController::Call(std::string_view method, const MessageArg& arg) {
  if (method == "ToHome") return ToHome(), true;
  if (method == "OnBack") return OnBack(), true;
  return Component::Call(method, arg);
}

void MenuController::SetUp(bool toMenu) {
  LogInfo("chapter menu");
  Controller* app = Controller::Instance();
  if (app) app->current = screen::menuchap;
  currentLevel = Prefs().GetCurrentLevel(GameMode::Normal);
  currentChapter = currentLevel / LevelRules::kLevelsPerChapter + 1;
  if (toMenu && app && app->menuLevelController) {
    app->menuLevelController->SetUp(Levels().ListOf(GameMode::Normal), currentChapter);
    app->menuLevelController->Active();
  }
}

void MenuController::Active() {
  Object().SetActive(true);
}

void MenuController::Deactive() {
  Object().SetActive(false);
}

void MenuController::ToHome() {
  Hide();
  if (Controller* app = Controller::Instance(); app && app->homeController)
    app->homeController->Show();
}

void MenuController::ShowChapterList() {
  if (Controller* app = Controller::Instance()) app->current = screen::menuchap;
}

void LevelButtonManager::Fields(FieldVisitor& v) {
  v("currentChapter", currentChapter);
}

bool LevelButtonManager::Call(std::string_view method, const MessageArg& arg) {
  if (method == "ToHome") return ToHome(), true;
  if (method == "OnBack") return OnBack(), true;
  if (method == "PlayLevel") return PlayLevel(arg.i), true;
  return Component::Call(method, arg);
}

void LevelButtonManager::SetUp(const Data& /*data*/, int chapter) {
  if (Controller* app = Controller::Instance()) app->current = screen::menulevel;
  currentChapter = chapter;
  LogInfo("level menu: chapter {}", chapter);
}

void LevelButtonManager::Active() {
  Object().SetActive(true);
}

void LevelButtonManager::Deactive() {
  Object().SetActive(false);
}

void LevelButtonManager::ToHome() {
  if (Controller* app = Controller::Instance()) app->OnClickButtonHome();
}

void LevelButtonManager::OnBack() {
  if (Controller* app = Controller::Instance()) app->LevelToChap();
}

void LevelButtonManager::PlayLevel(int level) {
  Controller* app = Controller::Instance();
  if (!app || !app->gameController) return;
  const LevelDataPtr data = Levels().ListOf(GameMode::Normal).Get(level);
  if (!data) return;
  app->prev = screen::menuchap;
  currentChapter = LevelRules::ChapterOfLevel(data->level);
  Deactive();
  if (app->topUI) app->topUI->SetActive(false);
  try {
    app->gameController->PrepareEntry(data);
  } catch (const std::exception& e) {
    LogError("level menu: cannot start level {}: {}", level, e.what());
    Active();
    return;
  }
  app->ActiveGame(data);
}

bool ChallengeButtonManager::Call(std::string_view method, const MessageArg& arg) {
  if (method == "Active") return Active(), true;
  if (method == "Deactive") return Deactive(), true;
  return Component::Call(method, arg);
}

void ChallengeButtonManager::Active() {
  Object().SetActive(true);
}

void ChallengeButtonManager::Deactive() {
  Object().SetActive(false);
}

}  // namespace tellomi
