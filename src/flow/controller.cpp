/*
 * Steers the whole app between home, chapter menu, level list, shop and a running level, and
 * decides what follows a finished level. Buttons arrive by name through Call and back presses
 * through Update and the Navigator; most screen moves then run as sequences that first close what
 * is showing and then set up the target. Levels start in ActiveGame, which also counts plays for
 * the interstitial pacing that InterstitialStep applies on the way home and on a retry. Awake
 * hooks this object into shared services, and OnDestroy takes those hooks out again. Most panels
 * are optional pointers, so they are tested before use.
 */
#include "flow/controller.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "level/game_services.h"
#include "level/data_loader_host.h"
#include "level/game_controller.h"
#include "level/level_generator.h"
#include "level/level_map.h"
#include "level/stage_hooks.h"
#include "platform/core/log.h"
#include "platform/core/wall_clock.h"
#include "platform/input/input.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/store/active_store.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "presentation/effects.h"
#include "presentation/sound_manager.h"
#include "progress/pref_info.h"
#include "progress/pref_values.h"
#include "progress/prefs.h"
#include "screens/chapter_notices.h"
#include "screens/coins/coins.h"
#include "screens/dialogs.h"
#include "screens/game_over_panels.h"
#include "screens/game_ui.h"
#include "screens/home_controller.h"
#include "screens/menu_controller.h"
#include "screens/pause_panel.h"
#include "screens/setting_panel.h"
#include "screens/shop_panel.h"
#include "screens/skin_trials.h"
#include "screens/win_game_panel.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(Controller);

namespace {

// Accepts null, and asks for the state in the hierarchy, so a panel under a switched-off parent
// counts as not showing.
bool IsShowing(const Component* c) {
  return c && c->Object().ActiveInHierarchy();
}

void SetActive(Component* c, bool active) {
  if (c) c->Object().SetActive(active);
}

// Used for the two bars under topUI: child 1 is on for the home screen, child 0 for the menus and
// the win panel. The code switches them as a pair, so that one shows at a time.
void SetChildActive(GameObject* parent, size_t index, bool active) {
  if (!parent) return;
  if (GameObject* child = parent->Child(index)) child->SetActive(active);
}

}  // namespace

void Controller::Fields(FieldVisitor& v) {
  v("chapterTotal", chapterTotal);
  v("menuController", menuController);
  v("menuLevelController", menuLevelController);
  v("homeController", homeController);
  v("gameController", gameController);
  v("shopPanel", shopPanel);
  v("gameOverPanel", gameOverPanel);
  v("winGamePanel", winGamePanel);
  v("pausePanel", pausePanel);
  v("settingPanel", settingPanel);
  v("gameUI", gameUI);
  v("topUI", topUI);
  v("coinText", coinText);
  v("coinPlus", coinPlus);
  v("quitPanel", quitPanel);
  v("messagePanel", messagePanel);
  v("ratePanel", ratePanel);
  v("notiNextChapter", notiNextChapter);
  v("notiBuyChapter", notiBuyChapter);
  v("notiComingSoon", notiComingSoon);
  v("challengeButtonManager", challengeButtonManager);
  v("pleaseWaitPanel", pleaseWaitPanel);
  v("continuePanel", continuePanel);
  v("adsOffLineController", adsOffLineController);
  v("get3StarPanel", get3StarPanel);
  v("notiNoAdsAvail", notiNoAdsAvail);
  v("restoreSuccess", restoreSuccess);
  v("currentPremiumChapter", currentPremiumChapter);
  v("isTest", isTest);
  v("placePremium", placePremium);
  v("currentChapter", currentChapter);
  v("isPausing", isPausing);
  v("current", current);
  v("prev", prev);
  v("timeBack", timeBack);
  v("delayBack", delayBack);
  v("canBack", canBack);
  v("countGame", countGame);
  v("isReward", isReward);
  // Only the rule texts are fields here. The parsed lists that isAllowShowInter reads are not, and
  // LoadRule is what fills them.
  v("adSetting_level", adSetting_level);
  v("adSetting_play", adSetting_play);
  v("adSetting_time_normal", adSetting_time_normal);
  v("adSetting_time_reward", adSetting_time_reward);
  v("activeCoinEffect", activeCoinEffect);
}

