#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "flow/navigator.h"
#include "level/level_data.h"
#include "level/level_flow.h"
#include "level/level_rules.h"
#include "platform/scene/component.h"
#include "platform/scene/single_instance.h"
#include "progress/chapter_stars.h"
#include "progress/pref_keys.h"

namespace tellomi {

class ChallengeButtonManager;
class ContinuePanel;
class Exit;
class GameController;
class GameOverPanel;
class GameUI;
class Get3StarController;
class HomeController;
class LevelButtonManager;
class MenuController;
class MessageController;
class MessagePanel;
class NotiBuyChapter;
class NotiComingSoon;
class NotiNextChapter;
class PausePanel;
class RatePanel;
class SettingPanel;
class ShopPanel;
class WinGamePanel;
class AdsOffLineController;
namespace ui {
class Button;
}  // namespace ui

// The app controller: owns the links to every screen, the current screen, the back key, and the
// moves between home, menus, levels and the end-of-level panels. Lives on the main scene's root
// object for the whole run.
class Controller final : public Component, public SingleInstance<Controller>, public LevelFlow {
 public:
  // Shared constants and settings.
  static constexpr int TOTAL_MODE = LevelRules::TOTAL_MODE;
  static constexpr const std::array<int32_t, TOTAL_MODE>& totalLevelList =
      LevelRules::totalLevelList;
  static constexpr float LEVEL_WAIT_TIME = LevelRules::LEVEL_WAIT_TIME;
  // Hours added to the default date of the next-level time.
  static constexpr double dailyWaitTime = 0.05;
  // Minutes (one and three days); nothing reads them.
  static constexpr int remindPlayTime = 1440;
  static constexpr int remindPlayTime2 = 4320;
  // Store and social page addresses are settings with no built-in value: nothing here may
  // reach off the machine until a build sets them.
  static constexpr const char* storeLink = "";
  static constexpr const char* storeLink_IOS = "";
  static constexpr const char* storeDeveloperLink = "";
  static constexpr const char* storeDeveloper_IOS = "";
  static constexpr const char* fanpageLink = "";
  static constexpr int versionCode = 1;
  static constexpr bool TEST_MODE = false;

  static int GetVersionCode() { return versionCode; }
  static int32_t GetTotalLevel(GameMode mode) { return LevelRules::GetTotalLevel(mode); }
  static std::string convertLv(int32_t level) { return LevelRules::convertLv(level); }
  static int32_t GetStarInChaper(int32_t chapter) {
    return ::tellomi::GetStarInChaper(chapter);
  }

  // Scene settings and links.
  int chapterTotal = LevelRules::kMaxChapters;
  MenuController* menuController = nullptr;
  LevelButtonManager* menuLevelController = nullptr;
  HomeController* homeController = nullptr;
  GameController* gameController = nullptr;
  ShopPanel* shopPanel = nullptr;
  GameOverPanel* gameOverPanel = nullptr;
  WinGamePanel* winGamePanel = nullptr;
  PausePanel* pausePanel = nullptr;
  SettingPanel* settingPanel = nullptr;
  GameUI* gameUI = nullptr;
  // Child 0: the variant shown in menus and levels; child 1: the home screen's.
  GameObject* topUI = nullptr;
  GameObject* coinText = nullptr;
  // The "+" beside the coin counter, which opens the shop's coin page.
  ui::Button* coinPlus = nullptr;
  Exit* quitPanel = nullptr;
  MessagePanel* messagePanel = nullptr;
  RatePanel* ratePanel = nullptr;
  NotiNextChapter* notiNextChapter = nullptr;
  NotiBuyChapter* notiBuyChapter = nullptr;
  NotiComingSoon* notiComingSoon = nullptr;
  ChallengeButtonManager* challengeButtonManager = nullptr;
  GameObject* pleaseWaitPanel = nullptr;
  ContinuePanel* continuePanel = nullptr;
  AdsOffLineController* adsOffLineController = nullptr;
  Get3StarController* get3StarPanel = nullptr;
  MessageController* notiNoAdsAvail = nullptr;
  // Also the general message dialog.
  MessageController* restoreSuccess = nullptr;

