/*
 * Draws the level grid of one Normal chapter and starts the level picked in it. The chapter card
 * handed to SetUp supplies the chapter number, the star and level totals and the links to its
 * neighbours, so the cards must be up to date before the grid is drawn. Which buttons are open
 * comes from Prefs at the time of drawing. Starting a level prepares it first and opens the game
 * only if that worked; otherwise the grid comes back. A press on the locked next level leads to
 * the chapter notice instead.
 */
#include "screens/level_menu.h"

#include <exception>
#include <string>

#include "flow/controller.h"
#include "flow/navigator.h"
#include "level/data_loader_host.h"
#include "level/game_controller.h"
#include "level/level_rules.h"
#include "platform/animation/animator.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "presentation/sound_manager.h"
#include "progress/pref_info.h"
#include "progress/prefs.h"
#include "screens/chapter_notices.h"
#include "screens/home_controller.h"
#include "screens/menu_helpers.h"
#include "screens/menu_controller.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(LevelButtonManager);
TELLOMI_REGISTER_COMPONENT(LevelButton);
TELLOMI_REGISTER_COMPONENT(NextChapter);
TELLOMI_REGISTER_COMPONENT(PreviousChapter);

namespace {

using namespace menu_helpers;

std::string ChapterName(int chapter) {
  return "CHAPTER " + std::to_string(chapter);
}

// The arrow button around an arrow's label.
GameObject* ArrowOf(ui::Text* label) {
  // The scene nests the label inside its button, so hiding the parent hides the whole arrow and
  // not just its text.
  return label ? label->Object().Parent() : nullptr;
}

}  // namespace

// --- LevelButtonManager ---

void LevelButtonManager::Fields(FieldVisitor& v) {
  ButtonManager::Fields(v);
  v("chapterNameText", chapterNameText);
  v("starText", starText);
  v("nextChapterText", nextChapterText);
  v("prevChapterText", prevChapterText);
  v("currentChapterButton", currentChapterButton);
  v("starProgress", starProgress);
  v("levelProgress", levelProgress);
  v("bestLevelImg", bestLevelImg);
  v("bestStarImg", bestStarImg);
  v("starPerChapText", starPerChapText);
  v("levelPerChapText", levelPerChapText);
}

// Runs a method by its name. With arg.probe set, the `||` stops at true, so the caller learns that
// the name is known without running anything. The names are matched exactly, including the
// spelling "Previoushapter".
bool LevelButtonManager::Call(std::string_view method, const MessageArg& arg) {
  if (method == "ToHome") return arg.probe || (ToHome(), true);
  if (method == "OnBack") return arg.probe || (OnBack(), true);
  if (method == "NextChapter") return arg.probe || (NextChapter(), true);
  if (method == "Previoushapter") return arg.probe || (Previoushapter(), true);
  if (method == "PlayLevel") return arg.probe || (PlayLevel(arg.i), true);
  return ButtonManager::Call(method, arg);
}

void LevelButtonManager::Init() {
  BuildList([](GameObject& child) -> ButtonAbstract* { return child.GetComponent<LevelButton>(); });
}

void LevelButtonManager::SetUp(const Data& levels) {
  data = &levels;
  Init();
}

// An index past the end gives null. The static_cast relies on Init having filled the list with
// LevelButton objects only.
LevelButton* LevelButtonManager::Button(size_t index) const {
  return index < list.size() ? static_cast<LevelButton*>(list[index]) : nullptr;
}

void LevelButtonManager::SetUp(const Data& levels, ChapterButton* card) {
  Navigator::Show(screen::menulevel);
  // Init has to run before ShowChapter, which walks the list that Init builds.
  Init();
  data = &levels;
  currentChapterButton = card;
  // Without a card the grid is built but no chapter is drawn. currentChapterButton is null by now,
  // so both arrows do nothing until a later SetUp brings a card.
  if (!card) {
    LogWarn("level menu: no chapter card to show");
    return;
  }
  currentChapter = card->chapter;
  ShowChapter(card);
}

void LevelButtonManager::SetUp(const Data& levels, int chapter) {
  MenuController* menu = MenuController::Instance();
  ChapterButtonManager* cards = menu ? menu->buttonManager : nullptr;
  // Coming back from a level: the cards count the stars just won.
  if (cards && cards->isInit) cards->ReCheckPremium();
  ChapterButton* card = menu ? menu->CardOf(chapter) : nullptr;
  if (!card) {
    LogWarn("level menu: chapter {} has no card", chapter);
    Navigator::Show(screen::menulevel);
    return;
  }
  SetUp(levels, card);
}