// A probe returns true for a known name without running anything, because || skips its right side.
// Names not listed fall through to the base class.
bool Controller::Call(std::string_view method, const MessageArg& arg) {
  if (method == "OnClickButtonHome") return arg.probe || (OnClickButtonHome(), true);
  if (method == "OnClickChapterBtn") return arg.probe || (OnClickChapterBtn(), true);
  if (method == "OnClickPlusCoin") return arg.probe || (OnClickPlusCoin(), true);
  if (method == "OnClickPauseButton") return arg.probe || (OnClickPauseButton(), true);
  if (method == "LevelToChap") return arg.probe || (LevelToChap(), true);
  if (method == "GameToLevel") return arg.probe || (GameToLevel(), true);
  if (method == "NextLevel") return arg.probe || (NextLevel(), true);
  if (method == "Retry") return arg.probe || (Retry(), true);
  if (method == "OnClick3Star") return arg.probe || (OnClick3Star(), true);
  if (method == "OnPlayNextLevel") return arg.probe || (OnPlayNextLevel(), true);
  return Component::Call(method, arg);
}

// A second controller returns before it touches any shared hook, so the first one keeps the level
// flow, the navigator and the chapter source. GoHome comes last, when all of these are in place.
void Controller::Awake() {
  if (!ClaimInstance()) {
    LogWarn("Controller: a second app controller was created; the first stays");
    return;
  }
  // The engine has no frame-rate cap or sleep time-out to set; the targets are noted only.
  LogInfo("target 60 frames a second, screen sleep after 120 s");
  SetLevelFlow(this);
  // The navigator gets pointers to this object's own current and prev, so it must be detached
  // before the object goes away.
  Navigator::Attach(&current, &prev, [this](screen showing) { BackFrom(showing); });
  Prefs().SetChapterTotalSource([this] { return chapterTotal; });
  SetUpPremiumChapter();
  InstallSkinTrial();
  StartSequence(GoHome());
}

void Controller::OnDestroy() {
  // Only the controller that claimed the instance removes the hooks; a rejected second one would
  // otherwise cut off the first. The test has to come before ReleaseInstance, after which it could
  // no longer tell the two apart.
  if (Instance() == this) {
    Prefs().SetChapterTotalSource({});
    UninstallSkinTrial();
    SetLevelFlow(nullptr);
    Navigator::Detach(&current);
  }
  ReleaseInstance();
}

// A premium chapter's waiting time can run out while the app is in the background, so the timers
// are checked again on return.
void Controller::OnApplicationFocus(bool focused) {
  if (focused) LoadChapter();
}

double Controller::Now() const {
  return GetScene().GetClock().RealTime();
}

void Controller::Update() {
  InputSystem* input = InputSystem::Of(GetScene());
  if (input && input->BackPressed()) HandleBack();
}

// A press that comes too early, or while canBack is false, is dropped and not kept for later. If
// delayBack were 0.5 and a press were handled at 10 s, the next one would count only after 10.5 s.
// An open cross promotion takes the press before the screens do.
void Controller::HandleBack() {
  if (!(Now() > timeBack) || !canBack) return;
  if (game_services::IsCrossPromoShowing()) {
    game_services::CloseCrossPromo();
  } else {
    Navigator::Back();
  }
  timeBack = static_cast<float>(Now() + delayBack);
}