  int currentPremiumChapter = 0;
  // Opens every level and grants rewards without an advertisement.
  bool isTest = true;
  // Where the premium-chapter offer was opened: "home", "menu", "end".
  std::string placePremium;
  int currentChapter = 0;
  bool isPausing = false;
  // Written only by the navigator, which this controller attaches them to.
  screen current = screen::home;
  // Where the player came from into the level: home or menuchap.
  screen prev = screen::home;
  // Real seconds since start before which the back key is ignored.
  float timeBack = 0;
  float delayBack = 0.3f;
  bool canBack = true;
  // Interstitial pacing state. The lists stay empty until LoadRule has run, and an empty or
  // short list allows no interstitial.
  int countGame = 0;
  bool isReward = false;
  std::string adSetting_time_normal;
  std::string adSetting_play;
  std::string adSetting_level;
  int adSetting_time_reward = 30;
  std::vector<int32_t> adSetting_time_normal_list;
  std::vector<int32_t> adSetting_play_list;
  std::vector<int32_t> adSetting_level_list;
  bool activeCoinEffect = false;

  // Runtime only.
  LevelDataPtr lastSelectLevelData;
  LevelDataPtr levelDataTest;
  LevelDataPtr lastSelectedLevelData;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  void OnApplicationFocus(bool focused) override;

  // Screen moves.
  void OnClickButtonHome();
  void OnClickChapterBtn();
  void OnClickPlusCoin();
  // The shop on its themes page, from wherever the player is (a level in play is left).
  void OpenSkinShop();
  void OnClickPauseButton();
  void PrepareHome(bool toHome);
  void PrepareMenu(bool toMenu) override;
  void LevelToChap();
  void GameToLevel() override;
  void OnPlayNextLevel() {}

  // Levels.
  void ActiveGame(const LevelDataPtr& levelData) override;
  void PrepareGame(const LevelDataPtr& levelData) override;
  void NextLevel();
  void Retry();

  // Three-star offer.
  void OnClick3Star();
  void On3StarRewarded();

  // Interstitial pacing. No interstitial is allowed before LoadRule, which the remote
  // configuration calls once its fetch has succeeded.
  bool isAllowShowInter();
  void LoadRule();
  void ResetCountGame();
  void SetRewardUser();
  // The interstitial step with switch `allowKey`: shows one when the pacing allows it and the
  // switch is 1.
  void InterstitialStep(PrefId allowKey) override;

  // Premium chapters.
  void LoadChapter();
  void SetUpPremiumChapter();

  // What the level controller asks of the flow.
  bool IsPausing() const override { return isPausing; }
  int CurrentChapter() const override { return currentChapter; }
  bool ShowThreeStarOffer(int star) override;
  void ShowWinPanel() override;
  bool HasContinueOffer() const override { return continuePanel != nullptr; }
  void ShowContinueOffer(std::function<void(bool)> answer) override;
  void ShowGameOverPanel() override;
  void ShowTopMenuChildren() override;
  void HideHomeTop() override;
  void MoveToHome() override;

  // The back key, as the frame's input saw it. Public for tests that press it by hand.
  void HandleBack();
  // Real seconds since start: the back key's clock.
  double Now() const;

 private:
  // The back key's action on the screen showing.
  void BackFrom(screen showing);
  Sequence GoHome();
  Sequence GoToChapterMenu();
  Sequence GoToCoinShop();
  Sequence GoToSkinShop();
  Sequence WaitActiveGame(LevelDataPtr levelData);
  Sequence ShowChapterNotice(bool premium);
  // Steps 1 and 2 of going home; the coin shop leaves the rate panel and the challenge menu
  // alone and simply hides the shop.
  void CloseScreensForHome(bool toShop);
  void ShowComingSoon(GameMode mode);
  // The top bar in its menu form: bar shown, child 1 hidden, child 0 shown.
  void ShowTopMenuVariant();
  void ConvertStarsToCoins();
};

}  // namespace tellomi
