/*
 * Runs the chapter menu: the list of chapter cards, the overall star and level totals, and the way
 * on to the level grid. MenuController works out the chapter being played and opens it if it is
 * due, then has ChapterButtonManager refill its cards, which read their stars and lock state from
 * Prefs. The cards compare themselves with the controller's currentChapter, so it must be set
 * before they are filled. Picking an open card hands it to the level grid, while the premium
 * chapter the player has reached brings up the purchase notice.
 */
#include "screens/menu_controller.h"

#include <algorithm>
#include <exception>
#include <string>

#include "flow/controller.h"
#include "flow/navigator.h"
#include "level/game_services.h"
#include "level/data_loader_host.h"
#include "level/level_rules.h"
#include "platform/animation/animator.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "progress/pref_info.h"
#include "progress/prefs.h"
#include "screens/chapter_notices.h"
#include "screens/home_controller.h"
#include "screens/menu_helpers.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(MenuController);
TELLOMI_REGISTER_COMPONENT(ChapterButtonManager);
TELLOMI_REGISTER_COMPONENT(ChapterButton);
TELLOMI_REGISTER_COMPONENT(PreviewData);
TELLOMI_REGISTER_COMPONENT(ModeButtonManager);

namespace {

using namespace menu_helpers;

bool TestSwitch() {
  const Controller* app = Controller::Instance();
  return app && app->isTest;
}

// Sets an animator flag the controller has; cards and buttons without the clip stay still.
void SetFlag(GameObject& object, std::string_view flag, bool value) {
  if (Animator* anim = object.GetComponent<Animator>(); anim && anim->HasParameter(flag))
    anim->SetBool(flag, value);
}

}  // namespace

// --- MenuController ---

void MenuController::Fields(FieldVisitor& v) {
  v("_transform", _transform);
  v("currentLevel", currentLevel);
  v("currentChapter", currentChapter);
  v("currentSelectedMode", currentSelectedMode);
  v("buttonManager", buttonManager);
  v("listChapter", listChapter);
  v("listChapterButton", listChapterButton);
  v("starText", starText);
  v("levelText", levelText);
  v("bestStarObj", bestStarObj);
  v("bestLevelObj", bestLevelObj);
  v("starImg", starImg);
  v("levelImg", levelImg);
}

bool MenuController::Call(std::string_view method, const MessageArg& arg) {
  if (method == "ToHome") return arg.probe || (ToHome(), true);
  if (method == "OnBack") return arg.probe || (OnBack(), true);
  if (method == "Show") return arg.probe || (Show(), true);
  if (method == "Hide") return arg.probe || (Hide(), true);
  return Component::Call(method, arg);
}

void MenuController::Awake() {
  ClaimInstance();
  if (!_transform) _transform = &Object();
  // Lets a card show itself unlocked as soon as its chapter opens. The listener captures this, so
  // it must not outlive the object; OnDestroy removes it.
  Prefs().SetChapterOpenedListener([this](int32_t chapter) {
    if (ChapterButton* card = CardOf(chapter)) card->DisplayUnlock();
  });
}

void MenuController::OnDestroy() {
  // Only the registered instance clears the listener, so destroying another copy leaves it in
  // place. The check relies on Instance() and therefore comes before ReleaseInstance.
  if (Instance() == this) Prefs().SetChapterOpenedListener({});
  ReleaseInstance();
}

// Prepares the menu from stored progress. With toMenu set it goes straight on to the level grid of
// the chapter being played; otherwise the chapter list stays in view.
void MenuController::SetUp(bool toMenu) {
  currentLevel = Prefs().GetCurrentLevel(GameMode::Normal);
  // Level numbers start at 1, so when exactly kPerChapter levels are done the division gives 1 and
  // the chapter is 2. With none done it is chapter 1.
  const int chapter = currentLevel / kPerChapter + 1;
  // Finishing the last level of a chapter opens the next one, unless it is premium.
  if (currentLevel % kPerChapter == 0 &&
      Prefs().GetChapterState(chapter) == PrefInfo1::kChapterClosed)
    Prefs().SetChapterState(chapter);
  game_services::LogInternet(currentLevel / kPerChapter);
  // Has to be set before buttonManager->SetUp, because each card reads it to decide whether it is
  // the current one.
  currentChapter = chapter;
  // Comes before the cards are shown, since Show(true) moves on to the grid, which names its own
  // screen. The other way round, the navigator would be left on the chapter list.
  Navigator::Show(screen::menuchap);

  const Data& normal = Levels().Load()[static_cast<int>(GameMode::Normal)];
  if (buttonManager) {
    if (buttonManager->previous) buttonManager->previous->Hide();
    buttonManager->SetUp(normal, 0);
    buttonManager->Show(toMenu);
  }
  ShowTotals();
}