// Reached from the navigator through the callback set in Awake, with the screen that is showing.
// Each case does what that screen's own way out does, so back on game over retries and back on the
// win panel goes to the next level.
void Controller::BackFrom(screen showing) {
  switch (showing) {
    case screen::shop:
      // The shop can be open over a running level. In that case back returns to the level, and
      // otherwise it goes home.
      if (IsShowing(gameUI)) {
        if (shopPanel) shopPanel->Deactive();
        Navigator::Show(screen::game);
      } else {
        OnClickButtonHome();
      }
      break;
    case screen::home:
      if (quitPanel) quitPanel->SetUp();
      break;
    case screen::menuchap:
      OnClickButtonHome();
      break;
    case screen::menulevel:
      LevelToChap();
      break;
    case screen::game:
      GameToLevel();
      break;
    case screen::pause:
      if (pausePanel) pausePanel->ReturnGame();
      Navigator::Show(screen::game);
      break;
    case screen::gameover:
      SetActive(gameOverPanel, false);
      Retry();
      break;
    case screen::win:
      if (winGamePanel) {
        winGamePanel->OnNextLevelButton();
        winGamePanel->StopAllSequences();
      }
      break;
    case screen::quit:
      if (quitPanel) quitPanel->Deactive();
      break;
    case screen::endchapter:
      // Going home comes first because OnClickButtonHome logs its event only while notiBuyChapter
      // is still showing. Hiding the notices before it would lose that event.
      OnClickButtonHome();
      SetActive(messagePanel, false);
      SetActive(notiNextChapter, false);
      SetActive(notiBuyChapter, false);
      SetActive(notiComingSoon, false);
      SetActive(ratePanel, false);
      break;
    case screen::adsOffLine:
      if (adsOffLineController) adsOffLineController->ClosePanel();
      break;
    // On these screens a back press does nothing.
    case screen::setting:
    case screen::message:
    case screen::get3star:
      break;
  }
}

// --- Screen moves ---

void Controller::OnClickButtonHome() {
  // Must be tested before GoHome starts, since that closes notiBuyChapter.
  if (IsShowing(notiBuyChapter)) game_services::LogEvent("premium_btn_home");
  StartSequence(GoHome());
}

void Controller::OnClickChapterBtn() {
  StartSequence(GoToChapterMenu());
}

void Controller::OnClickPlusCoin() {
  StartSequence(GoToCoinShop());
}

void Controller::OpenSkinShop() {
  StartSequence(GoToSkinShop());
}

// The time scale stays at 0 until something sets it back; CloseScreensForHome and GoToChapterMenu
// do so when the player leaves the level from here.
void Controller::OnClickPauseButton() {
  isPausing = true;
  GetScene().GetClock().SetTimeScale(0);
  if (SoundManager* sound = SoundManager::Instance()) sound->PauseSound();
  if (pausePanel) pausePanel->Active();
}

// Shared clean-up for the ways to home and to the shop. With toShop the shop panel is only
// switched off, not closed through Close, and the rate panel and challenge buttons are left as
// they are.
void Controller::CloseScreensForHome(bool toShop) {
  SetActive(notiBuyChapter, false);
  SetActive(notiNextChapter, false);
  SetActive(notiComingSoon, false);
  if (topUI) {
    GameObject* menu = topUI->Child(0);
    if (menu && menu->ActiveSelf()) menu->SetActive(false);
    SetChildActive(topUI, 1, true);
  }
  Clock& clock = GetScene().GetClock();
  // Only a full stop is undone, so the next screen does not stay frozen after a pause. Any other
  // time scale is kept.
  if (clock.TimeScale() == 0) clock.SetTimeScale(1);

  if (IsShowing(menuController)) menuController->Hide();
  if (IsShowing(menuLevelController)) menuLevelController->Hide();
  if (IsShowing(shopPanel)) {
    if (toShop)
      SetActive(shopPanel, false);
    else
      shopPanel->Close();
  }
  if (IsShowing(gameUI)) gameUI->Hide();
  if (IsShowing(winGamePanel)) winGamePanel->Deactive();
  if (IsShowing(settingPanel)) settingPanel->Deactive();
  if (toShop) return;
  if (IsShowing(ratePanel)) SetActive(ratePanel, false);
  if (IsShowing(challengeButtonManager)) challengeButtonManager->Deactive();
}

// The home screen is set up first, and the star payment follows a second later, so its message
// appears over a finished screen.
Sequence Controller::GoHome() {
  CloseScreensForHome(false);
  PrepareHome(false);
  co_await WaitSeconds{1};
  ConvertStarsToCoins();
}

