#include "screens/home_controller.h"

#include <exception>

#include "flow/controller.h"
#include "level/data_loader_host.h"
#include "level/game_controller.h"
#include "level/level_rules.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "progress/prefs.h"
#include "screens/chapter_notices.h"
#include "screens/menu_controller.h"
#include "screens/shop_panel.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(HomeController);

void HomeController::Fields(FieldVisitor& v) {
  v("topPanel", topPanel);
  v("midPanel", midPanel);
  v("levelMax", levelMax);
}

bool HomeController::Call(std::string_view method, const MessageArg& arg) {
  if (method == "OnClickPlayNowBtn") return OnClickPlayNowBtn(), true;
  if (method == "ActiveLevel") return ActiveLevel(), true;
  if (method == "OpenChallenge") return OpenChallenge(), true;
  if (method == "OnClickSettingButton") return OnClickSettingButton(), true;
  if (method == "OnClickShopBtn") return OnClickShopBtn(), true;
  return Component::Call(method, arg);
}

void HomeController::SetUp() {
  Controller* app = Controller::Instance();
  if (app) app->current = screen::home;
  const int chapterTotal = app ? app->chapterTotal : LevelRules::kMaxChapters;
  levelMax =
      LevelRules::NextNormalLevelToPlay(Prefs().GetCurrentLevel(GameMode::Normal), chapterTotal);
  LogInfo("home: LEVEL {}", levelMax);
}

void HomeController::Show() {
  Object().SetActive(true);
  displayTop();
}

void HomeController::Hide() {
  Object().SetActive(false);
}

void HomeController::displayTop() {
  Controller* app = Controller::Instance();
  if (!app || !app->topUI) return;
  GameObject* top = app->topUI;
  top->SetActive(true);
  const bool midShown = midPanel && midPanel->ActiveSelf();
  if (GameObject* menu = top->Child(0)) menu->SetActive(!midShown);
  if (GameObject* home = top->Child(1)) home->SetActive(midShown);
}

void HomeController::HideTop() {
  if (Controller* app = Controller::Instance(); app && app->topUI) app->topUI->SetActive(false);
}

void HomeController::Enter(const LevelDataPtr& data) {
  Controller* app = Controller::Instance();
  if (!app || !app->gameController || !data) return;
  HideTop();
  Hide();
  levelData = LevelData::Make(data->level, GameMode::Normal);
  try {
    app->gameController->PrepareEntry(data);
  } catch (const std::exception& e) {
    LogError("home: cannot start {} level {}: {}", ModeName(data->mode), data->level, e.what());
    app->OnClickButtonHome();
    return;
  }
  app->ActiveGame(data);
}

void HomeController::OnClickPlayNowBtn() {
  Controller* app = Controller::Instance();
  if (!app) return;
  levelMax = LevelRules::NextNormalLevelToPlay(Prefs().GetCurrentLevel(GameMode::Normal),
                                               app->chapterTotal);
  const int chapter = LevelRules::ChapterOfLevel(levelMax);
  switch (Prefs().GetChapterState(chapter)) {
    case PrefInfo1::kChapterClosed:
      Prefs().SetChapterState(chapter);
      break;
    case PrefInfo1::kChapterPremium:
      Hide();
      if (app->notiBuyChapter) {
        app->notiBuyChapter->chap = chapter;
        app->notiBuyChapter->DisplayOutGame();
        app->notiBuyChapter->Active();
      }
      app->placePremium = "home";
      return;
    default:
      break;
  }
  app->prev = screen::home;
  levelData1 = Levels().ListOf(GameMode::Normal).Get(levelMax);
  Enter(levelData1);
}

void HomeController::ActiveLevel() {
  levelMax = Prefs().GetCurrentLevel(GameMode::Normal) + 1;
  levelData1 = Levels().ListOf(GameMode::Normal).Get(levelMax);
  Enter(levelData1);
}

void HomeController::PlayChallenge(GameMode mode) {
  Controller* app = Controller::Instance();
  if (!app) return;
  if (app->challengeButtonManager) app->challengeButtonManager->Deactive();
  levelMax = Prefs().GetCurrentLevel(mode) + 1;
  if (mode != GameMode::Normal && levelMax > LevelRules::GetTotalLevel(mode)) {
    if (GameObject* top = app->topUI) {
      top->SetActive(true);
      if (GameObject* home = top->Child(1)) home->SetActive(false);
      if (GameObject* menu = top->Child(0)) menu->SetActive(true);
    }
    if (app->notiComingSoon) app->notiComingSoon->SetUp(mode);
    return;
  }
  levelData1 = Levels().ListOf(mode).Get(levelMax);
  Enter(levelData1);
}

void HomeController::OpenChallenge() {
  Controller* app = Controller::Instance();
  if (!app || !app->challengeButtonManager) return;
  app->challengeButtonManager->Active();
  Hide();
}

void HomeController::OnClickSettingButton() {
  if (midPanel) midPanel->SetActive(false);
  if (Controller* app = Controller::Instance(); app && app->settingPanel)
    app->settingPanel->Active();
}

void HomeController::OnClickShopBtn() {
  if (midPanel) midPanel->SetActive(false);
  displayTop();
  if (Controller* app = Controller::Instance(); app && app->shopPanel) app->shopPanel->Init();
}

}  // namespace tellomi
