/*
 * Runs the home screen: it picks the next level, opens the challenge modes, swaps the top bar
 * between its forms, and animates the star and level progress. Play buttons pass their own checks
 * first and then meet in Enter, which hides the screen, prepares the level and starts it through
 * the app controller. Opening the challenges first waits for a connectivity result. Enabling the
 * object recounts the progress from the saved values and starts the count-up. The small components
 * at the end forward a click to the app controller or the pause panel, or play the sound of a
 * landing cup.
 */
#include "screens/home_controller.h"

#include <algorithm>
#include <exception>
#include <string>

#include "flow/controller.h"
#include "flow/navigator.h"
#include "level/data_loader_host.h"
#include "level/game_services.h"
#include "level/game_controller.h"
#include "level/level_rules.h"
#include "objects/object_tags.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/graphics/skeleton_animation.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "presentation/sound_manager.h"
#include "progress/pref_info.h"
#include "progress/pref_values.h"
#include "progress/prefs.h"
#include "screens/chapter_notices.h"
#include "screens/dialogs.h"
#include "screens/screen_services.h"
#include "screens/menu_controller.h"
#include "screens/pause_panel.h"
#include "screens/setting_panel.h"
#include "screens/shop_panel.h"
#include "services/connectivity.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(HomeController);
TELLOMI_REGISTER_COMPONENT(Home);
TELLOMI_REGISTER_COMPONENT(HomePause);
TELLOMI_REGISTER_COMPONENT(SelectChapter);
TELLOMI_REGISTER_COMPONENT(CupHomeControl);

namespace {

void SetActive(GameObject* object, bool on) {
  if (object) object->SetActive(on);
}

// The top bar in its menu form: shown, child 1 hidden, child 0 shown.
void ShowTopMenuForm(GameObject* top) {
  if (!top) return;
  top->SetActive(true);
  SetActive(top->Child(1), false);
  SetActive(top->Child(0), true);
}

struct ChallengeRule {
  GameMode mode;
  PrefId key;
  const char* title;
};

// One row per challenge mode: the saved value that holds its unlock threshold, and the title of
// the locked message. A mode without a row has threshold 0 and is not locked.
constexpr ChallengeRule kChallengeRules[] = {
    {GameMode::Challenge, PrefId::HardestLevelUnlock, "HARDEST CHALLENGE"},
    {GameMode::Time, PrefId::TimeLevelUnlock, "HURRY UP! CHALLENGE"},
    {GameMode::Limit, PrefId::LimitLevelUnlock, "LIMIT CHALLENGE"},
};

const ChallengeRule* RuleOf(GameMode mode) {
  for (const ChallengeRule& rule : kChallengeRules)
    if (rule.mode == mode) return &rule;
  return nullptr;
}

MessageController* MessageDialog(Controller* app) {
  return app ? app->restoreSuccess : nullptr;
}

}  // namespace

// The level data and the running count-up values are not listed, since they are worked out anew
// while the game runs.
void HomeController::Fields(FieldVisitor& v) {
  v("currentLevelText", currentLevelText);
  v("topPanel", topPanel);
  v("midPanel", midPanel);
  v("settingButton", settingButton);
  v("homeButton", homeButton);
  v("shopPanel", shopPanel);
  v("groupAni", groupAni);
  v("houseImg", houseImg);
  v("houseSprites", houseSprites);
  v("eventHouseSprites", eventHouseSprites);
  v("isEvent", isEvent);
  v("levelMax", levelMax);
  v("starProgress", starProgress);
  v("levelProgress", levelProgress);
  v("starProgressText", starProgressText);
  v("levelProgressText", levelProgressText);
  v("totalLevel", totalLevel);
  v("totalStar", totalStar);
  v("totalLevelPass", totalLevelPass);
}

bool HomeController::Call(std::string_view method, const MessageArg& arg) {
  if (method == "OnClickPlayNowBtn") return arg.probe || (OnClickPlayNowBtn(), true);
  if (method == "ActiveLevel") return arg.probe || (ActiveLevel(), true);
  if (method == "OpenChallenge") return arg.probe || (OpenChallenge(), true);
  if (method == "OnClickSettingButton") return arg.probe || (OnClickSettingButton(), true);
  if (method == "OnClickShopBtn") return arg.probe || (OnClickShopBtn(), true);
  // The mode arrives as the message's integer and is cast unchecked, so a button's number must
  // match the GameMode value.
  if (method == "PlayChallenge") return arg.probe || (PlayChallenge(static_cast<GameMode>(arg.i)), true);
  if (method == "Show") return arg.probe || (Show(), true);
  if (method == "Hide") return arg.probe || (Hide(), true);
  return Component::Call(method, arg);
}