void Controller::ConvertStarsToCoins() {
  const int32_t added =
      coins::ConvertEarnedStarsOnce([this](const std::string& title, const std::string& text) {
        if (restoreSuccess) restoreSuccess->SetUp(title, text);
      });
  // A save file that cannot be written is said on the first home screen, not only in the log.
  if (std::string notice = added > 0 ? "" : TakeStoreNotice(); !notice.empty() && restoreSuccess)
    restoreSuccess->SetUp("MESSAGE", notice);
  if (added > 0) {
    LogInfo("coins now {}", PrefInfo::GetCoin());
    // The top bar was filled before the payment.
    if (ui::Text* text = coinText ? coinText->GetComponent<ui::Text>() : nullptr)
      text->text = std::to_string(PrefInfo::GetCoin());
  }
}

void Controller::PrepareHome(bool /*toHome*/) {
  isPausing = false;
  if (homeController) {
    homeController->Clean();
    homeController->Show();
    homeController->SetUp();
  }
  const int level = Prefs().GetCurrentLevel(GameMode::Normal);
  // Subtracting 1 makes the last level of a chapter fall into that chapter. If a chapter had 20
  // levels, level 20 would give background 0 and level 21 background 1.
  game_services::SetBackground((level - 1) / LevelRules::kLevelsPerChapter, false, true);
  if (gameUI) gameUI->levelData = LevelData::None();
  // Every arrival at home passes here, including the one on the way to the skin shop, so each is a
  // chance for an interstitial if the pacing allows it.
  InterstitialStep(PrefId::AdsInterAllowHome);
}

Sequence Controller::GoToChapterMenu() {
  if (IsShowing(menuLevelController)) menuLevelController->Hide();
  Clock& clock = GetScene().GetClock();
  if (clock.TimeScale() == 0) clock.SetTimeScale(1);
  if (homeController) homeController->Hide();
  // A showing pause panel means that a level is still loaded underneath, so it is hidden, reset
  // and its running sequences stopped before the menu appears.
  if (IsShowing(pausePanel)) {
    if (gameController) {
      if (gameController->levelMap) gameController->levelMap->HideLevel();
      gameController->ResetGame();
      gameController->StopCorou();
    }
    pausePanel->Hide();
  }
  PrepareMenu(false);
  co_await NextFrame{};
}

void Controller::PrepareMenu(bool toMenu) {
  isPausing = false;
  lastSelectLevelData = nullptr;
  if (menuController) {
    menuController->Clean();
    menuController->Show();
    menuController->SetUp(toMenu);
  }
  ShowTopMenuVariant();
}

// The shop is opened through the home controller's own shop button, after which the panel is
// initialised and switched to the coin page. The order matters, since the coin page is chosen on a
// panel that is already set up.
Sequence Controller::GoToCoinShop() {
  CloseScreensForHome(true);
  if (homeController) {
    if (homeController->topPanel) homeController->topPanel->SetActive(true);
    homeController->OnClickShopBtn();
  }
  if (shopPanel) {
    shopPanel->Init();
    shopPanel->OnClickCoinBtn();
  }
  co_await NextFrame{};
}

// Unlike GoHome, this path does not convert stars to coins.
Sequence Controller::GoToSkinShop() {
  // Through the home screen, as its own cart does, so a level in play is cleaned up first.
  CloseScreensForHome(false);
  PrepareHome(false);
  if (homeController) homeController->OnClickShopBtn();
  co_await NextFrame{};
}

void Controller::LevelToChap() {
  if (menuLevelController) menuLevelController->Deactive();
  if (menuController) {
    menuController->Active();
    menuController->ShowChapterList();
  }
}

// Leaves a running level. The player returns to the level list only for a normal level entered
// from the chapter menu, and goes home in all other cases.
void Controller::GameToLevel() {
  GameMode mode = GameMode::Normal;
  if (gameController) {
    gameController->StopCorou();
    gameController->ResetGame();
    if (gameController->levelMap) gameController->levelMap->HideLevel();
    // The mode has to be read here, because selectedLevelData is replaced by None further down.
    // Without a selected level it counts as Normal.
    if (gameController->selectedLevelData) mode = gameController->selectedLevelData->mode;
  }
  if (topUI) topUI->SetActive(true);
  if (gameUI) gameUI->Hide();
  if (gameController) gameController->selectedLevelData = LevelData::None();
  // prev is tested before Navigator::Show is called, since the navigator holds a pointer to prev
  // and may change it.
  if (mode == GameMode::Normal && prev == screen::menuchap && menuLevelController) {
    Navigator::Show(screen::menulevel);
    menuLevelController->SetUp(Levels().ListOf(GameMode::Normal),
                               menuLevelController->currentChapter);
    menuLevelController->Active();
  } else {
    OnClickButtonHome();
    Navigator::Show(screen::home);
  }
}

