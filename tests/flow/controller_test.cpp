/*
 * Drives the app controller through the loaded main scene: start-up, the back key, pausing, the
 * rating prompt, the ends of chapters and modes, and premium chapters that open by time. A case
 * stores preferences, loads the scene, reaches a state through the calls the screens offer, and
 * then checks the current screen, the visible panels and the stored progress. Many of the results
 * appear only after a frame or a delay, so the frames run between steps are part of each case.
 * Tables cover the back key, the chapter ends and the notices, where one action leads to different
 * screens.
 */
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "flow_fixture.h"
#include "platform/driver/state_dump.h"

namespace tellomi {
namespace {

using std::chrono::seconds;

TEST_F(FlowTest, StartsOnTheHomeScreenAndConvertsStarsOnce) {
  // Stored before loading so that start-up finds them: 3 + 2 = 5 stars, which become 25 coins at
  // five a star.
  WriteInt(KeyOf(PrefId::StarLevel, 1, GameMode::Normal), 3);
  WriteInt(KeyOf(PrefId::StarLevel, 2, GameMode::Normal), 2);
  Load();
  EXPECT_EQ(App().current, screen::home);
  EXPECT_TRUE(Shown(App().homeController));
  EXPECT_TRUE(App().topUI->Child(1)->ActiveSelf()) << "home variant of the top bar";
  EXPECT_FALSE(App().topUI->Child(0)->ActiveSelf());
  EXPECT_FALSE(Shown(App().gameController)) << "the game screen hides itself when created";

  // The state dump must agree with what the panels themselves show.
  nlohmann::json dump = DumpState(S());
  EXPECT_EQ(dump["game"]["screen"], "home");
  EXPECT_EQ(dump["game"]["panels"]["home"], true);

  EXPECT_EQ(PrefInfo::GetCoin(), 0) << "the conversion waits a second";
  Run(1.1);
  EXPECT_EQ(PrefInfo::GetCoin(), 25);
  EXPECT_TRUE(Shown(App().restoreSuccess));
  EXPECT_EQ(App().restoreSuccess->message,
            "Introducing new COIN system!!\nYou have 5 stars\nSo you've earned: 25 coins");
  // Closes the message, returns home and waits past the one-second delay again, so a repeated
  // conversion would show up as more coins or a new message.
  App().restoreSuccess->OnClickOkButton();
  App().OnClickButtonHome();
  Run(1.1);
  EXPECT_EQ(PrefInfo::GetCoin(), 25) << "once per install";
  EXPECT_FALSE(Shown(App().restoreSuccess));
}

TEST_F(FlowTest, StartupLaysOutPremiumChaptersAndOpensTheFirst) {
  Load();
  EXPECT_EQ(Prefs().GetChapterState(1), PrefInfo1::kChapterOpen);
  EXPECT_EQ(Prefs().GetChapterState(2), PrefInfo1::kChapterClosed);
  EXPECT_EQ(Prefs().GetChapterState(11), PrefInfo1::kChapterPremium);
  EXPECT_EQ(Prefs().ChapterTotal(), 21) << "the app controller's chapter count reaches the store";
}

struct BackCase {
  const char* name;
  // Takes the fixture as an argument because the table is built before any test object exists.
  std::function<void(FlowTest&)> reach;
  // Asserted before the key is pressed, so a route that ends on the wrong screen fails there and
  // not as a wrong back action.
  screen before;
  screen after;
};

// Reaches a level through the chapter and level menus instead of the home screen's play button.
// The back key must return to where the level was started from, so the two routes give different
// results for the same level.
void PlayFromLevelMenu(FlowTest& t, int level) {
  t.App().OnClickChapterBtn();
  t.Frames(1);
  t.App().menuLevelController->SetUp(Levels().ListOf(GameMode::Normal), 1);
  t.App().menuLevelController->PlayLevel(level);
  t.Frames(1);
}

const BackCase kBackCases[] = {
    {"HomeOpensTheExitDialog", [](FlowTest&) {}, screen::home, screen::quit},
    {"QuitClosesTheDialog", [](FlowTest& t) { t.App().quitPanel->SetUp(); }, screen::quit,
     screen::home},
    {"ChapterMenuGoesHome",
     [](FlowTest& t) {
       t.App().OnClickChapterBtn();
       t.Frames(1);
     },
     screen::menuchap, screen::home},
    {"HomeByTheChapterListsButtonOpensTheExitDialog",
     [](FlowTest& t) {
       // Home reached from the chapter list must behave like home after start-up: back asks about
       // quitting and does not return to the list.
       t.App().OnClickChapterBtn();
       t.Frames(1);
       t.App().menuController->ToHome();
     },
     screen::home, screen::quit},
    {"LevelMenuGoesToChapters",
     [](FlowTest& t) {
       t.App().PrepareMenu(true);
       t.Frames(1);
     },
     screen::menulevel, screen::menuchap},
    {"LevelFromHomeGoesHome", [](FlowTest& t) { t.PlayFromHome(2); }, screen::game, screen::home},
    {"LevelFromLevelMenuGoesBackToIt", [](FlowTest& t) { PlayFromLevelMenu(t, 2); }, screen::game,
     screen::menulevel},
    {"TimedLevelGoesHomeEvenAfterTheLevelMenu",
     [](FlowTest& t) {
       // Plays and leaves a level started from the level menu first. The timed level that follows
       // must not inherit that origin, or back would lead to the level menu.
       PlayFromLevelMenu(t, 1);
       t.App().GameToLevel();
       t.PlayChallenge(GameMode::Time);
     },
     screen::game, screen::home},
    {"PauseReturnsToTheGame",
     [](FlowTest& t) {
       t.PlayFromHome(1);
       t.App().OnClickPauseButton();
     },
     screen::pause, screen::game},
    {"ShopFromHomeGoesHome",
     [](FlowTest& t) {
       t.App().OnClickPlusCoin();
       t.Frames(1);
     },
     screen::shop, screen::home},
    {"ShopOverALevelClosesIt",
     [](FlowTest& t) {
       t.PlayFromHome(1);
       t.App().shopPanel->Init();
     },
     screen::shop, screen::game},
    {"GameOverRetries",
     [](FlowTest& t) {
       t.PlayFromHome(1);
       t.Finish(0);
     },
     screen::gameover, screen::game},
    {"WinGoesOnToTheNextLevel",
     [](FlowTest& t) {
       t.PlayFromHome(1);
       t.Finish(3);
     },
     screen::win, screen::game},
    {"SettingsIgnoreIt", [](FlowTest& t) { t.App().settingPanel->Active(); }, screen::setting,
     screen::setting},
    {"ComingSoonGoesHome", [](FlowTest& t) { t.App().notiComingSoon->SetUp(GameMode::Time); },
     screen::endchapter, screen::home},
};

class BackKeyTest : public FlowTest, public ::testing::WithParamInterface<BackCase> {};

TEST_P(BackKeyTest, ActsByTheCurrentScreen) {
  const BackCase& c = GetParam();
  Load();
  // Lets the first second pass, when the start-up star conversion is due, so it cannot fall in the
  // middle of a case.
  Run(1.1);
  c.reach(*this);
  ASSERT_EQ(App().current, c.before);
  Back();
  EXPECT_EQ(App().current, c.after);
}

INSTANTIATE_TEST_SUITE_P(Table, BackKeyTest, ::testing::ValuesIn(kBackCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(FlowTest, BackFromPauseLetsTimeAndTheCrowdRunAgain) {
  Load();
  PlayFromHome(1);
  Run(0.3);
  App().OnClickPauseButton();
  EXPECT_TRUE(App().isPausing);
  EXPECT_EQ(S().GetClock().TimeScale(), 0);
  EXPECT_EQ(SoundManager::Instance()->sound().Pitch(), 0) << "music halted";
  Back();
  EXPECT_EQ(S().GetClock().TimeScale(), 1);
  EXPECT_FALSE(App().isPausing);
  EXPECT_EQ(SoundManager::Instance()->sound().Pitch(), 1);
  EXPECT_TRUE(Shown(App().gameUI));
  // Set directly, with no input event. The stage is then asked to move the crowd once a frame, so
  // three frames add exactly three moves.
  Level().isClicked = true;
  const int before = stage_.moves;
  Frames(3);
  EXPECT_EQ(stage_.moves, before + 3);
}

TEST_F(FlowTest, BackPressesCloserThanTheDelayActOnce) {
  Load();
  Run(1.1);
  Back();
  ASSERT_EQ(App().current, screen::quit);
  Back();  // within delayBack: ignored, the dialog stays
  EXPECT_EQ(App().current, screen::quit);
  EXPECT_TRUE(Shown(App().quitPanel));
  // The ignored press must not block later ones: once the delay has passed, the next press closes
  // the dialog.
  Run(App().delayBack);
  Back();
  EXPECT_EQ(App().current, screen::home);
  Run(0.3);
  EXPECT_FALSE(Shown(App().quitPanel)) << "once its closing animation has run";
}

TEST_F(FlowTest, BackIsIgnoredWhileTheThreeStarOfferShows) {
  Load();
  PlayFromHome(1);
  // Two stars bring up the offer instead of the win panel. The wait is long enough for it to
  // appear and short enough that its countdown has not yet closed it.
  Finish(2, 1.5);
  ASSERT_TRUE(Shown(App().get3StarPanel));
  EXPECT_FALSE(App().canBack);
  Back();
  EXPECT_TRUE(Shown(App().get3StarPanel));
  EXPECT_FALSE(Shown(App().winGamePanel));
}

TEST_F(FlowTest, RatePromptAfterLevelTenOnlyTheFirstTime) {
  Load();
  // Both rounds win level 10. The first stores a mark for that level as it shows the prompt, and
  // the second finds the mark and goes straight on to level 11.
  for (int round = 0; round < 2; ++round) {
    PlayFromHome(10);
    ASSERT_EQ(Level().currentLevel, 10);
    Finish(3);
    ASSERT_TRUE(Shown(App().winGamePanel));
    App().winGamePanel->OnNextLevelButton();
    Frames(1);
    if (round == 0) {
      EXPECT_TRUE(Shown(App().ratePanel));
      EXPECT_EQ(App().current, screen::endchapter);
      EXPECT_EQ(ReadInt(KeyOf(PrefId::RateIn, 10)), 1);
      EXPECT_FALSE(Shown(App().gameUI));
      // Hidden by hand, since nothing else here closes it and the second round would still see it
      // as shown.
      App().ratePanel->Object().SetActive(false);
    } else {
      EXPECT_FALSE(Shown(App().ratePanel));
      EXPECT_EQ(App().current, screen::game);
      EXPECT_EQ(Level().currentLevel, 11);
    }
  }
}

TEST_F(FlowTest, NoRatePromptOnceThePlayerHasRated) {
  Load();
  // A stored rating is enough to suppress the prompt, even though no mark for level 10 has been
  // written.
  WriteInt(KeyOf(PrefId::Rate), 5);
  PlayFromHome(10);
  Finish(3);
  App().winGamePanel->OnNextLevelButton();
  Frames(1);
  EXPECT_FALSE(Shown(App().ratePanel));
  EXPECT_EQ(Level().currentLevel, 11);
}

// Each row expects exactly one outcome: a started level or one of the three notices. Level 12 is
// the last of chapter 1, so the next step depends on the state of chapter 2, on whether that
// chapter exists, and on whether level 13 has a map.
struct ChapterEndCase {
  const char* name;
  int chapter2State;
  int chapterTotal;
  int expectLevel;  // 0: no level starts
  bool nextNotice, buyNotice, comingSoon;
  // Rows that leave this out get a map for level 13. The rows with 12 do not, and that must win
  // over both the closed and the premium state.
  int maps = 13;  // Normal maps the build ships
};

class ChapterEndTest : public FlowTest, public ::testing::WithParamInterface<ChapterEndCase> {};

const ChapterEndCase kChapterEnds[] = {
    {"OpenChapterStartsLevel13", PrefInfo1::kChapterOpen, 21, 13, false, false, false},
    {"ClosedChapterShowsTheNextChapterNotice", PrefInfo1::kChapterClosed, 21, 0, true, false,
     false},
    {"PremiumChapterShowsTheBuyNotice", PrefInfo1::kChapterPremium, 21, 0, false, true, false},
    {"LastChapterShowsComingSoon", PrefInfo1::kChapterOpen, 1, 0, false, false, true},
    {"UnshippedChapterShowsComingSoon", PrefInfo1::kChapterClosed, 21, 0, false, false, true, 12},
    {"UnshippedPremiumChapterShowsComingSoon", PrefInfo1::kChapterPremium, 21, 0, false, false,
     true, 12},
};

TEST_P(ChapterEndTest, AfterLevel12) {
  const ChapterEndCase& c = GetParam();
  Load(c.maps);
  // Replaces the loaded total; with 1, chapter 1 is the last and even an open chapter 2 must not
  // start.
  App().chapterTotal = c.chapterTotal;
  PlayFromHome(12);
  Finish(3);
  // Written after loading and after the win, so the button press meets the row's state whatever
  // start-up stored for chapter 2.
  WriteInt(KeyOf(PrefId::Chapter, 2), c.chapter2State);
  App().winGamePanel->OnNextLevelButton();
  EXPECT_FALSE(Shown(App().notiNextChapter)) << "a notice waits one frame";
  EXPECT_FALSE(Shown(App().notiBuyChapter));
  // One frame for the notice's wait and one for it to show.
  Frames(2);
  EXPECT_EQ(Shown(App().notiNextChapter), c.nextNotice);
  EXPECT_EQ(Shown(App().notiBuyChapter), c.buyNotice);
  EXPECT_EQ(Shown(App().notiComingSoon), c.comingSoon);
  if (c.expectLevel) {
    EXPECT_EQ(Level().currentLevel, c.expectLevel);
    EXPECT_EQ(App().current, screen::game);
  } else {
    EXPECT_EQ(App().current, screen::endchapter);
    EXPECT_FALSE(Shown(App().gameUI));
    EXPECT_FALSE(Map().Object().ActiveSelf()) << "the finished level is cleared";
  }
  if (c.nextNotice) {
    EXPECT_EQ(App().notiNextChapter->chap, 2);
    EXPECT_EQ(Prefs().GetChapterState(2), PrefInfo1::kChapterOpen) << "opened as it shows";
  }
  if (c.buyNotice) {
    EXPECT_EQ(App().notiBuyChapter->chap, 2);
    EXPECT_EQ(App().placePremium, "end");
  }
  if (c.comingSoon) {
    EXPECT_EQ(App().notiComingSoon->mode, GameMode::Normal);
    EXPECT_EQ(Prefs().GetChapterState(2), c.chapter2State) << "nothing opened without levels";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ChapterEndTest, ::testing::ValuesIn(kChapterEnds),
                         [](const auto& p) { return std::string(p.param.name); });

// The top bar's home button leaves every end-of-chapter notice, as the back key does.
struct NoticeCase {
  const char* name;
  int chapter2State;
  int maps;
  // A getter and not a pointer, because the panels exist only once a case has loaded the scene.
  std::function<Component*(Controller&)> notice;
};

// State and map count select the notice: with 13 maps, a closed chapter 2 gives the next-chapter
// notice and a premium one the buy notice; with 12 maps, level 13 is missing and coming soon
// appears.
const NoticeCase kNotices[] = {
    {"NextChapter", PrefInfo1::kChapterClosed, 13,
     [](Controller& app) -> Component* { return app.notiNextChapter; }},
    {"BuyChapter", PrefInfo1::kChapterPremium, 13,
     [](Controller& app) -> Component* { return app.notiBuyChapter; }},
    {"ComingSoon", PrefInfo1::kChapterClosed, 12,
     [](Controller& app) -> Component* { return app.notiComingSoon; }},
};

class NoticeHomeTest : public FlowTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(NoticeHomeTest, TheHomeButtonClosesIt) {
  const NoticeCase& c = GetParam();
  Load(c.maps);
  PlayFromHome(12);
  Finish(3);
  WriteInt(KeyOf(PrefId::Chapter, 2), c.chapter2State);
  App().winGamePanel->OnNextLevelButton();
  Frames(2);
  Component* notice = c.notice(App());
  ASSERT_TRUE(Shown(notice));
  App().OnClickButtonHome();
  Frames(1);
  EXPECT_EQ(App().current, screen::home);
  EXPECT_TRUE(Shown(App().homeController));
  EXPECT_FALSE(Shown(notice)) << "it would cover the home screen";
}

INSTANTIATE_TEST_SUITE_P(Table, NoticeHomeTest, ::testing::ValuesIn(kNotices),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(FlowTest, ComingSoonAfterTheLastLevelOfAChallengeMode) {
  Load();
  // A stored 44 makes 45 the next level to play, the last of the timed mode.
  WriteInt(KeyOf(PrefId::CurrentLevel, GameMode::Time), 44);
  PlayChallenge(GameMode::Time);
  ASSERT_EQ(Level().currentLevel, 45);
  ASSERT_EQ(App().current, screen::game);
  Finish(3);
  ASSERT_TRUE(Shown(App().winGamePanel));
  App().winGamePanel->OnNextLevelButton();
  Frames(1);
  EXPECT_TRUE(Shown(App().notiComingSoon));
  EXPECT_EQ(App().notiComingSoon->mode, GameMode::Time);
  EXPECT_EQ(App().current, screen::endchapter);
  EXPECT_FALSE(Shown(App().gameUI));
  EXPECT_FALSE(Map().Object().ActiveSelf());
  // Progress stops at the last level, so no number beyond the mode's count gets stored.
  EXPECT_EQ(Prefs().GetCurrentLevel(GameMode::Time), 45);
}

TEST_F(FlowTest, AChallengeModePlayedThroughOffersComingSoonInsteadOfALevel) {
  Load();
  // All 35 levels of this mode count as done, so the home entry has nothing left to start.
  WriteInt(KeyOf(PrefId::CurrentLevel, GameMode::Challenge), 35);
  PlayChallenge(GameMode::Challenge);
  EXPECT_TRUE(Shown(App().notiComingSoon));
  EXPECT_EQ(App().notiComingSoon->mode, GameMode::Challenge);
  EXPECT_FALSE(Shown(App().gameController));

  // A number past the mode's count handed to ActiveGame is answered the same way.
  App().notiComingSoon->Object().SetActive(false);
  // The start counter must stay the same, which shows that the request was answered before any
  // level was set up.
  const int starts = App().countGame;
  App().ActiveGame(LevelData::Make(36, GameMode::Challenge));
  EXPECT_TRUE(Shown(App().notiComingSoon));
  EXPECT_EQ(App().countGame, starts);
}

TEST_F(FlowTest, AMissingNextMapInsideAChapterEndsInTheComingSoonNotice) {
  // Keeps maps 1 to 3 only, so level 4 is missing although chapter 1 runs to level 12.
  Load(3);
  PlayFromHome(3);
  Finish(3);
  App().winGamePanel->OnNextLevelButton();
  Frames(1);
  EXPECT_EQ(App().current, screen::endchapter);
  EXPECT_TRUE(Shown(App().notiComingSoon)) << "not a level that cannot start";
  EXPECT_FALSE(Shown(App().gameUI));
  EXPECT_FALSE(Level().isInGame);
  // The fixture collects log lines from warning level up. None may name this step, because the
  // missing map has to be noticed before preparing it is tried.
  for (const std::string& p : problems_)
    EXPECT_EQ(p.find("PrePareNextLevel"), std::string::npos) << p;
}

TEST_F(FlowTest, PremiumChapterOpensWhenTheAppRegainsFocus) {
  // Read once so that both countdowns start from the same moment; the clock is fixed and moves
  // only through Advance.
  const auto now = WallClock::Now();
  WriteMoment(KeyOf(PrefId::AutoUnlockPremiumChapter, 11), now - seconds(30));
  WriteMoment(KeyOf(PrefId::AutoUnlockPremiumChapter, 12), now - seconds(30));
  Load();
  ASSERT_EQ(Prefs().GetChapterState(11), PrefInfo1::kChapterPremium) << "1 minute not yet over";
  // Brings both countdowns to 30 + 40 = 70 s, past chapter 11's one minute but short of chapter
  // 12's two.
  WallClock::Advance(seconds(40));
  // Losing focus must not open anything, although chapter 11 is already due; only the return does.
  S().BroadcastFocus(false);
  EXPECT_EQ(Prefs().GetChapterState(11), PrefInfo1::kChapterPremium);
  S().BroadcastFocus(true);
  EXPECT_EQ(Prefs().GetChapterState(11), PrefInfo1::kChapterOpen);
  EXPECT_EQ(Prefs().GetChapterState(12), PrefInfo1::kChapterPremium) << "its countdown is 2 min";
  EXPECT_EQ(Prefs().GetChapterState(13), PrefInfo1::kChapterPremium) << "never started";
}

TEST_F(FlowTest, PremiumChapterPastItsCountdownOpensAtStart) {
  // Stored before loading, with chapter 13's countdown already over, so start-up itself has to
  // open it without any focus change.
  WriteMoment(KeyOf(PrefId::AutoUnlockPremiumChapter, 13), WallClock::Now() - seconds(301));
  Load();
  // The start-up layout marks it premium again, but the app controller opened it first and a
  // chapter already open stays open.
  EXPECT_EQ(Prefs().GetChapterState(13), PrefInfo1::kChapterOpen);
  EXPECT_EQ(App().currentPremiumChapter, 6);
}

}  // namespace
}  // namespace tellomi