// Adds up the stars of every Normal level, at most three each: 100 levels make the star total 300.
// Levels are counted from 1, so the loop includes total itself.
void MenuController::ShowTotals() {
  const int total = Controller::GetTotalLevel(GameMode::Normal);
  const int finished = Prefs().GetLevelFinished(GameMode::Normal);
  int stars = 0;
  for (int level = 1; level <= total; ++level) stars += Prefs().GetStar(level, GameMode::Normal);
  SetText(starText, Ratio(stars, total * 3));
  SetText(levelText, Ratio(finished, total));
  SetActive(bestStarObj, stars == total * 3);
  SetActive(bestLevelObj, finished == total);
  // Guards both divisions against an empty level list; the bars then keep their previous fill.
  if (total > 0) {
    if (levelImg) levelImg->fillAmount = static_cast<float>(finished) / total;
    if (starImg) starImg->fillAmount = static_cast<float>(stars) / (total * 3);
  }
}

// Does nothing if the object is already out of view, so its own active flag stays on when only a
// parent is hidden. Deactive clears the flag in either case.
void MenuController::Hide() {
  if (Object().ActiveInHierarchy()) Object().SetActive(false);
}

void MenuController::Active() {
  Object().SetActive(true);
}

void MenuController::Deactive() {
  Object().SetActive(false);
}

void MenuController::ToHome() {
  Hide();
  Controller* app = Controller::Instance();
  if (!app) return;
  // Home again for the back key too: it must open the quit dialog, not act on the list.
  Navigator::Show(screen::home);
  if (app->homeController) app->homeController->Show();
}

void MenuController::ShowChapterList() {
  Navigator::Show(screen::menuchap);
  if (!buttonManager) return;
  // Stars won since the list was filled show at once.
  if (buttonManager->isInit) buttonManager->ReCheckPremium();
  buttonManager->Show(false);
  ShowTotals();
}

// Stores a newer version code to remind the player about, unless that code is already recorded.
// The whole text must be one number: "12" gives 12, while "1.2" stops after one character and
// counts as 0, as does text that is empty or too large for an int.
void MenuController::CheckForUpdate(const std::string& version) {
  int code = 0;
  try {
    size_t used = 0;
    code = std::stoi(version, &used);
    if (used != version.size()) code = 0;
  } catch (const std::exception&) {
    code = 0;
  }
  if (!PrefInfo::GetRemindUpdate(code) && Controller::GetVersionCode() < code)
    PrefInfo::SetRemindUpdate(code);
}

// Chapters count from 1 and cards from 0, so chapter 3 is card 2. Null means no list, a chapter
// below 1 or one past the last card.
ChapterButton* MenuController::CardOf(int chapter) const {
  if (!buttonManager || chapter < 1) return nullptr;
  return buttonManager->Card(static_cast<size_t>(chapter - 1));
}

// --- ChapterButtonManager ---

void ChapterButtonManager::Fields(FieldVisitor& v) {
  ButtonManager::Fields(v);
  v("boardPanel", boardPanel);
  v("modeNameText", modeNameText);
  v("centeredButton", centeredButton);
  v("currentStage", currentStage);
}

void ChapterButtonManager::Init() {
  BuildList(
      [](GameObject& child) -> ButtonAbstract* { return child.GetComponent<ChapterButton>(); });
}

void ChapterButtonManager::SetUp(const Data& levels) {
  data = &levels;
  Init();
}

// Builds the list and fills the cards as well, whereas the one-argument form only builds it. The
// base step comes first because ReCheckPremium returns early without data. The difficulty is
// ignored.
void ChapterButtonManager::SetUp(const Data& levels, int /*difficulty*/) {
  SetUp(levels);
  ReCheckPremium();
}

ChapterButton* ChapterButtonManager::Card(size_t index) const {
  return index < list.size() ? static_cast<ChapterButton*>(list[index]) : nullptr;
}

// Refills the cards in two passes. The first gives each card its stored state; the second repeats
// the card of the chapter being played if that is premium, this time marked as the one to buy. The
// order matters, as the first pass clears isCurrentPremium on all cards.
void ChapterButtonManager::ReCheckPremium() {
  if (!data) return;
  const int current = Prefs().GetCurrentLevel(GameMode::Normal);
  for (size_t i = 0; i < list.size(); ++i) {
    const int chapter = static_cast<int>(i) + 1;
    Card(i)->SetUp(*data, chapter, 0, Prefs().GetChapterState(chapter), false);
  }
  const int playing = current / kPerChapter + 1;
  // Once all chapters are done, playing can lie one past the list; Card then returns null and
  // nothing is marked.
  if (Prefs().GetChapterState(playing) == PrefInfo1::kChapterPremium)
    if (ChapterButton* card = Card(static_cast<size_t>(playing - 1)))
      card->SetUp(*data, playing, 0, PrefInfo1::kChapterPremium, true);
}