// Returns false when there is no panel, so the caller knows that no offer was made and can carry
// on without one.
bool Controller::ShowThreeStarOffer(int star) {
  if (!get3StarPanel) return false;
  get3StarPanel->star = star;
  get3StarPanel->Active();
  return true;
}

// The panel's object is switched on before Active is called on it, and the bars are swapped before
// topUI itself is shown.
void Controller::ShowWinPanel() {
  if (winGamePanel) winGamePanel->Object().SetActive(true);
  if (topUI) {
    SetChildActive(topUI, 1, false);
    SetChildActive(topUI, 0, true);
    topUI->SetActive(true);
  }
  if (winGamePanel) winGamePanel->Active();
}

void Controller::ShowContinueOffer(std::function<void(bool)> answer) {
  if (continuePanel) continuePanel->SetUp(std::move(answer));
}

void Controller::ShowGameOverPanel() {
  if (!gameOverPanel) return;
  gameOverPanel->Object().SetActive(true);
  gameOverPanel->Active();
}

// Swaps the bars but leaves topUI's own state alone. ShowTopMenuVariant does the same and also
// switches topUI on.
void Controller::ShowTopMenuChildren() {
  if (!topUI) return;
  SetChildActive(topUI, 1, false);
  SetChildActive(topUI, 0, true);
}

void Controller::HideHomeTop() {
  if (homeController) homeController->HideTop();
}

void Controller::MoveToHome() {
  if (pausePanel) pausePanel->MoveToHome();
}

void Controller::ShowTopMenuVariant() {
  if (!topUI) return;
  topUI->SetActive(true);
  SetChildActive(topUI, 1, false);
  SetChildActive(topUI, 0, true);
}

void Controller::ShowComingSoon(GameMode mode) {
  ShowTopMenuVariant();
  if (notiComingSoon) notiComingSoon->SetUp(mode);
}

// --- Levels ---

void Controller::ActiveGame(const LevelDataPtr& levelData) {
  if (!levelData) {
    LogError("ActiveGame: no level");
    return;
  }
  if (levelData->mode != GameMode::Normal && levelData->level > GetTotalLevel(levelData->mode)) {
    const LevelDataPtr& selected = gameController ? gameController->selectedLevelData : levelData;
    ShowComingSoon(selected ? selected->mode : levelData->mode);
    return;
  }
  ++countGame;
  game_services::LogLevel(levelData->level, levelData->mode);

  // At a chapter's first level this plain division gives the number of the chapter before it. If a
  // chapter had 20 levels, level 41 would give 2 here, while currentChapter below becomes 40 / 20
  // + 1 = 3.
  const int chapterMark = levelData->level / LevelRules::kLevelsPerChapter;
  // The saved progress must still be below this level, so replaying a chapter's first level later
  // does not log the opening again.
  if (LevelRules::IsChapterStart(levelData->level) &&
      Prefs().GetCurrentLevel(GameMode::Normal) < levelData->level &&
      chapterMark >= ReadInt(KeyOf(PrefId::ChapterPremiumStart))) {
    // The suffix comes from the probe of the chapter just finished, which stores it under that
    // chapter's plain number.
    game_services::LogEvent("premium_chap_" + convertLv(chapterMark) + "_open" +
                            ReadText(KeyOf(PrefId::InternetChapter, chapterMark)));
  }

  WriteInt(KeyOf(PrefId::CountGameToShowAds), countGame);
  levelDataTest = levelData;
  // The game controller's currentLevel wins over the level passed in, so it must be up to date
  // before this call.
  const int level = gameController ? gameController->currentLevel : levelData->level;
  currentChapter = (level - 1) / LevelRules::kLevelsPerChapter + 1;
  PrefInfo::SetLastTimePlay(WallClock::Now());

  StartSequence(WaitActiveGame(levelData));
  game_services::DeactivateAllBullets();
}