void HomeController::Awake() {
  ClaimInstance();
  // The home screen's figures wear the crowd's skin.
  Services().skinChanged = [] {
    // The instance is looked up on each call and not captured, so the handler may outlive this
    // controller and then does nothing.
    if (HomeController* home = Instance()) home->ChangeSkin();
  };
}

void HomeController::OnDestroy() {
  ReleaseInstance();
}

void HomeController::OnEnable() {
  ShowProgress();
}

void HomeController::OnDisable() {
  if (SoundManager* sound = SoundManager::Instance()) sound->StopSFX();
  // Empties the bars so the next showing does not flash the old widths during the delay before
  // CountUp.
  ShowBars(0, 0);
}

// Refreshes `levelMax` and the label from saved progress; it does not show the object, which is
// left to Show.
void HomeController::SetUp() {
  Controller* app = Controller::Instance();
  screen_services::ShowPromotion("home", Prefs().GetCurrentLevel(GameMode::Normal));
  Navigator::Show(screen::home);
  const int chapterTotal = app ? app->chapterTotal : LevelRules::kMaxChapters;
  levelMax =
      LevelRules::NextNormalLevelToPlay(Prefs().GetCurrentLevel(GameMode::Normal), chapterTotal);
  if (currentLevelText) currentLevelText->text = "LEVEL " + std::to_string(levelMax);
  ChangeSkin();
}

void HomeController::Show() {
  // The settings and the shop hide the middle panel and swap the settings button for the home
  // button; coming home puts them back.
  SetActive(midPanel, true);
  SetActive(settingButton, true);
  SetActive(homeButton, false);
  Object().SetActive(true);
  // Must follow the change to `midPanel`, because displayTop chooses its form from whether that
  // panel is on.
  displayTop();
  ShowRandomHouse();
}

void HomeController::Hide() {
  if (Object().ActiveInHierarchy()) Object().SetActive(false);
}

// Exactly one of the bar's two children is on: child 1 with the middle panel shown, child 0
// without it.
void HomeController::displayTop() {
  if (!topPanel) return;
  topPanel->SetActive(true);
  const bool midShown = midPanel && midPanel->ActiveSelf();
  SetActive(topPanel->Child(0), !midShown);
  SetActive(topPanel->Child(1), midShown);
}

void HomeController::HideTop() {
  SetActive(topPanel, false);
}

void HomeController::ChangeSkin() {
  // The group belongs to the screen's template, which the scene's record of this controller does
  // not link; take it from there.
  if (!groupAni) {
    // Looked up only while `groupAni` is null; once found it is kept for later skin changes.
    if (GameObject* group = Object().Find("MidPanel/Group"))
      groupAni = group->GetComponent<SkeletonAnimation>();
  }
  // Skins are named by their number, so skin ID 3 selects the skin called "3".
  if (groupAni) groupAni->SetSkin(std::to_string(PrefInfo::GetHumanSkinID()));
}

void HomeController::ShowRandomHouse() {
  const std::vector<std::string>& pictures = isEvent ? eventHouseSprites : houseSprites;
  if (!houseImg || pictures.empty()) return;
  // The list's size is passed as the upper bound, so the index relies on Range leaving that bound
  // out. An empty list has already returned above.
  houseImg->sprite = pictures[GameRandom().Range(0, static_cast<int>(pictures.size()))];
}

// The common way into a level. Null data, as from a level the list does not have, returns before
// anything is hidden, so the home screen stays usable.
void HomeController::Enter(const LevelDataPtr& data) {
  Controller* app = Controller::Instance();
  if (!app || !app->gameController || !data) return;
  HideTop();
  Hide();
  levelData = LevelData::Make(data->level, GameMode::Normal);
  try {
    // Runs before ActiveGame so that a level that cannot be prepared is caught here: the error is
    // logged, the player is sent home and the game is not activated.
    app->gameController->PrepareEntry(data);
  } catch (const std::exception& e) {
    LogError("home: cannot start {} level {}: {}", ModeName(data->mode), data->level, e.what());
    app->OnClickButtonHome();
    return;
  }
  app->ActiveGame(data);
}