// Prefers the grid linked as the next manager and falls back to the app controller's. May return
// null, so callers check it.
LevelButtonManager* ChapterButtonManager::Grid() const {
  if (auto* grid = dynamic_cast<LevelButtonManager*>(next)) return grid;
  const Controller* app = Controller::Instance();
  return app ? app->menuLevelController : nullptr;
}

// With toMenu false the chapter list itself appears. With true it is skipped: the menu hides and
// the grid opens at the chapter being played.
void ChapterButtonManager::Show(bool toMenu) {
  if (!toMenu) {
    Active();
    return;
  }
  if (MenuController* menu = MenuController::Instance()) menu->Hide();
  LevelButtonManager* grid = Grid();
  if (!grid || list.empty() || !data) return;
  // Once every level is won the next chapter would be one past the list: stay on the last.
  const size_t index =
      std::min(static_cast<size_t>(Prefs().GetCurrentLevel(GameMode::Normal) / kPerChapter),
               list.size() - 1);
  grid->SetUp(*data, Card(index));
  grid->Show();
}

void ChapterButtonManager::OnSelected(ButtonAbstract* button) {
  auto* card = dynamic_cast<ChapterButton*>(button);
  if (!card) return;
  // The test switch makes locked cards open like the others.
  if (TestSwitch() || !card->isLock) {
    Hide();
    if (MenuController* menu = MenuController::Instance()) menu->Hide();
    if (LevelButtonManager* grid = Grid(); grid && data) {
      // The grid takes its chapter and totals from the card, so it is filled before it is shown.
      grid->SetUp(*data, card);
      grid->Show();
    }
    return;
  }
  // Of the locked cards, only the premium chapter the player has reached leads to the notice. A
  // premium chapter further on is simply locked.
  if (!card->isCurrentPremium) {
    LogInfo("Lock!!!");
    return;
  }
  LogInfo("Premium!!!");
  Controller* app = Controller::Instance();
  NotiBuyChapter* notice = app ? app->notiBuyChapter : nullptr;
  if (!notice) return;
  // The chapter is handed over before DisplayOutGame, so the notice already has it when it draws.
  notice->chap = card->chapter;
  if (MenuController* menu = MenuController::Instance()) menu->Hide();
  notice->Object().SetActive(true);
  notice->DisplayOutGame();
  app->placePremium = "menu";
}

// --- ChapterButton ---

void ChapterButton::Fields(FieldVisitor& v) {
  ButtonAbstract::Fields(v);
  v("chapter", chapter);
  v("totalStar", totalStar);
  v("totalLevel", totalLevel);
  v("preview", preview);
  v("chapterNameText", chapterNameText);
  v("starText", starText);
  v("levelText", levelText);
  v("bgLock", bgLock);
  v("lockImg", lockImg);
  v("currentPremiumChapterImg", currentPremiumChapterImg);
  v("buttonUnLockNow", buttonUnLockNow);
  v("bestImg", bestImg);
  v("isLock", isLock);
  v("isCurrentPremium", isCurrentPremium);
  v("bgChapterImg", bgChapterImg);
  v("colorLock", colorLock);
  v("colorUnLock", colorUnLock);
  v("chapterImg", chapterImg);
  v("normalSprite", normalSprite);
  v("currentSprite", currentSprite);
  v("unlockSprite", unlockSprite);
  v("description", description);
  v("descriptText", descriptText);
  v("markDone", markDone);
  v("markStar", markStar);
  v("isPremium", isPremium);
  v("pos", pos);
  v("yo", yo);
  v("test", test);
  v("angle", angle);
  v("idleVector", idleVector);
}

bool ChapterButton::Call(std::string_view method, const MessageArg& arg) {
  if (method == "Select") return arg.probe || (Select(), true);
  if (method == "OnClickButtonUnLock") return arg.probe || (OnClickButtonUnLock(), true);
  if (method == "DisplayUnlock") return arg.probe || (DisplayUnlock(), true);
  return ButtonAbstract::Call(method, arg);
}

void ChapterButton::Init(ButtonManager* owner) {
  manager = owner;
  _transform = &Object();
  isInit = true;
}