// The pointer is taken by value so that the sequence keeps its own copy across the co_await; a
// reference could outlive what it refers to.
Sequence Controller::WaitActiveGame(LevelDataPtr levelData) {
  if (menuController) menuController->Hide();
  if (gameController) gameController->Show();
  if (gameUI) gameUI->Show();
  PrepareGame(levelData);
  co_await NextFrame{};
}

// The old stage is cleared before the new level is set up, and Clean runs before SetUp, so nothing
// of the previous level is mixed into the new one.
void Controller::PrepareGame(const LevelDataPtr& levelData) {
  isPausing = false;
  Stage().ClearStage();
  PrefInfo::SetSelectedLevel(levelData->level, GameMode::Normal);
  if (gameController) {
    gameController->Clean();
    gameController->SetUp(levelData);
  }
  PrefInfo::SetTotalPlayTime(PrefInfo::GetTotalPlayTime() + 1);
  lastSelectedLevelData = levelData;
}

// Decides what follows a finished level. The checks run in a fixed order and each one that applies
// ends the call: challenge modes, the rating request, missing maps, an ordinary next level, and
// last the state of the next chapter.
void Controller::NextLevel() {
  if (!gameController) return;
  // A copy, not a reference, because the calls on gameController below may replace its selected
  // level while this one is still in use.
  const LevelDataPtr selected = gameController->selectedLevelData;
  const GameMode mode = selected ? selected->mode : GameMode::Normal;
  const int level = gameController->currentLevel;
  const LevelDataPtr next = selected ? selected->next : nullptr;

  if (mode != GameMode::Normal) {
    // The mode's last level, or its last map in this build: the coming-soon notice.
    if (selected && selected->level < GetTotalLevel(mode) &&
        gameController->HasLevel(mode, selected->level + 1)) {
      gameController->PrePareNextLevel(next);
      if (gameUI) gameUI->Active();
    } else {
      gameController->ClearLevel();
      if (gameUI) gameUI->Hide();
      ShowComingSoon(mode);
    }
    return;
  }

  const bool chapterEnd = LevelRules::IsChapterEnd(level);
  if (chapterEnd) {
    const bool premium = ReadInt(KeyOf(PrefId::ChapterPremium, currentChapter)) == 1;
    game_services::SetBackground((level - 1) / LevelRules::kLevelsPerChapter, premium, false);
  }

  const PrefKey rateIn = KeyOf(PrefId::RateIn, level);
  const std::vector<int32_t> rateLevels = ReadIntList(KeyOf(PrefId::LevelShowRate));
  // Asks only while Rate is 0, at a listed level, and once per level. The mark is written before
  // the panel opens, so the same level does not ask twice. The rating takes the place of the next
  // level, also at a chapter end.
  if (ReadInt(KeyOf(PrefId::Rate)) == 0 &&
      std::find(rateLevels.begin(), rateLevels.end(), level) != rateLevels.end() &&
      ReadInt(rateIn) == 0) {
    WriteInt(rateIn, 1);
    gameController->ClearLevel();
    if (gameUI) gameUI->Hide();
    if (ratePanel) {
      ratePanel->resetState();
      ratePanel->SetUp();
    }
    return;
  }

  // A build whose maps stop inside a chapter ends there the way a last chapter ends.
  if (!chapterEnd && !gameController->HasLevel(GameMode::Normal, level + 1)) {
    gameController->ClearLevel();
    if (gameUI) gameUI->Hide();
    ShowComingSoon(mode);
    return;
  }

  // Inside a chapter the next level follows directly. Everything below is for chapter ends only.
  if (!chapterEnd) {
    if (gameUI) gameUI->Active();
    gameController->PrePareNextLevel(next);
    return;
  }

  gameController->ClearLevel();
  if (gameUI) gameUI->Hide();
  const int finished = LevelRules::FinishedChapter(level);
  // A build that ships fewer chapters than the game counts ends where its maps end.
  if (!LevelRules::HasChapterAfter(finished, chapterTotal) ||
      !gameController->HasLevel(GameMode::Normal, level + 1)) {
    ShowComingSoon(mode);
    return;
  }
  const int chapter = finished + 1;
  // A closed chapter shows its notice, a premium one the offer to buy, and an open one starts
  // straight away. The notices get their chapter number before they are shown.
  switch (Prefs().GetChapterState(chapter)) {
    case PrefInfo1::kChapterClosed:
      if (topUI) topUI->SetActive(true);
      if (notiNextChapter) notiNextChapter->chap = chapter;
      if (EffectController* effects = EffectController::Instance()) effects->FireWorkEndGame();
      StartSequence(ShowChapterNotice(false));
      break;
    case PrefInfo1::kChapterPremium:
      if (topUI) topUI->SetActive(true);
      if (notiBuyChapter) {
        notiBuyChapter->chap = chapter;
        notiBuyChapter->DisplayInGame();
      }
      if (EffectController* effects = EffectController::Instance()) effects->FireWorkEndGame();
      StartSequence(ShowChapterNotice(true));
      break;
    case PrefInfo1::kChapterOpen:
      // The game screen was hidden above for the notices, so it has to come back before the next
      // level is prepared.
      if (gameUI) gameUI->Active();
      gameController->PrePareNextLevel(next);
      break;
    default:
      break;
  }
}