// The order of the checks matters. A premium chapter stops at the buy notice, then a missing level
// stops at the coming-soon notice, and only after both is a closed chapter opened and the level
// entered.
void HomeController::OnClickPlayNowBtn() {
  Controller* app = Controller::Instance();
  if (!app) return;
  levelMax = LevelRules::NextNormalLevelToPlay(Prefs().GetCurrentLevel(GameMode::Normal),
                                               app->chapterTotal);
  const int chapter = LevelRules::ChapterOfLevel(levelMax);
  const int state = Prefs().GetChapterState(chapter);
  if (state == PrefInfo1::kChapterPremium) {
    Hide();
    if (NotiBuyChapter* notice = app->notiBuyChapter) {
      // The notice is told its chapter before it is displayed, so it does not show the one from an
      // earlier visit.
      notice->chap = chapter;
      notice->DisplayOutGame();
      // The home screen is hidden now, so the delayed showing runs on the app controller.
      app->Invoke("ShowBuyChapter", 0, [notice] { notice->Active(); });
    }
    app->placePremium = "home";
    return;
  }
  if (app->gameController && !app->gameController->HasLevel(GameMode::Normal, levelMax)) {
    // Past the last level this build ships: the notice the end of the last chapter shows, not
    // a button that does nothing, and no chapter opened without its levels.
    ShowTopMenuForm(app->topUI);
    if (app->notiComingSoon) app->notiComingSoon->SetUp(GameMode::Normal);
    return;
  }
  if (state == PrefInfo1::kChapterClosed) Prefs().SetChapterState(chapter);
  Navigator::EnterLevelFrom(screen::home);
  levelData1 = Levels().ListOf(GameMode::Normal).Get(levelMax);
  Enter(levelData1);
}

// Takes the level after the saved one directly, without the chapter and shipped-level checks of
// the play button; a level not in the list is stopped by Enter's null check.
void HomeController::ActiveLevel() {
  levelMax = Prefs().GetCurrentLevel(GameMode::Normal) + 1;
  levelData1 = Levels().ListOf(GameMode::Normal).Get(levelMax);
  Enter(levelData1);
}

void HomeController::PlayChallenge(GameMode mode) {
  Controller* app = Controller::Instance();
  if (!app) return;
  // The lock is tested before anything on screen changes, so a locked mode only adds a message
  // over the current screen.
  if (const ChallengeRule* rule = RuleOf(mode); rule && IsChallengeLocked(mode)) {
    if (MessageController* dialog = MessageDialog(app)) {
      dialog->SetUp(rule->title,
                    "FINISH " + std::to_string(ChallengeThreshold(mode)) +
                        " LEVELS IN NORMAL MODE\nTO PLAY THIS MODE",
                    true);
    }
    return;
  }
  if (app->challengeButtonManager) app->challengeButtonManager->Hide();
  // Each mode keeps its own progress. With 10 levels in a mode and 10 finished, this gives 11,
  // which is past the total and leads to the notice below.
  levelMax = Prefs().GetCurrentLevel(mode) + 1;
  levelData1 = Levels().ListOf(mode).Get(levelMax);
  // Past the mode's last level, or its last map in this build: the notice, never a dead end.
  const GameController* level = app->gameController;
  if (mode != GameMode::Normal && (levelMax > LevelRules::GetTotalLevel(mode) ||
                                   (level && !level->HasLevel(mode, levelMax)))) {
    ShowTopMenuForm(app->topUI);
    if (app->notiComingSoon) app->notiComingSoon->SetUp(mode);
    return;
  }
  Enter(levelData1);
}

int HomeController::ChallengeThreshold(GameMode mode) {
  const ChallengeRule* rule = RuleOf(mode);
  return rule ? ReadInt(KeyOf(rule->key)) : 0;
}

// Compares progress in normal mode, not in the challenge itself. With a threshold of 20, a saved
// level of 19 is locked and 20 is open. Test builds skip the lock.
bool HomeController::IsChallengeLocked(GameMode mode) {
  const Controller* app = Controller::Instance();
  if (app && app->isTest) return false;
  return Prefs().GetCurrentLevel(GameMode::Normal) < ChallengeThreshold(mode);
}

void HomeController::OpenChallenge() {
  Controller* app = Controller::Instance();
  SetActive(app ? app->pleaseWaitPanel : nullptr, true);
  // The answer comes through the callback; the wait panel stays up until OnConnectivity takes it
  // down.
  Connectivity::CheckInternet([this](bool connected) { OnConnectivity(connected); });
}

void HomeController::OnConnectivity(bool connected) {
  Controller* app = Controller::Instance();
  if (!app) return;
  // Done before looking at the result, so the wait panel goes away with or without a connection.
  SetActive(app->pleaseWaitPanel, false);
  if (!connected) {
    if (MessageController* dialog = MessageDialog(app))
      dialog->SetUp("OOPS", "YOU NEED TO CONNECT TO THE INTERNET\nTO PLAY THESE MODES");
    return;
  }
  if (app->challengeButtonManager) app->challengeButtonManager->Show();
  LevelButtonManager* grid = app->menuLevelController;
  // The level grid may have been the screen in front, so it is hidden here as well as the home
  // screen.
  if (grid && grid->Object().ActiveInHierarchy()) grid->Hide();
  Hide();
}