void LevelButtonManager::ShowChapter(ChapterButton* card) {
  const int chapter = card->chapter;
  // Integer division, so only whole chapters count.
  const int chapterCount = Controller::GetTotalLevel(GameMode::Normal) / kPerChapter;
  SetText(chapterNameText, ChapterName(chapter));

  SetActive(ArrowOf(nextChapterText), true);
  // After the last chapter the label wraps round to 1: with 10 chapters, chapter 10 announces
  // "CHAPTER 1". This affects the text only; the press itself follows the card's own next link.
  SetText(nextChapterText, ChapterName(chapter + 1 > chapterCount ? 1 : chapter + 1));
  // Chapter 1 has nothing before it, so its back arrow is hidden and the label keeps its old text.
  // Any other chapter must switch the arrow on again.
  SetActive(ArrowOf(prevChapterText), chapter != 1);
  if (chapter != 1) SetText(prevChapterText, ChapterName(chapter - 1));

  if (starProgress)
    starProgress->fillAmount = static_cast<float>(card->totalStar) / kStarsPerChapter;
  SetActive(bestStarImg, card->totalStar == kStarsPerChapter);
  SetActive(bestLevelImg, card->totalLevel == kPerChapter);
  SetText(starPerChapText, Ratio(card->totalStar, kStarsPerChapter));
  // The cast comes before the division; dividing whole numbers would leave the bar empty until the
  // chapter is complete.
  if (levelProgress) levelProgress->fillAmount = static_cast<float>(card->totalLevel) / kPerChapter;
  SetText(levelPerChapText, Ratio(card->totalLevel, kPerChapter));

  // The stored number is the last level reached, so with 7 stored the level to play is 8. It is
  // read once and passed to all the buttons, which keeps them in agreement.
  const int toPlay = Prefs().GetCurrentLevel(GameMode::Normal) + 1;
  const int first = LevelRules::FirstLevelOfChapter(chapter);
  for (size_t i = 0; i < list.size(); ++i)
    Button(i)->SetUp(*data, first + static_cast<int>(i), toPlay);
}

void LevelButtonManager::OnSelected(ButtonAbstract* button) {
  if (auto* levelButton = dynamic_cast<LevelButton*>(button)) StartLevel(levelButton->level);
}

// Returns false when there is no game to start or the level cannot be prepared. The grid and the
// home screen's top are hidden before the attempt, so the failure path has to bring the screen
// back itself.
bool LevelButtonManager::StartLevel(int level) {
  Controller* app = Controller::Instance();
  if (!app || !app->gameController) return false;
  Hide();
  if (app->homeController) app->homeController->HideTop();
  // data is still null if PlayLevel is called before any SetUp; the Normal list then stands in for
  // it.
  const LevelDataPtr levelData =
      data ? data->Get(level) : Levels().ListOf(GameMode::Normal).Get(level);
  GameController& game = *app->gameController;
  try {
    // This has to succeed before ActiveGame, because an exception here is what sends the player
    // back to the grid.
    game.PrepareEntry(levelData);
  } catch (const std::exception& e) {
    // No map for it: stay on the grid rather than on an empty screen.
    LogError("level menu: cannot start level {}: {}", level, e.what());
    Show();
    if (app->topUI) app->topUI->SetActive(true);
    Navigator::Show(screen::menulevel);
    return false;
  }
  app->ActiveGame(levelData);
  game.canPress = true;
  game.isClicked = false;
  return true;
}

void LevelButtonManager::PlayLevel(int level) {
  Navigator::EnterLevelFrom(screen::menuchap);
  // Recorded here because this path skips SetUp, which otherwise sets it; the way back from the
  // level needs the right chapter.
  currentChapter = LevelRules::ChapterOfLevel(level);
  StartLevel(level);
}

void LevelButtonManager::NextChapter() {
  if (!currentChapterButton || !data) return;
  // The cast gives null both for a missing neighbour and for one that is not a chapter card, and
  // the grid then stays as it is.
  if (auto* card = dynamic_cast<ChapterButton*>(currentChapterButton->next)) {
    SetUp(*data, card);
    Show();
  }
}

void LevelButtonManager::Previoushapter() {
  if (!currentChapterButton || !data) return;
  if (auto* card = dynamic_cast<ChapterButton*>(currentChapterButton->previous)) {
    SetUp(*data, card);
    Show();
  }
}

// Despite its name this goes back to the chapter list, not to the home screen. The back key takes
// the same way through OnBack.
void LevelButtonManager::ToHome() {
  Hide();
  if (MenuController* menu = MenuController::Instance()) {
    menu->Show();
    menu->ShowChapterList();
  }
}

// --- LevelButton ---

void LevelButton::Fields(FieldVisitor& v) {
  ButtonAbstract::Fields(v);
  v("level", level);
  v("isUnlocked", isUnlocked);
  v("isCurrentLevel", isCurrentLevel);
  v("current", current);
  v("levelText", levelText);
  v("levelPanel", levelPanel);
  v("normalImg", normalImg);
  v("unFinishImg", unFinishImg);
  v("lockLvImg", lockLvImg);
  v("selectedImg", selectedImg);
  v("stars", stars);
  v("starImg", starImg);
  v("lockImg", lockImg);
  v("currentText", currentText);
  v("isSelected", isSelected);
  v("scale", scale);
  v("totalStar", totalStar);
  v("isLocked", isLocked);
  v("previewSprite", previewSprite);
  v("selectedColor", selectedColor);
  v("finishedColor", finishedColor);
  v("lockColor", lockColor);
  v("isFinished", isFinished);
  v("isSkipped", isSkipped);
  v("isFullyFinished", isFullyFinished);
  v("angle", angle);
}