// The one-frame wait lets the caller finish setting the chapter and starting the fireworks before
// the notice becomes active.
Sequence Controller::ShowChapterNotice(bool premium) {
  co_await NextFrame{};
  if (premium) {
    if (notiBuyChapter) notiBuyChapter->Active();
  } else if (notiNextChapter) {
    notiNextChapter->Active();
  }
}

// The interstitial step comes before ActiveGame. If an interstitial is asked for, countGame goes
// to 0 and this replay is counted as the first play of the new round.
void Controller::Retry() {
  if (topUI && topUI->ActiveSelf()) topUI->SetActive(false);
  InterstitialStep(PrefId::AdsInterAllowReplay);
  if (!gameController) return;
  gameController->StopCorou();
  gameController->PrepareEntry(gameController->selectedLevelData, true);
  gameController->isWon = false;
  ActiveGame(gameController->selectedLevelData);
}

// --- Three-star offer ---

void Controller::OnClick3Star() {
  if (!get3StarPanel) return;
  get3StarPanel->isCountDown = false;
  game_services::ShowRewardedAd([this](bool granted) {
    if (granted) {
      On3StarRewarded();
    } else if (get3StarPanel) {
      get3StarPanel->isCountDown = true;
    }
  });
}

void Controller::On3StarRewarded() {
  if (get3StarPanel) {
    get3StarPanel->isCountDown = false;
    get3StarPanel->success = true;
  }
  activeCoinEffect = true;
  if (gameController) {
    if (winGamePanel) {
      // star is the number earned so far, which is also the zero-based index of the next star:
      // with 2 earned, index 2 lights the third. It must be read before star is set to 3. A
      // negative value turns into a huge index and fails the bounds test.
      const auto index = static_cast<size_t>(gameController->star);
      if (index < winGamePanel->listStarUI.size() && winGamePanel->listStarUI[index])
        winGamePanel->listStarUI[index]->SetActive(true);
    }
    gameController->star = 3;
  }
  if (get3StarPanel) get3StarPanel->Deactive();
}

// --- Interstitial pacing ---

void Controller::LoadRule() {
  // A list with a piece that is not a number is dropped whole: its brackets would shift.
  auto load = [](PrefId id, std::string& text, std::vector<int32_t>& list) {
    text = ReadText(KeyOf(id));
    const IntListParse parsed = ParseIntList(text);
    list = parsed.badPieces == 0 ? parsed.values : std::vector<int32_t>{};
    if (parsed.badPieces != 0) LogError("pacing rule {} is not a number list: \"{}\"", KeyDef(id).base, text);
  };
  load(PrefId::AdSettingLevel, adSetting_level, adSetting_level_list);
  load(PrefId::AdSettingPlay, adSetting_play, adSetting_play_list);
  load(PrefId::AdSettingTimeNormal, adSetting_time_normal, adSetting_time_normal_list);
  adSetting_time_reward = ReadInt(KeyOf(PrefId::AdSettingTimeReward));
  LogInfo("pacing rules: levels {} plays {} seconds {} after a reward +{}", adSetting_level,
          adSetting_play, adSetting_time_normal, adSetting_time_reward);
}