// The home button takes the place of the settings button while the panel is open; Show reverses
// all three changes.
void HomeController::OnClickSettingButton() {
  SetActive(midPanel, false);
  SetActive(homeButton, true);
  SetActive(settingButton, false);
  if (Controller* app = Controller::Instance(); app && app->settingPanel)
    app->settingPanel->Active();
}

void HomeController::OnClickShopBtn() {
  SetActive(midPanel, false);
  // Called after the middle panel is hidden, so the top bar switches to child 0.
  displayTop();
  Controller* app = Controller::Instance();
  if (!app) return;
  // The top bar's cart stays reachable over the settings panel: the shop replaces it.
  if (app->settingPanel && app->settingPanel->Object().ActiveSelf()) app->settingPanel->Deactive();
  if (app->shopPanel) app->shopPanel->Init();
}

// Each level is worth three stars, so 42 stars over 100 levels reads "STAR: 42/300".
std::string HomeController::StarLabel(int shown, int totalLevels) {
  return "STAR: " + std::to_string(shown) + "/" + std::to_string(3 * totalLevels);
}

std::string HomeController::LevelLabel(int shown, int totalLevels) {
  return "LEVEL: " + std::to_string(shown) + "/" + std::to_string(totalLevels);
}

void HomeController::ShowProgress() {
  totalLevel = LevelRules::GetTotalLevel(GameMode::Normal);
  totalLevelPass = Prefs().GetLevelFinished(GameMode::Normal);
  totalStar = 0;
  // Levels count from 1, so the loop includes `totalLevel` itself.
  for (int level = 1; level <= totalLevel; ++level)
    totalStar += Prefs().GetStar(level, GameMode::Normal);
  StartSequence(CountUp());
}

void HomeController::ShowBars(float starWidth, float levelWidth) {
  if (starProgress) starProgress->SetSize({starWidth, kBarHeight});
  if (levelProgress) levelProgress->SetSize({levelWidth, kBarHeight});
}

// Raises both counters by a fixed step per frame until each reaches its total. The `min` calls
// stop a counter exactly on its total, which the loop's inequality test needs in order to end; the
// one that finishes first waits there for the other.
Sequence HomeController::CountUp() {
  co_await WaitRealSeconds{kCountUpDelay};
  shownStar_ = 0;
  shownLevel_ = 0;
  ShowBars(0, 0);
  // With both totals at zero the loop below does not run, so these two lines are what sets the
  // labels then.
  if (starProgressText) starProgressText->text = StarLabel(totalStar, totalLevel);
  if (levelProgressText) levelProgressText->text = LevelLabel(totalLevelPass, totalLevel);
  const int starMax = 3 * totalLevel;
  while (shownStar_ != totalStar || shownLevel_ != totalLevelPass) {
    shownStar_ = std::min(shownStar_ + kStarStep, totalStar);
    shownLevel_ = std::min(shownLevel_ + kLevelStep, totalLevelPass);
    // Bars grow in proportion: 150 of 300 stars gives half of `kBarWidth`. The checks avoid a
    // division by zero when there are no levels.
    ShowBars(starMax > 0 ? shownStar_ * kBarWidth / starMax : 0,
             totalLevel > 0 ? shownLevel_ * kBarWidth / totalLevel : 0);
    if (starProgressText) starProgressText->text = StarLabel(shownStar_, totalLevel);
    if (levelProgressText) levelProgressText->text = LevelLabel(shownLevel_, totalLevel);
    co_await NextFrame{};
  }
}

void Home::Action() {
  if (Controller* app = Controller::Instance()) app->OnClickButtonHome();
}

void HomePause::Action() {
  if (Controller* app = Controller::Instance(); app && app->pausePanel)
    app->pausePanel->MoveToHome();
}

void SelectChapter::Action() {
  if (Controller* app = Controller::Instance()) app->OnClickChapterBtn();
}

void CupHomeControl::OnCollisionEnter2D(const Collision2D& collision) {
  if (isLanded) return;
  // Set on the first contact with anything, before the tag test. A cup that touches another object
  // first therefore makes no sound when it reaches the ground later, and bounces do not repeat the
  // sound.
  isLanded = true;
  if (collision.gameObject && collision.gameObject->CompareTag(tags::kGround))
    if (SoundManager* sound = SoundManager::Instance()) sound->CupDrop();
}

}  // namespace tellomi
