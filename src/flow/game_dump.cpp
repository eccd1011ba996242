// The driver's view of the game flow: the "game" section of the state dump (where the player is
// and how the level went) and the step that switches the test build's shortcuts.
#include <nlohmann/json.hpp>
#include <string>

#include "flow/controller.h"
#include "level/game_controller.h"
#include "platform/driver/script_driver.h"
#include "platform/driver/state_dump.h"
#include "platform/scene/game_object.h"
#include "presentation/localisation.h"
#include "screens/chapter_notices.h"
#include "screens/dialogs.h"
#include "screens/game_over_panels.h"
#include "screens/game_ui.h"
#include "screens/home_controller.h"
#include "screens/menu_controller.h"
#include "screens/setting_panel.h"
#include "screens/shop_panel.h"
#include "screens/win_game_panel.h"

namespace tellomi {

namespace {

// A null link reads as false, so a scene that holds only some of the screens can still be dumped.
bool Shown(const Component* c) {
  return c && c->Object().ActiveInHierarchy();
}

// Without an app controller the section is an empty object. The level keys appear only when the
// controller has its game controller link, while the panels object is written whenever there is an
// app controller.
nlohmann::json GameSection(Scene&) {
  nlohmann::json out = nlohmann::json::object();
  const Controller* app = Controller::Instance();
  if (!app) return out;
  out["screen"] = std::string(ScreenName(app->current));
  out["prev"] = std::string(ScreenName(app->prev));
  out["chapter"] = app->currentChapter;
  out["paused"] = app->isPausing;
  out["isTest"] = app->isTest;
  if (const GameController* level = app->gameController) {
    // No level data may be selected yet, and the mode then reads as Normal. That value alone does
    // not prove that a level is loaded.
    const LevelDataPtr& data = level->selectedLevelData;
    out["level"] = level->currentLevel;
    out["mode"] = std::string(ModeName(data ? data->mode : GameMode::Normal));
    out["stars"] = level->star;
    out["isWon"] = level->isWon;
    out["isInGame"] = level->isInGame;
    // With no map these three keys are left out instead of being written as 0, so a script can
    // tell "no map" from "nobody saved yet".
    if (const LevelMap* map = level->levelMap) {
      out["saved"] = map->totalSavedMan;
      out["dead"] = map->totalDeadMan;
      out["required"] = map->totalManRequire;
    }
  }
  nlohmann::json panels = nlohmann::json::object();
  panels["home"] = Shown(app->homeController);
  panels["chapterMenu"] = Shown(app->menuController);
  panels["levelMenu"] = Shown(app->menuLevelController);
  panels["challengeMenu"] = Shown(app->challengeButtonManager);
  panels["game"] = Shown(app->gameController);
  panels["hud"] = Shown(app->gameUI);
  panels["pause"] = Shown(app->pausePanel);
  panels["win"] = Shown(app->winGamePanel);
  panels["gameOver"] = Shown(app->gameOverPanel);
  panels["continue"] = Shown(app->continuePanel);
  panels["get3Star"] = Shown(app->get3StarPanel);
  panels["shop"] = Shown(app->shopPanel);
  panels["setting"] = Shown(app->settingPanel);
  panels["quit"] = Shown(app->quitPanel);
  // Two separate dialogs with similar keys: "message" follows the restoreSuccess link,
  // "messagePanel" the messagePanel link.
  panels["message"] = Shown(app->restoreSuccess);
  panels["messagePanel"] = Shown(app->messagePanel);
  panels["rate"] = Shown(app->ratePanel);
  panels["nextChapter"] = Shown(app->notiNextChapter);
  panels["buyChapter"] = Shown(app->notiBuyChapter);
  panels["comingSoon"] = Shown(app->notiComingSoon);
  panels["adsOffLine"] = Shown(app->adsOffLineController);
  out["panels"] = panels;
  return out;
}

// {"testMode": true | false}: the app controller's isTest switch (every level open, rewards
// without an advertisement), which the scene file sets off.
std::string TestModeStep(const nlohmann::json& args, Scene&) {
  Controller* app = Controller::Instance();
  if (!app) return "testMode: the scene has no app controller";
  // The type is checked before the conversion because get<bool>() throws on any other JSON type.
  // The number 1 or the string "true" therefore gives the error text, and isTest keeps its value.
  // An empty string returned means success.
  if (!args.is_boolean()) return "testMode: expected true or false";
  app->isTest = args.get<bool>();
  return {};
}

// {"language": "DU"}: what choosing a language in the game does, for checks of the texts it drives.
std::string LanguageStep(const nlohmann::json& args, Scene&) {
  LanguageManager* manager = LanguageManager::Instance();
  if (!manager) return "language: the scene has no language manager";
  if (!args.is_string()) return "language: expected a language code such as \"DU\"";
  // Relies on the Language values running from 0 without gaps and on DU being the last; a value
  // added after DU would not be found. The codes are compared exactly, so "du" does not match "DU"
  // and ends in the error below.
  for (int i = 0; i <= static_cast<int>(Language::DU); ++i) {
    if (LanguageCode(static_cast<Language>(i)) == args.get<std::string>()) {
      manager->ChangeLanguage(static_cast<Language>(i));
      return {};
    }
  }
  return "language: no language '" + args.get<std::string>() + "' (EN, CN, JP, KOR, DU)";
}

// Runs while static objects are initialised, so the section and both steps are registered without
// a call from elsewhere. The returned true only gives the constant a value. Nothing outside can
// refer to this unnamed namespace, so the linker must be made to keep this object file if it comes
// from a static library.
const bool registered = [] {
  RegisterDumpSection("game", GameSection);
  ScriptDriver::RegisterStep("testMode", TestModeStep);
  ScriptDriver::RegisterStep("language", LanguageStep);
  return true;
}();

}  // namespace
}  // namespace tellomi