// Picks a bracket by level, then asks for both enough seconds and enough plays for that bracket.
// With level limits 5, 20, 50, 100, level 3 is refused, level 30 falls in bracket 1, and level 100
// or more in bracket 3. A clock set back makes the waited time negative, which refuses as long as
// the gap is not negative too.
bool Controller::isAllowShowInter() {
  try {
    const int32_t level = Prefs().GetCurrentLevel(GameMode::Normal);
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(
        WallClock::Now() - ReadMoment(KeyOf(PrefId::TimeToShowAds)));
    const std::vector<int32_t>& levels = adSetting_level_list;
    // Four entries are needed in each list because b goes up to 3. The throw lands in the catch
    // below, so rules that are not loaded simply mean no interstitial.
    if (levels.size() < 4 || adSetting_play_list.size() < 4 || adSetting_time_normal_list.size() < 4)
      throw std::runtime_error("pacing rules not loaded");
    if (level < levels[0]) return false;
    size_t b = 3;
    if (level < levels[1])
      b = 0;
    else if (level < levels[2])
      b = 1;
    else if (level < levels[3])
      b = 2;
    // The sum is made in 64 bits, so two large rule values cannot overflow. With 60 seconds for
    // the bracket and 30 extra after a reward, the wait is 90 seconds.
    const int64_t gap =
        int64_t{adSetting_time_normal_list[b]} + (isReward ? adSetting_time_reward : 0);
    return waited.count() >= gap && countGame >= adSetting_play_list[b];
  } catch (const std::exception& e) {
    // Expected until the remote rules arrive, so not worth more than an info line.
    LogInfo("Error: {}", e.what());
    return false;
  }
}

// The counter lives in memory and in the preferences, where ActiveGame also writes it, so both are
// reset together.
void Controller::ResetCountGame() {
  countGame = 0;
  WriteInt(KeyOf(PrefId::CountGameToShowAds), 0);
}

// The longer wait after a reward lasts until InterstitialStep next asks for an interstitial and
// clears the flag.
void Controller::SetRewardUser() {
  isReward = true;
  game_services::SetInterstitialTimer(30);
}

// allowKey is a per-place switch that must be exactly 1; a missing rule or any other value leaves
// the counter and the time untouched.
void Controller::InterstitialStep(PrefId allowKey) {
  if (!isAllowShowInter() || ReadInt(KeyOf(allowKey)) != 1) return;
  LogInfo("interstitial step {}: asking for an interstitial", KeyDef(allowKey).base);
  // The ad layer may still refuse (its own 30 s timer); the pacing restarts either way.
  game_services::ShowInterstitialAd();
  ResetCountGame();
  WriteMoment(KeyOf(PrefId::TimeToShowAds), WallClock::Now());
  isReward = false;
}

// --- Premium chapters ---

void Controller::LoadChapter() {
  const std::vector<int32_t> minutes = ReadIntList(KeyOf(PrefId::NotiTimePremiumChapter));
  const int first = ReadInt(KeyOf(PrefId::ChapterPremiumStart));
  const WallClock::TimePoint now = WallClock::Now();
  PrefBatch batch;
  for (size_t i = 0; i < minutes.size(); ++i) {
    const int chapter = first + static_cast<int>(i);
    const std::optional<Moment> started =
        ReadMomentIfSet(KeyOf(PrefId::AutoUnlockPremiumChapter, chapter));
    // No stored start means that the chapter's wait has not begun, so it is passed over.
    if (!started) continue;
    // Minutes are kept as a fraction, so 59.9 does not yet reach 60.
    const double elapsed = std::chrono::duration<double, std::ratio<60>>(now - *started).count();
    if (elapsed >= minutes[i]) Prefs().SetChapterState(chapter);
  }
}

// Timers that have run out are applied first, so the current premium chapter is read from the
// updated states.
void Controller::SetUpPremiumChapter() {
  LoadChapter();
  currentPremiumChapter = Prefs().GetCurrentPremiumChapter();
}

}  // namespace tellomi