void LevelButton::Init(ButtonManager* owner) {
  manager = owner;
  _transform = &Object();
  isInit = true;
}

// Redraws the button from scratch, since the same object serves a different level whenever the
// grid changes chapter. The "Current" flag and label are cleared first and set again at the end
// only if this is the level to play.
void LevelButton::SetUp(const Data& levels, int levelNumber, int toPlay) {
  Animator* anim = Object().GetComponent<Animator>();
  const bool animated = anim && anim->HasParameter(kCurrentFlag);
  if (animated) anim->SetBool(kCurrentFlag, false);
  SetActive(currentText, false);

  const int chapterState = Prefs().GetChapterState(LevelRules::ChapterOfLevel(levelNumber));
  // Levels already passed stay open whatever state their chapter is in; the level to play also
  // needs an open chapter. With toPlay 8, level 7 is open, level 8 depends on its chapter and
  // level 9 is locked.
  isUnlocked =
      levelNumber < toPlay || (levelNumber == toPlay && chapterState == PrefInfo1::kChapterOpen);

  data = &levels;
  level = levelNumber;
  SetText(levelText, std::to_string(level));

  if (isUnlocked) {
    SetActive(lockImg, false);
    SetActive(starImg, true);
    if (levelText) levelText->Object().SetActive(true);
    const int star = Prefs().GetStar(level, GameMode::Normal);
    // Only a full three stars earns normalImg; an open level with fewer shows unFinishImg.
    if (levelPanel) levelPanel->sprite = star == 3 ? normalImg : unFinishImg;
    // Lights the stars from the left: with 2 stars, indexes 0 and 1 are on and index 2 is off.
    for (size_t i = 0; i < stars.size(); ++i) SetActive(stars[i], static_cast<int>(i) < star);
    // If the button's own image is also the panel, it is left alone, or the sprite just chosen by
    // stars would be overwritten.
    if (auto* own = Object().GetComponent<ui::Image>(); own && own != levelPanel)
      own->sprite = isSelected ? selectedImg : normalImg;
  } else {
    if (levelPanel) levelPanel->sprite = lockLvImg;
    SetActive(starImg, false);
    if (levelText) levelText->Object().SetActive(false);
    SetActive(lockImg, true);
  }

  // Must follow the lock branch, because selectedImg replaces whichever panel sprite was chosen
  // there. It applies to a locked next level too, which then shows both the lock and the current
  // mark.
  if (level == toPlay) {
    SetActive(currentText, true);
    if (levelPanel) levelPanel->sprite = selectedImg;
    if (animated) anim->SetBool(kCurrentFlag, true);
    // Also without the pulse clip: a click on it must still find the locked next level.
    isCurrentLevel = true;
  } else {
    isCurrentLevel = false;
  }
  current = toPlay;
}

void LevelButton::OnSelected() {
  Controller* app = Controller::Instance();
  try {
    // The test switch opens any level, whatever its lock state.
    if ((app && app->isTest) || isUnlocked) {
      Navigator::EnterLevelFrom(screen::menuchap);
      ButtonAbstract::OnSelected();
    } else {
      // Only the next level to play leads to the notice; other locked levels just log and click.
      if (isCurrentLevel && app) {
        if (app->menuLevelController) app->menuLevelController->Hide();
        if (NotiBuyChapter* notice = app->notiBuyChapter) {
          notice->chap = LevelRules::ChapterOfLevel(level);
          notice->DisplayOutGame();
          notice->Active();
        }
      }
      LogInfo("LevelLock!!!");
    }
  } catch (const std::exception& e) {
    LogError("level button {}: {}", level, e.what());
  }
  // Outside the try block, so the click sounds for locked levels and after a caught exception as
  // well.
  if (SoundManager* sound = SoundManager::Instance()) sound->ButtonSfx();
}

// --- Arrows ---

bool NextChapter::AcceptPress() {
  // Refuses a second press until Action or OnEnable clears the flag.
  if (isClick) return false;
  isClick = true;
  return true;
}

void NextChapter::OnEnable() {
  // A press cut off by hiding the grid would otherwise block the arrow for good.
  isClick = false;
}

void NextChapter::Action() {
  isClick = false;
  if (levelButtonManager) levelButtonManager->NextChapter();
}

void PreviousChapter::Action() {
  if (levelButtonManager) levelButtonManager->Previoushapter();
}

}  // namespace tellomi
