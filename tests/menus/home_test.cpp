/*
 * Presses the home screen's buttons on prepared progress and checks which screen, level or notice
 * comes up. Most tests go the same way: load the menus, write progress and chapter states, call
 * the handler a button would call, run a frame or more, then read the shared app, game and
 * preference state. Tables cover the choice of the next level and the unlock thresholds of the
 * challenge modes. Further tests follow the counting progress bars, the panels of the top bar, the
 * random house picture and the sound of a falling cup.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "menus_fixture.h"
#include "platform/physics/physics2d.h"
#include "platform/ui/rect_transform.h"

namespace tellomi {
namespace {

// `currentLevel` is the last level finished, so the play button aims at the one after it.
struct PlayCase {
  const char* name;
  int currentLevel;
  int chapterTotal;
  int chapter;  // its state is set to `state` first
  int state;
  int expectLevel;  // 0: the buy-chapter notice instead of a level
};

// A chapter has 12 levels: 12 finished leads to 13, the first of chapter 2, and 132 leads to 133,
// the first of chapter 12. With 2 chapters the cap is 24, so the wanted 25 becomes 24, and it is
// chapter 2 that gets checked.
const PlayCase kPlayCases[] = {
    {"NewPlayerStartsLevel1", 0, 21, 1, PrefInfo1::kChapterOpen, 1},
    {"NextLevelInTheChapter", 6, 21, 1, PrefInfo1::kChapterOpen, 7},
    {"ReachedClosedChapterOpensIt", 12, 21, 2, PrefInfo1::kChapterClosed, 13},
    {"PremiumChapterShowsTheBuyNotice", 132, 21, 12, PrefInfo1::kChapterPremium, 0},
    {"EverythingWonReplaysTheCap", 24, 2, 2, PrefInfo1::kChapterOpen, 24},
    {"CapAlsoChecksItsChapter", 24, 2, 2, PrefInfo1::kChapterPremium, 0},
};

class PlayButtonTest : public MenusTest, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(PlayButtonTest, ChoosesTheLevel) {
  const PlayCase& c = GetParam();
  Load();
  App().chapterTotal = c.chapterTotal;
  SetCurrentLevel(c.currentLevel);
  SetChapter(c.chapter, c.state);
  // A value that starting a level from home replaces, so the test can tell a started level (home)
  // from a refused one (still menuchap).
  App().prev = screen::menuchap;

  HomeScreen().OnClickPlayNowBtn();
  Frames(2);

  if (c.expectLevel) {
    EXPECT_EQ(Game().currentLevel, c.expectLevel);
    EXPECT_EQ(App().current, screen::game);
    EXPECT_EQ(App().prev, screen::home);
    // For the row that begins with a closed chapter this shows that pressing play opened it; in
    // the other rows it was open already.
    EXPECT_EQ(Prefs().GetChapterState(c.chapter), PrefInfo1::kChapterOpen);
    EXPECT_FALSE(Shown(&HomeScreen()));
    EXPECT_FALSE(Shown(App().topUI)) << "the top bar goes with the home screen";
    // Fatal, because the next line reads through the pointer.
    ASSERT_TRUE(HomeScreen().levelData1);
    EXPECT_EQ(HomeScreen().levelData1->level, c.expectLevel);
  } else {
    EXPECT_TRUE(Shown(App().notiBuyChapter));
    EXPECT_EQ(App().notiBuyChapter->chap, c.chapter);
    EXPECT_EQ(App().placePremium, "home");
    EXPECT_EQ(App().prev, screen::menuchap) << "no level started";
    EXPECT_FALSE(Shown(&HomeScreen()));
    EXPECT_NE(App().current, screen::game);
    // Showing the offer must not itself unlock the chapter.
    EXPECT_EQ(Prefs().GetChapterState(c.chapter), PrefInfo1::kChapterPremium);
  }
}

// The row's name becomes the end of the test's name, so it has to be unique in the table and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, PlayButtonTest, ::testing::ValuesIn(kPlayCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(MenusTest, HomeShowsTheCappedNextLevel) {
  SetCurrentLevel(41);
  Load();
  EXPECT_EQ(HomeScreen().levelMax, 42);
  EXPECT_EQ(HomeScreen().currentLevelText->text, "LEVEL 42");
  // Three chapters end at 3 * 12 = 36, so the wanted 42 is cut to 36 once SetUp runs again.
  App().chapterTotal = 3;
  HomeScreen().SetUp();
  EXPECT_EQ(HomeScreen().currentLevelText->text, "LEVEL 36");
}

TEST_F(MenusTest, PlayPastTheShippedMapsShowsComingSoon) {
  Load(12);
  SetCurrentLevel(12);
  // Level 13 comes next and would normally open this chapter. The press has to end in the notice
  // before the chapter's state is written.
  SetChapter(2, PrefInfo1::kChapterClosed);
  HomeScreen().OnClickPlayNowBtn();
  Frames(2);
  EXPECT_TRUE(Shown(App().notiComingSoon)) << "not a play button that does nothing";
  EXPECT_EQ(App().notiComingSoon->mode, GameMode::Normal);
  EXPECT_EQ(App().current, screen::endchapter);
  EXPECT_FALSE(Game().isInGame);
  EXPECT_EQ(Prefs().GetChapterState(2), PrefInfo1::kChapterClosed) << "no chapter without levels";
}

TEST_F(MenusTest, ActiveLevelSkipsTheCapAndTheChapterCheck) {
  Load(30);
  // Two chapters would cap play at 24, and level 25 lies in chapter 3, which is premium here.
  // Either check would stop level 25, so reaching it shows that ActiveLevel applies neither.
  App().chapterTotal = 2;
  SetCurrentLevel(24);
  SetChapter(3, PrefInfo1::kChapterPremium);
  HomeScreen().ActiveLevel();
  Frames(1);
  EXPECT_EQ(Game().currentLevel, 25);
  EXPECT_EQ(App().current, screen::game);
}

// `title` and `threshold` are read in the refused rows only.
struct ChallengeCase {
  const char* name;
  GameMode mode;
  int normalLevel;
  bool refused;
  const char* title;
  int threshold;
};

// Each mode is tried one level below its threshold and exactly on it, since reaching the number is
// enough. Limit is also tried at 40, where Time already opens, so mixing up the two thresholds
// would show.
const ChallengeCase kChallengeCases[] = {
    {"HardestRefusedAt59", GameMode::Challenge, 59, true, "HARDEST CHALLENGE", 60},
    {"HardestOpensAt60", GameMode::Challenge, 60, false, "", 60},
    {"TimeRefusedAt39", GameMode::Time, 39, true, "HURRY UP! CHALLENGE", 40},
    {"TimeOpensAt40", GameMode::Time, 40, false, "", 40},
    {"LimitRefusedAt40", GameMode::Limit, 40, true, "LIMIT CHALLENGE", 75},
    {"LimitRefusedAt74", GameMode::Limit, 74, true, "LIMIT CHALLENGE", 75},
    {"LimitOpensAt75", GameMode::Limit, 75, false, "", 75},
};

class ChallengeTest : public MenusTest, public ::testing::WithParamInterface<ChallengeCase> {};

TEST_P(ChallengeTest, ThresholdsFromTheStore) {
  const ChallengeCase& c = GetParam();
  Load();
  // With the test switch on no mode is refused, and the refused rows would fail for the wrong
  // reason.
  ASSERT_FALSE(App().isTest);
  SetCurrentLevel(c.normalLevel);
  HomeScreen().PlayChallenge(c.mode);
  Frames(1);
  if (c.refused) {
    EXPECT_TRUE(Shown(&Dialog()));
    EXPECT_EQ(Dialog().title, c.title);
    EXPECT_EQ(Dialog().message, "FINISH " + std::to_string(c.threshold) +
                                    " LEVELS IN NORMAL MODE\nTO PLAY THIS MODE");
    EXPECT_EQ(App().current, screen::home);
    EXPECT_TRUE(Shown(&HomeScreen()));
  } else {
    EXPECT_FALSE(Shown(&Dialog()));
    EXPECT_EQ(App().current, screen::game);
    // No challenge level is finished yet, so the mode starts at its own level 1, whatever the
    // normal progress is.
    EXPECT_EQ(Game().currentLevel, 1);
    EXPECT_EQ(Game().selectedLevelData->mode, c.mode);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ChallengeTest, ::testing::ValuesIn(kChallengeCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(MenusTest, ThresholdsFollowTheRemoteValuesAndTheTestSwitch) {
  Load();
  // Written after loading, so the threshold has to be read from the store at the press and not
  // kept from start-up. 4 finished levels are one short of 5.
  WriteInt(KeyOf(PrefId::HardestLevelUnlock), 5);
  SetCurrentLevel(4);
  HomeScreen().PlayChallenge(GameMode::Challenge);
  EXPECT_EQ(Dialog().message, "FINISH 5 LEVELS IN NORMAL MODE\nTO PLAY THIS MODE");
  // Closed here so that the later check for no dialog does not see this one.
  Dialog().ClosePanel();

  App().isTest = true;
  SetCurrentLevel(0);
  HomeScreen().PlayChallenge(GameMode::Limit);
  Frames(1);
  EXPECT_FALSE(Shown(&Dialog()));
  EXPECT_EQ(App().current, screen::game);
  EXPECT_EQ(Game().selectedLevelData->mode, GameMode::Limit);
}

TEST_F(MenusTest, ChallengeModeWonThroughOffersComingSoon) {
  Load();
  // 100 normal levels are well past the threshold of 60, so the 35 finished challenge levels
  // decide the outcome.
  SetCurrentLevel(100);
  SetCurrentLevel(35, GameMode::Challenge);
  App().challengeButtonManager->Show();
  HomeScreen().PlayChallenge(GameMode::Challenge);
  Frames(1);
  EXPECT_TRUE(Shown(App().notiComingSoon));
  EXPECT_EQ(App().notiComingSoon->mode, GameMode::Challenge);
  EXPECT_FALSE(Shown(App().challengeButtonManager));
  EXPECT_TRUE(App().topUI->Child(0)->ActiveSelf());
  EXPECT_FALSE(App().topUI->Child(1)->ActiveSelf());
  EXPECT_NE(App().current, screen::game);
}

TEST_F(MenusTest, ChallengeEntryNeedsAConnection) {
  Load();
  HomeScreen().OpenChallenge();
  Frames(2);
  EXPECT_TRUE(Shown(&Dialog()));
  EXPECT_EQ(Dialog().title, "OOPS");
  EXPECT_EQ(Dialog().message, "YOU NEED TO CONNECT TO THE INTERNET\nTO PLAY THESE MODES");
  EXPECT_TRUE(Shown(&HomeScreen()));
  EXPECT_FALSE(Shown(App().challengeButtonManager));
  EXPECT_FALSE(Shown(App().pleaseWaitPanel));
  Dialog().ClosePanel();

  Connectivity::SetConnected(true);
  // 45 is the full count of Time levels, which the loop below relies on: Time shows "45/45" with a
  // full bar and its mark, the other modes start at 0.
  SetCurrentLevel(45, GameMode::Time);
  HomeScreen().OpenChallenge();
  Frames(2);
  EXPECT_FALSE(Shown(&Dialog()));
  EXPECT_FALSE(Shown(&HomeScreen()));
  EXPECT_FALSE(Shown(App().pleaseWaitPanel));
  ASSERT_TRUE(Shown(App().challengeButtonManager));
  EXPECT_TRUE(App().topUI->Child(0)->ActiveSelf()) << "the menu form of the top bar";

  // Each mode shows its progress; a mode played through shows its mark.
  for (ModeButton* mode : App().challengeButtonManager->buttons) {
    const int total = LevelRules::GetTotalLevel(mode->mode);
    const int done = mode->mode == GameMode::Time ? total : 0;
    EXPECT_EQ(mode->levelText->text, std::to_string(done) + "/" + std::to_string(total));
    EXPECT_FLOAT_EQ(mode->progressImg->fillAmount, static_cast<float>(done) / total);
    EXPECT_EQ(mode->completeMark->ActiveSelf(), done == total) << ModeName(mode->mode);
  }

  App().challengeButtonManager->ToHome();
  EXPECT_TRUE(Shown(&HomeScreen()));
  EXPECT_FALSE(Shown(App().challengeButtonManager));
}

// The bars count up once per frame after half a real second: 9 stars and 3 levels a frame.
TEST_F(MenusTest, ProgressBarsCountUp) {
  // Hands out 100 stars at up to 3 a level: levels 1 to 33 get 99 and level 34 gets the last one.
  int stars = 0;
  for (int level = 1; stars < 100; ++level) {
    const int s = std::min(3, 100 - stars);
    SetStars(level, s);
    stars += s;
  }
  // The count of passed levels is stored on its own, so it can be 7 although 34 levels have stars.
  WriteInt(KeyOf(PrefId::LevelFinished, GameMode::Normal), 7);
  Load();
  HomeController& home = HomeScreen();
  EXPECT_EQ(home.totalStar, 100);
  EXPECT_EQ(home.totalLevelPass, 7);
  // 21 chapters of 12 levels. At 3 stars a level that makes the 756 stars used below.
  EXPECT_EQ(home.totalLevel, 252);

  std::vector<int> starSteps, levelSteps;
  for (int frame = 0; frame < 80; ++frame) {
    Frames(1);
    // Skips the frames of the waiting time, so the steps start at the first visible star and do
    // not depend on how many frames the wait took.
    if (home.ShownStar() == 0 && starSteps.empty()) continue;
    starSteps.push_back(home.ShownStar());
    levelSteps.push_back(home.ShownLevel());
  }
  // Fatal, because the ranges below would otherwise run past the end of the vectors.
  ASSERT_GE(starSteps.size(), 13u);
  const std::vector<int> firstStars(starSteps.begin(), starSteps.begin() + 13);
  // Eleven steps of 9 reach 99, the twelfth is cut to 100, and the thirteenth shows that the count
  // stays there.
  EXPECT_EQ(firstStars, (std::vector<int>{9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 99, 100, 100}));
  const std::vector<int> firstLevels(levelSteps.begin(), levelSteps.begin() + 4);
  EXPECT_EQ(firstLevels, (std::vector<int>{3, 6, 7, 7}));

  // The full width of 236 is scaled by the share reached: 100 of 756 stars is about 31.2, and 7 of
  // 252 levels about 6.6.
  EXPECT_NEAR(home.starProgress->Size().x, 236.0f * 100 / 756, 1e-3);
  EXPECT_NEAR(home.levelProgress->Size().x, 236.0f * 7 / 252, 1e-3);
  EXPECT_NEAR(home.starProgress->Size().y, 49.5f, 1e-3);
  EXPECT_EQ(home.starProgressText->text, "STAR: 100/756");
  EXPECT_EQ(home.levelProgressText->text, "LEVEL: 7/252");

  // Leaving the home screen empties the bars; coming back counts again from 0.
  App().OnClickChapterBtn();
  Frames(1);
  EXPECT_NEAR(home.starProgress->Size().x, 0, 1e-3);
  EXPECT_NEAR(home.levelProgress->Size().x, 0, 1e-3);
  App().OnClickButtonHome();
  Frames(3);
  EXPECT_NEAR(home.starProgress->Size().x, 0, 1e-3) << "waits half a second first";
  // Enough frames for the rest of the wait and the whole count, so the bar is back at its final
  // width.
  Frames(60);
  EXPECT_NEAR(home.starProgress->Size().x, 236.0f * 100 / 756, 1e-3);
}

TEST_F(MenusTest, SettingsAndShopHideTheMiddlePanelUntilHome) {
  Load();
  HomeController& home = HomeScreen();
  home.OnClickSettingButton();
  EXPECT_FALSE(home.midPanel->ActiveSelf());
  EXPECT_FALSE(home.settingButton->ActiveSelf());
  EXPECT_TRUE(home.homeButton->ActiveSelf());
  App().OnClickButtonHome();
  // The middle panel and the setting button are checked after a frame has run since the return
  // home.
  Frames(1);
  EXPECT_TRUE(home.midPanel->ActiveSelf());
  EXPECT_TRUE(home.settingButton->ActiveSelf());
  EXPECT_FALSE(home.homeButton->ActiveSelf());

  home.OnClickShopBtn();
  EXPECT_FALSE(home.midPanel->ActiveSelf());
  EXPECT_TRUE(App().topUI->Child(0)->ActiveSelf()) << "the top bar's form without the panel";
  EXPECT_FALSE(App().topUI->Child(1)->ActiveSelf());
}

TEST_F(MenusTest, HousePictureIsOneOfTheSet) {
  Load();
  HomeController& home = HomeScreen();
  std::vector<std::string> seen;
  // Every draw must come from the set, and 30 draws must give at least two pictures. If there were
  // just two equally likely ones, 30 equal draws would happen about once in 500 million runs.
  for (int i = 0; i < 30; ++i) {
    home.Show();
    const std::string& sprite = home.houseImg->sprite;
    ASSERT_NE(std::find(home.houseSprites.begin(), home.houseSprites.end(), sprite),
              home.houseSprites.end());
    if (std::find(seen.begin(), seen.end(), sprite) == seen.end()) seen.push_back(sprite);
  }
  EXPECT_GT(seen.size(), 1u) << "chosen at random";
}

TEST_F(MenusTest, CupClinksOnceOnTheGround) {
  Load();
  GameObject* cup = S().CreateObject("Cup");
  auto* control = cup->AddComponent<CupHomeControl>();
  GameObject* ground = S().CreateObject("Ground");
  ground->SetTag("Ground");
  GameObject* table = S().CreateObject("Table");
  AudioSystem& audio = SoundManager::Instance()->Audio();

  // The collisions are built by hand and passed straight to the handler, so no physics step is
  // needed and the order of the hits is fixed.
  Collision2D onTable;
  onTable.gameObject = table;
  Collision2D onGround;
  onGround.gameObject = ground;

  control->OnCollisionEnter2D(onGround);
  control->OnCollisionEnter2D(onGround);
  EXPECT_EQ(audio.PlayCount("cup_drop"), 1) << "later collisions are ignored";

  // Switching the cup off and on makes it ready to land again.
  cup->SetActive(false);
  cup->SetActive(true);
  EXPECT_FALSE(control->isLanded);
  // The table uses up the one landing that counts, so the ground hit after it is silent and the
  // play count is still the 1 from the first half.
  control->OnCollisionEnter2D(onTable);
  control->OnCollisionEnter2D(onGround);
  EXPECT_EQ(audio.PlayCount("cup_drop"), 1) << "the first landing was not on the ground";
}

}  // namespace
}  // namespace tellomi