// Sets the lock look and the flags that OnSelected goes by, for three cases: the premium chapter
// to buy now, any other chapter that is not open, and an open one. Only the first shows the unlock
// button.
void ChapterButton::ShowLockState(int chapterState, bool displayPremiumChapter) {
  // Leaves bgLock untouched. ReCheckPremium has already run the card through the second case,
  // which switched it on.
  if (displayPremiumChapter) {
    isLock = true;
    if (bgChapterImg) bgChapterImg->color = colorLock;
    SetActive(currentPremiumChapterImg, true);
    SetActive(lockImg, true);
    isCurrentPremium = true;
    SetActive(buttonUnLockNow, true);
  } else if (chapterState != PrefInfo1::kChapterOpen) {
    // A premium chapter not yet reached still shows its premium picture, but without the unlock
    // button.
    SetActive(currentPremiumChapterImg, chapterState == PrefInfo1::kChapterPremium);
    isLock = true;
    if (bgChapterImg) bgChapterImg->color = colorLock;
    SetActive(lockImg, true);
    SetActive(bgLock, true);
    isCurrentPremium = false;
    SetActive(buttonUnLockNow, false);
  } else {
    if (chapterImg) chapterImg->sprite = unlockSprite;
    isLock = false;
    if (bgChapterImg) bgChapterImg->color = colorUnLock;
    SetActive(currentPremiumChapterImg, false);
    SetActive(lockImg, false);
    SetActive(bgLock, false);
    isCurrentPremium = false;
    SetActive(buttonUnLockNow, false);
  }
}

void ChapterButton::SetUp(const Data& levels, int chapterNumber, int /*totalFinishedLevel*/,
                          int chapterState, bool displayPremiumChapter) {
  // In test mode the lock look and flags stay as they were.
  if (!TestSwitch()) ShowLockState(chapterState, displayPremiumChapter);

  const MenuController* menu = MenuController::Instance();
  const bool isCurrent = menu && menu->currentChapter == chapterNumber;
  SetFlag(Object(), "Current", isCurrent);
  // Runs after ShowLockState and has the last word on this sprite. The current chapter shows
  // currentSprite even while it is locked.
  if (chapterImg) {
    if (isCurrent)
      chapterImg->sprite = currentSprite;
    else
      chapterImg->sprite = chapterState != PrefInfo1::kChapterOpen ? normalSprite : unlockSprite;
  }

  if (preview) {
    const PreviewData* previews = PreviewData::Instance();
    const size_t index = static_cast<size_t>(chapterNumber - 1);
    // The index is unsigned, so a chapter number of 0 would wrap to a huge value and fail this
    // check as well. Chapters without a preview keep the picture they had.
    if (previews && index < previews->listPreview.size())
      preview->sprite = previews->listPreview[index];
  }

  data = &levels;
  chapter = chapterNumber;
  // The totals start again from zero, as the card is refilled many times. The level grid reads
  // them for its own bars.
  totalStar = 0;
  totalLevel = 0;
  for (int level = LevelRules::FirstLevelOfChapter(chapter);
       level <= LevelRules::LastLevelOfChapter(chapter); ++level) {
    const int stars = Prefs().GetStar(level, GameMode::Normal);
    // A level counts as done here only if it has at least one star: stars of 3, 2 and 0 give 5
    // stars and 2 levels.
    if (stars > 0) {
      totalStar += stars;
      ++totalLevel;
    }
  }
  SetText(chapterNameText, "CHAPTER " + std::to_string(chapter));
  SetText(levelText, Ratio(totalLevel, kPerChapter));
  SetText(starText, Ratio(totalStar, kStarsPerChapter));
  SetActive(bestImg, totalLevel == kPerChapter && totalStar == kStarsPerChapter);
}

// The unlock button's own way to the notice. It does not check the lock state; ShowLockState shows
// the button only for the premium chapter to buy.
void ChapterButton::OnClickButtonUnLock() {
  LogInfo("Premium!!!");
  if (MenuController* menu = MenuController::Instance()) menu->Hide();
  Controller* app = Controller::Instance();
  NotiBuyChapter* notice = app ? app->notiBuyChapter : nullptr;
  if (!notice) return;
  notice->Object().SetActive(true);
  notice->chap = chapter;
  notice->DisplayOutGame();
}

// Switches the card to its open look at once when its chapter opens, without recounting stars or
// changing the chapter sprite. Those wait for the next SetUp.
void ChapterButton::DisplayUnlock() {
  isLock = false;
  if (bgChapterImg) bgChapterImg->color = colorUnLock;
  SetActive(currentPremiumChapterImg, false);
  SetActive(lockImg, false);
  SetActive(bgLock, false);
  SetActive(buttonUnLockNow, false);
}

void ChapterButton::UpdateView(ChapterButtonManager* owner) {
  if (owner) owner->centeredButton = this;
}

// --- ModeButtonManager ---

void ModeButtonManager::Clean() {
  throw NotImplementedError("ModeButtonManager::Clean");
}

void ModeButtonManager::Init() {
  throw NotImplementedError("ModeButtonManager::Init");
}

void ModeButtonManager::SetUp(const Data&) {
  throw NotImplementedError("ModeButtonManager::SetUp");
}

void ModeButtonManager::Refresh() {
  throw NotImplementedError("ModeButtonManager::Refresh");
}

void ModeButtonManager::OnSelected(ButtonAbstract*) {
  throw NotImplementedError("ModeButtonManager::OnSelected");
}

}  // namespace tellomi
