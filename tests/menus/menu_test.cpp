/*
 * Walks through the chapter list, the level grid and the moves between them, and checks what each
 * card and button shows and does. Progress, stars and chapter states are written to the shared
 * preferences, the menus are opened, and the tests then read the widgets or select one and look at
 * the current screen. Where a test changes progress after a screen was built, it opens or sets up
 * that screen again before reading it, apart from a chapter state change, which its card follows
 * at once. The last test covers a separate list whose operations throw.
 */
#include <string>
#include <vector>

#include "menus_fixture.h"
#include "screens/framework/press_button.h"

namespace tellomi {
namespace {

constexpr const char* kDone = "art/ui/level_button_done.svg";
constexpr const char* kOpen = "art/ui/level_button_open.svg";
constexpr const char* kLocked = "art/ui/level_button_locked.svg";
constexpr const char* kNext = "art/ui/level_button_current.svg";

// Counts the star objects switched on, which is what the player sees, and not the number stored
// for the level.
int StarsShown(const LevelButton& b) {
  int n = 0;
  for (const GameObject* star : b.stars) n += star->ActiveSelf() ? 1 : 0;
  return n;
}

// What one button should look like. `next` marks the level to be played next, the one after the
// last finished level.
struct ButtonCase {
  int level;
  const char* panel;
  int stars;
  bool unlocked;
  bool next;
};

// Won levels 1-5 with 3, 2, 1, 0 (skipped) and 3 stars: level 6 is next, the rest locked.
TEST_F(MenusTest, GridShowsStarsLocksAndTheNextLevel) {
  SetCurrentLevel(5);
  const int stars[] = {3, 2, 1, 0, 3};
  // Levels count from 1 and the array from 0. Level 4 gets 0 stars and still counts as passed,
  // because the current level is 5.
  for (int level = 1; level <= 5; ++level) SetStars(level, stars[level - 1]);
  Load();
  OpenGrid(1);
  ASSERT_TRUE(Shown(&Grid()));
  EXPECT_EQ(App().current, screen::menulevel);

  // The done picture needs all 3 stars. A passed level with fewer, even with 0, keeps the open
  // picture, and level 6 has a picture of its own. Level 12 checks the last button of the chapter.
  const ButtonCase cases[] = {
      {1, kDone, 3, true, false},    {2, kOpen, 2, true, false},     {3, kOpen, 1, true, false},
      {4, kOpen, 0, true, false},    {5, kDone, 3, true, false},     {6, kNext, 0, true, true},
      {7, kLocked, 0, false, false}, {12, kLocked, 0, false, false},
  };
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    const LevelButton& b = ButtonOf(c.level);
    EXPECT_EQ(b.level, c.level);
    EXPECT_EQ(b.isUnlocked, c.unlocked);
    EXPECT_EQ(b.isCurrentLevel, c.next);
    EXPECT_EQ(b.levelPanel->sprite, c.panel);
    EXPECT_EQ(b.lockImg->ActiveSelf(), !c.unlocked);
    EXPECT_EQ(b.starImg->ActiveSelf(), c.unlocked);
    EXPECT_EQ(b.levelText->Object().ActiveSelf(), c.unlocked);
    EXPECT_EQ(b.currentText->ActiveSelf(), c.next);
    EXPECT_EQ(b.levelText->text, std::to_string(c.level));
    // Every button is told the same next level, 5 + 1 = 6, and not its own number.
    EXPECT_EQ(b.current, 6);
    // Locked buttons hide their star image, so the stars on them are not checked.
    if (c.unlocked) {
      EXPECT_EQ(StarsShown(b), c.stars);
    }
  }
  // 3 + 2 + 1 + 0 + 3 = 9 stars out of 12 levels * 3 = 36.
  EXPECT_EQ(Grid().starPerChapText->text, "9/36");
  EXPECT_EQ(Grid().levelPerChapText->text, "4/12") << "levels with at least one star";
  EXPECT_FLOAT_EQ(Grid().starProgress->fillAmount, 9.0f / 36);
  EXPECT_FLOAT_EQ(Grid().levelProgress->fillAmount, 4.0f / 12);
  EXPECT_FALSE(Grid().bestStarImg->ActiveSelf());
}

TEST_F(MenusTest, NewPlayerHasOnlyLevel1) {
  // Closed on purpose, so that the open state checked below can only come from opening the menu.
  SetChapter(1, PrefInfo1::kChapterClosed);
  Load();
  OpenChapterMenu();
  EXPECT_EQ(Prefs().GetChapterState(1), PrefInfo1::kChapterOpen) << "the menu opens chapter 1";
  EXPECT_EQ(App().current, screen::menuchap);
  Menu().CardOf(1)->Select();
  ASSERT_TRUE(Shown(&Grid()));
  EXPECT_TRUE(ButtonOf(1).isUnlocked);
  EXPECT_TRUE(ButtonOf(1).isCurrentLevel);
  for (int level = 2; level <= 12; ++level) EXPECT_FALSE(ButtonOf(level).isUnlocked) << level;
}

// `level13Open` drives nearly all checks: the card's lock, the first level of chapter 2 and what
// pressing that level does.
struct ChapterEndCase {
  const char* name;
  int chapter2State;
  bool level13Open;
};

class ChapterEndTest : public MenusTest, public ::testing::WithParamInterface<ChapterEndCase> {};

const ChapterEndCase kChapterEnds[] = {
    {"ClosedChapterOpensWithTheMenu", PrefInfo1::kChapterClosed, true},
    {"PremiumChapterStaysLocked", PrefInfo1::kChapterPremium, false},
};

TEST_P(ChapterEndTest, AfterLevel12) {
  const ChapterEndCase& c = GetParam();
  Load();
  // Level 12 is the last of chapter 1, so the next one, 13, belongs to chapter 2 and its state
  // matters.
  SetCurrentLevel(12);
  SetChapter(2, c.chapter2State);
  // Opening the menu is what turns a closed chapter open once it is reached, so this has to come
  // before the grid is built. A premium chapter stays as it is.
  OpenChapterMenu();
  ChapterButton& card = *Menu().CardOf(2);
  EXPECT_EQ(Menu().currentChapter, 2);
  EXPECT_EQ(card.isLock, !c.level13Open);
  EXPECT_EQ(card.isCurrentPremium, !c.level13Open);
  EXPECT_EQ(card.buttonUnLockNow->ActiveSelf(), !c.level13Open);
  EXPECT_EQ(card.currentPremiumChapterImg->ActiveSelf(), !c.level13Open);
  EXPECT_EQ(card.lockImg->ActiveSelf(), !c.level13Open);
  EXPECT_EQ(card.chapterImg->sprite, card.currentSprite) << "the chapter of the next level";

  // The grid is set up directly, because selecting a premium card shows the buy notice and would
  // never get here.
  Grid().SetUp(Levels().ListOf(GameMode::Normal), 2);
  Grid().Show();
  LevelButton& level13 = ButtonOf(13);
  EXPECT_EQ(level13.isUnlocked, c.level13Open);
  // Being next and being locked are independent: behind a premium chapter, level 13 is still
  // marked and drawn as the next one.
  EXPECT_TRUE(level13.isCurrentLevel);
  EXPECT_EQ(level13.levelPanel->sprite, kNext);
  EXPECT_FALSE(ButtonOf(14).isUnlocked);

  // Compared as a difference, so clicks made earlier in the test do not matter.
  const int clicks = ButtonClicks();
  level13.OnSelected();
  Frames(1);
  EXPECT_EQ(ButtonClicks(), clicks + 1);
  if (c.level13Open) {
    EXPECT_EQ(App().current, screen::game);
    EXPECT_EQ(Game().currentLevel, 13);
    EXPECT_EQ(App().prev, screen::menuchap);
  } else {
    EXPECT_TRUE(Shown(App().notiBuyChapter));
    EXPECT_EQ(App().notiBuyChapter->chap, 2);
    EXPECT_FALSE(Shown(&Grid()));
    EXPECT_NE(App().current, screen::game);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ChapterEndTest, ::testing::ValuesIn(kChapterEnds),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(MenusTest, CurrentPremiumCardOpensTheNotice) {
  Load();
  SetCurrentLevel(12);
  SetChapter(2, PrefInfo1::kChapterPremium);
  // Both ways lead to the same notice. They differ in the recorded place: selecting the card
  // writes "menu", the unlock button leaves it alone.
  for (bool viaUnlockButton : {false, true}) {
    SCOPED_TRACE(viaUnlockButton ? "unlock button" : "card");
    // Clears what the first pass left behind, otherwise the second would find the notice already
    // shown and the place already set.
    App().notiBuyChapter->Object().SetActive(false);
    App().placePremium = "";
    OpenChapterMenu();
    ChapterButton& card = *Menu().CardOf(2);
    if (viaUnlockButton)
      card.OnClickButtonUnLock();
    else
      card.Select();
    EXPECT_TRUE(Shown(App().notiBuyChapter));
    EXPECT_EQ(App().notiBuyChapter->chap, 2);
    EXPECT_FALSE(Shown(&Menu()));
    EXPECT_FALSE(Shown(&Grid()));
    EXPECT_EQ(App().placePremium, viaUnlockButton ? "" : "menu");
  }
}

TEST_F(MenusTest, LockedLevelThatIsNotNextOnlyClicks) {
  Load();
  // Level 4 is next, so 9 is locked without being the next one. The press makes its sound and
  // nothing else happens, not even a notice.
  SetCurrentLevel(3);
  OpenGrid(1);
  const int clicks = ButtonClicks();
  ButtonOf(9).OnSelected();
  Frames(1);
  EXPECT_EQ(ButtonClicks(), clicks + 1);
  EXPECT_TRUE(Shown(&Grid()));
  EXPECT_FALSE(Shown(App().notiBuyChapter));
  EXPECT_EQ(App().current, screen::menulevel);
}

TEST_F(MenusTest, CardsCountTheirChaptersStarsAndLocks) {
  // Chapter 1 gets 12 * 3 = 36 stars and chapter 2 gets 11 * 2 = 22, together the 58 checked at
  // the end. Level 24 stays without stars, so chapter 2 counts 11 of 12 levels although 24 is
  // finished.
  for (int level = 1; level <= 12; ++level) SetStars(level, 3);
  for (int level = 13; level <= 23; ++level) SetStars(level, 2);
  // Level 25 is next, which makes chapter 3 the current one. It is open, so no card here offers
  // the unlock button.
  SetCurrentLevel(24);
  WriteInt(KeyOf(PrefId::LevelFinished, GameMode::Normal), 23);
  Load();
  SetChapter(2, PrefInfo1::kChapterOpen);
  SetChapter(3, PrefInfo1::kChapterOpen);
  SetChapter(4, PrefInfo1::kChapterClosed);
  // Premium but far from the next level: the card is locked and has the badge, yet no unlock
  // button.
  SetChapter(11, PrefInfo1::kChapterPremium);
  OpenChapterMenu();

  struct CardCase {
    int chapter;
    const char* levels;
    const char* stars;
    bool best;
    bool locked;
    bool premiumBadge;
  };
  const CardCase cases[] = {
      {1, "12/12", "36/36", true, false, false}, {2, "11/12", "22/36", false, false, false},
      {3, "0/12", "0/36", false, false, false},  {4, "0/12", "0/36", false, true, false},
      {11, "0/12", "0/36", false, true, true},
  };
  for (const CardCase& c : cases) {
    SCOPED_TRACE("chapter " + std::to_string(c.chapter));
    const ChapterButton& card = *Menu().CardOf(c.chapter);
    EXPECT_EQ(card.chapter, c.chapter);
    EXPECT_EQ(card.chapterNameText->text, "CHAPTER " + std::to_string(c.chapter));
    EXPECT_EQ(card.levelText->text, c.levels);
    EXPECT_EQ(card.starText->text, c.stars);
    EXPECT_EQ(card.bestImg->ActiveSelf(), c.best);
    EXPECT_EQ(card.isLock, c.locked);
    EXPECT_EQ(card.bgLock->ActiveSelf(), c.locked);
    EXPECT_EQ(card.lockImg->ActiveSelf(), c.locked);
    EXPECT_EQ(card.currentPremiumChapterImg->ActiveSelf(), c.premiumBadge);
    EXPECT_FALSE(card.buttonUnLockNow->ActiveSelf()) << "only the chapter of the next level";
    EXPECT_EQ(card.bgChapterImg->color, c.locked ? card.colorLock : card.colorUnLock);
    EXPECT_FALSE(card.preview->sprite.empty());
  }
  EXPECT_EQ(Menu().starText->text, "58/756");
  EXPECT_EQ(Menu().levelText->text, "23/252");
  EXPECT_FLOAT_EQ(Menu().starImg->fillAmount, 58.0f / 756);
  EXPECT_FLOAT_EQ(Menu().levelImg->fillAmount, 23.0f / 252);
  EXPECT_FALSE(Menu().bestStarObj->ActiveSelf());
  EXPECT_FALSE(Menu().bestLevelObj->ActiveSelf());

  // A locked card only logs.
  Menu().CardOf(4)->Select();
  EXPECT_TRUE(Shown(&Menu()));
  EXPECT_FALSE(Shown(&Grid()));
  EXPECT_FALSE(Shown(App().notiBuyChapter));

  // The store opening a chapter shows its card open at once.
  Prefs().SetChapterState(4);
  // The menu is not opened again in between, so the card itself has to follow the change of state.
  EXPECT_FALSE(Menu().CardOf(4)->isLock);
  EXPECT_FALSE(Menu().CardOf(4)->lockImg->ActiveSelf());
  EXPECT_FALSE(Menu().CardOf(4)->bgLock->ActiveSelf());
}

TEST_F(MenusTest, TestSwitchOpensEveryChapterAndLevel) {
  // No progress is set, so level 1 is next and everything in chapter 5 (levels 49 to 60) is locked
  // by the normal rules.
  Load(60);
  App().isTest = true;
  OpenChapterMenu();
  ChapterButton& card = *Menu().CardOf(5);
  card.Select();
  Frames(1);
  ASSERT_TRUE(Shown(&Grid()));
  EXPECT_EQ(Grid().currentChapter, 5);
  LevelButton& level50 = ButtonOf(50);
  // The switch changes what a press may do and not how the button is drawn, so an unlocked look
  // cannot be expected here.
  EXPECT_FALSE(level50.isUnlocked) << "still drawn locked";
  level50.OnSelected();
  Frames(1);
  EXPECT_EQ(App().current, screen::game);
  EXPECT_EQ(Game().currentLevel, 50);
  EXPECT_EQ(App().prev, screen::menuchap);
}

TEST_F(MenusTest, ArrowsStepThroughTheChapters) {
  Load();
  OpenGrid(1);
  LevelButtonManager& grid = Grid();
  // The arrow is the parent of its label, and it is the parent that gets hidden when there is no
  // chapter to go to.
  GameObject* prevArrow = grid.prevChapterText->Object().Parent();
  GameObject* nextArrow = grid.nextChapterText->Object().Parent();
  EXPECT_EQ(grid.chapterNameText->text, "CHAPTER 1");
  EXPECT_FALSE(prevArrow->ActiveSelf());
  EXPECT_TRUE(nextArrow->ActiveSelf());
  EXPECT_EQ(grid.nextChapterText->text, "CHAPTER 2");

  grid.Previoushapter();
  EXPECT_EQ(grid.currentChapter, 1) << "nothing before chapter 1";

  grid.NextChapter();
  EXPECT_EQ(grid.currentChapter, 2);
  EXPECT_EQ(grid.chapterNameText->text, "CHAPTER 2");
  EXPECT_TRUE(prevArrow->ActiveSelf());
  EXPECT_EQ(grid.prevChapterText->text, "CHAPTER 1");
  EXPECT_EQ(grid.nextChapterText->text, "CHAPTER 3");
  EXPECT_EQ(ButtonOf(13).level, 13);
  // Button takes a position in the grid counted from 0: the last of chapter 2 is 13 + 11 = 24.
  EXPECT_EQ(grid.Button(11)->level, 24);

  grid.Previoushapter();
  EXPECT_EQ(grid.currentChapter, 1);

  // The way forward wraps from chapter 21 to 1, while the way back stops at chapter 1.
  grid.SetUp(Levels().ListOf(GameMode::Normal), 21);
  EXPECT_EQ(grid.nextChapterText->text, "CHAPTER 1") << "after the last chapter, the first";
  EXPECT_EQ(grid.prevChapterText->text, "CHAPTER 20");
  grid.NextChapter();
  EXPECT_EQ(grid.currentChapter, 1);
  EXPECT_EQ(ButtonOf(1).level, 1);
}

TEST_F(MenusTest, NextArrowTakesOnePressAtATime) {
  Load();
  OpenGrid(1);
  LevelButtonManager& grid = Grid();
  auto* arrow = grid.nextChapterText->Object().Parent()->GetComponent<NextChapter>();
  ASSERT_NE(arrow, nullptr);
  arrow->Press();
  // No frame runs between the two presses, so the second falls while the arrow is still busy and
  // is dropped: the grid ends on chapter 2, not 3.
  arrow->Press();
  Frames(30);
  EXPECT_EQ(grid.currentChapter, 2);
  arrow->Press();
  // After 30 frames the arrow takes presses again, so this one counts.
  Frames(30);
  EXPECT_EQ(grid.currentChapter, 3);

  auto* back = grid.prevChapterText->Object().Parent()->GetComponent<PreviousChapter>();
  ASSERT_NE(back, nullptr);
  back->Press();
  Frames(30);
  EXPECT_EQ(grid.currentChapter, 2);
}

struct ToMenuCase {
  const char* name;
  int currentLevel;
  int chapter;
};

class ToMenuTest : public MenusTest, public ::testing::WithParamInterface<ToMenuCase> {};

// The chapter is that of the next level: 30 finished gives 31 and (31 - 1) / 12 + 1 = 3, 36 gives
// 37 and chapter 4. 252 would give 253 in a chapter 22 that does not exist, so it stays on 21.
const ToMenuCase kToMenu[] = {
    {"NewPlayer", 0, 1},
    {"MidChapter", 30, 3},
    {"ChapterDone", 36, 4},
    {"EverythingWonStaysOnTheLastCard", 252, 21},
};

TEST_P(ToMenuTest, OpensTheChapterOfTheNextLevel) {
  const ToMenuCase& c = GetParam();
  SetCurrentLevel(c.currentLevel);
  // All chapters are open, so only the finished level decides which one is shown.
  for (int chapter = 1; chapter <= 21; ++chapter) SetChapter(chapter, PrefInfo1::kChapterOpen);
  Load();
  App().PrepareMenu(true);
  Frames(1);
  EXPECT_TRUE(Shown(&Grid()));
  EXPECT_FALSE(Shown(&Menu()));
  EXPECT_EQ(App().current, screen::menulevel);
  EXPECT_EQ(Grid().currentChapter, c.chapter);
  // The grid also has to point at the card of that chapter, as it would after the player selected
  // the card.
  EXPECT_EQ(Grid().currentChapterButton, Menu().CardOf(c.chapter));
}

INSTANTIATE_TEST_SUITE_P(Table, ToMenuTest, ::testing::ValuesIn(kToMenu),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(MenusTest, LevelFromTheGridReturnsToIt) {
  SetCurrentLevel(14);
  SetChapter(2, PrefInfo1::kChapterOpen);
  Load();
  OpenGrid(2);
  // Level 14 is already finished and 15 is next, so this replays a passed level.
  ButtonOf(14).OnSelected();
  Frames(1);
  ASSERT_EQ(App().current, screen::game);
  EXPECT_EQ(Game().currentLevel, 14);
  EXPECT_TRUE(Game().canPress);
  EXPECT_FALSE(Game().isClicked);
  EXPECT_FALSE(Shown(&Grid()));
  EXPECT_FALSE(Shown(App().topUI));

  // Writes the result of a win by hand while the game screen is up. The grid was built before
  // this, so it has to be refreshed on the way back to show it.
  SetStars(14, 3);
  SetCurrentLevel(15);
  App().GameToLevel();
  Frames(1);
  EXPECT_EQ(App().current, screen::menulevel);
  ASSERT_TRUE(Shown(&Grid()));
  EXPECT_EQ(Grid().currentChapter, 2);
  EXPECT_EQ(ButtonOf(14).levelPanel->sprite, kDone) << "the stars just won";
  // With 15 finished the mark moves on to 16.
  EXPECT_TRUE(ButtonOf(16).isCurrentLevel);
  // Level 13 was passed without stars, so the 3 just won are the whole chapter's count.
  EXPECT_EQ(Grid().starPerChapText->text, "3/36");

  // The grid's back button goes to the chapter list, which counts the new stars too.
  Grid().ToHome();
  EXPECT_FALSE(Shown(&Grid()));
  EXPECT_TRUE(Shown(&Menu()));
  EXPECT_TRUE(Shown(Menu().listChapter));
  EXPECT_EQ(App().current, screen::menuchap);
  EXPECT_EQ(Menu().CardOf(2)->starText->text, "3/36");
}

TEST_F(MenusTest, ChapterMenuGoesHome) {
  Load();
  OpenChapterMenu();
  Menu().ToHome();
  EXPECT_FALSE(Shown(&Menu()));
  EXPECT_TRUE(Shown(&HomeScreen()));
}

// Needs no loaded menus, so it runs on a bare scene without the fixture.
TEST(ModeButtonManagerTest, EveryOperationIsNotImplemented) {
  Scene scene;
  auto* list = scene.CreateObject("ModeList")->AddComponent<ModeButtonManager>();
  const Data levels;
  EXPECT_THROW(list->Clean(), NotImplementedError);
  EXPECT_THROW(list->Init(), NotImplementedError);
  EXPECT_THROW(list->SetUp(levels), NotImplementedError);
  EXPECT_THROW(list->Refresh(), NotImplementedError);
  EXPECT_THROW(list->OnSelected(nullptr), NotImplementedError);
  // Hidden first: a new object starts active, so checking Show alone would prove nothing.
  list->Hide();
  EXPECT_FALSE(list->Object().ActiveSelf()) << "showing and hiding still work";
  list->Show();
  EXPECT_TRUE(list->Object().ActiveSelf());
}

}  // namespace
}  // namespace tellomi
