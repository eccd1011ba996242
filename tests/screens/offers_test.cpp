/*
 * Checks the panels that follow the end of a level: the three-star offer, the continue question
 * and the game over panel with its skip. A test brings one up by finishing a level or by a direct
 * SetUp call, then lets a countdown run out, presses a button or has an advertisement answered
 * through rewardedAnswer. The outcome is read from visibility, stored progress, coins and the
 * answers handed to the callback. Some tests press again or run on after the answer, because it
 * must count once.
 */
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/game_object.h"
#include "platform/ui/text.h"
#include "screens/game_over_panels.h"
#include "screens/game_ui.h"
#include "screens/win_game_panel.h"
#include "screens_fixture.h"

namespace tellomi {
namespace {

class OffersTest : public MainSceneTest {
 public:
  void SetUp() override {
    MainSceneTest::SetUp();
    WriteInt(KeyOf(PrefId::CheckStarCoin), 1);
    WriteInt(KeyOf(PrefId::FreeTrialSkin), 5);
  }
  Get3StarController& Offer() { return *App().get3StarPanel; }
};

TEST_F(OffersTest, TheThreeStarOfferHoldsTheBackKeyUntilItHasClosed) {
  Load();
  Play(1);
  Finish(2, 0.85);
  ASSERT_TRUE(Shown(App().get3StarPanel));
  EXPECT_FALSE(App().canBack);
  EXPECT_EQ(Offer().subText->text, "You only get 2 stars\nWatch a video to get 3 stars now!");
  // The list counts from 0: entry 1 is the second star, which was earned, and entry 2 the third,
  // which was not.
  EXPECT_TRUE(Shown(Offer().listStar[1]));
  EXPECT_FALSE(Shown(Offer().listStar[2]));

  // The bar runs in physics steps, so it stands still while the game time does.
  const float before = Offer().timing;
  Run(1);
  // Run(1) is 60 frames; the margin of 0.03 allows for physics steps and frames that do not end
  // together.
  EXPECT_NEAR(Offer().timing, before - 1.0f, 0.03f);
  S().GetClock().SetTimeScale(0);
  const float paused = Offer().timing;
  Run(1);
  EXPECT_FLOAT_EQ(Offer().timing, paused);
  S().GetClock().SetTimeScale(1);

  // Ends three frames past the end of the bar, early enough to catch the closing animation.
  Run(Offer().timing + 0.05);
  EXPECT_FALSE(Offer().isCountDown);
  EXPECT_TRUE(Shown(App().winGamePanel)) << "the win panel follows at once";
  EXPECT_TRUE(Shown(App().get3StarPanel)) << "while the offer plays its closing animation";
  EXPECT_FALSE(App().canBack);
  Run(0.3);
  EXPECT_FALSE(Shown(App().get3StarPanel));
  EXPECT_TRUE(App().canBack);
  // Two stars give 10 coins here and three give 15 in the next test, so 5 a star.
  EXPECT_EQ(PrefInfo::GetCoin(), 10) << "the earned stars only";
}

TEST_F(OffersTest, AWatchedOfferPaysForThreeStars) {
  Load();
  Play(1);
  // Starting from one star, an end at 3 shows that the offer sets the number and does not just add
  // one.
  Finish(1, 0.85);
  ASSERT_TRUE(Shown(App().get3StarPanel));
  // Set before the tap, because the tap runs two frames itself and the request may be answered
  // within them.
  Ads().rewardedAnswer = MasterControl::RewardedAnswer::Granted;
  Tap(S().FindPath("/Canvas/Get3StarPanel/Box/WatchButton"));
  Frames(1);
  EXPECT_EQ(Level().star, 3);
  EXPECT_TRUE(Shown(App().winGamePanel));
  EXPECT_EQ(Prefs().GetStar(1, GameMode::Normal), 3);
  EXPECT_EQ(PrefInfo::GetCoin(), 15);
}

TEST_F(OffersTest, TheCloseButtonGoesOnToTheWinPanelOnce) {
  Load();
  Play(1);
  Finish(2, 0.85);
  Offer().OnClickBackBtn();
  // The second press must change nothing: paid twice, the coins would be 20 and not 10.
  Offer().OnClickBackBtn();
  EXPECT_TRUE(Offer().success);
  EXPECT_TRUE(Shown(App().winGamePanel));
  EXPECT_EQ(PrefInfo::GetCoin(), 10);
}

class ContinueTest : public MainSceneTest {
 public:
  ContinuePanel& Panel() { return *App().continuePanel; }
  void Offer() {
    // Collecting the answers in a list shows both what was answered and how often.
    Panel().SetUp([this](bool c) { answers.push_back(c); });
    Frames(1);
  }
  std::vector<bool> answers;
};

TEST_F(ContinueTest, WithoutAnAnswerItClosesAfterFiveSecondsWithNo) {
  Load();
  Offer();
  EXPECT_TRUE(Shown(Panel().noBtn)) << "the no-thanks button from the first frame on";
  // One frame and 4.8 s stay below the 5 s; the 0.4 s that follow bring it to about 5.2 s, past
  // the end.
  Run(4.8);
  EXPECT_TRUE(answers.empty());
  Run(0.4);
  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_FALSE(Shown(App().continuePanel));
  Run(1);
  EXPECT_EQ(answers.size(), 1u);
}

TEST_F(ContinueTest, AFailedAdvertisementResumesWhereTheCountdownStopped) {
  Load();
  Offer();
  Run(2);
  Panel().Continue();
  const float stopped = Panel().timer;
  Run(0.3);
  EXPECT_FLOAT_EQ(Panel().timer, stopped) << "stopped while the advertisement is asked for";
  Run(0.4);  // no video comes: the no-advertisement dialog and a refusal
  EXPECT_TRUE(Panel().active);
  EXPECT_TRUE(Shown(App().notiNoAdsAvail));
  // Just under 3 s were left at the stop and the countdown runs on only from the refusal, so more
  // than 2.5 must remain.
  EXPECT_GT(Panel().timer, 2.5f) << "not from 5 again";
  EXPECT_TRUE(answers.empty());
}

TEST_F(ContinueTest, AWatchedAdvertisementContinuesOnce) {
  Load();
  Offer();
  Ads().rewardedAnswer = MasterControl::RewardedAnswer::Granted;
  Panel().Continue();
  Frames(2);
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_FALSE(Shown(App().continuePanel));
  Panel().NoThankClick();
  EXPECT_EQ(answers.size(), 1u) << "the answer was given";
}

class GameOverTest : public MainSceneTest {};

TEST_F(GameOverTest, SkippingAWonLevelKeepsItWonAndCountsTheSkip) {
  Load();
  // Marked as won beforehand: on an unfinished level the same skip stores kLevelSkipped, as the
  // table test below shows, and that must not replace a win.
  WriteInt(KeyOf(PrefId::LevelState, 2), PrefInfo1::kLevelWon);
  Play(2);
  // No stars lead to the game over panel, where one or two stars bring the offer instead.
  Finish(0, 1.5);
  ASSERT_TRUE(Shown(App().gameOverPanel));
  EXPECT_EQ(App().current, screen::gameover);
  EXPECT_EQ(App().gameOverPanel->levelText->text, "Level 2");
  EXPECT_FALSE(Shown(App().gameUI));
  Ads().rewardedAnswer = MasterControl::RewardedAnswer::Granted;
  App().gameOverPanel->OnClickSkipButton();
  Frames(2);
  EXPECT_EQ(ReadInt(KeyOf(PrefId::LevelState, 2)), PrefInfo1::kLevelWon);
  EXPECT_EQ(ReadInt(KeyOf(PrefId::TotalSkip)), 1);
  EXPECT_FALSE(Shown(App().gameOverPanel));
  EXPECT_EQ(Level().currentLevel, 3);
}

// No advertisement comes: a player's build keeps the panel, a test build skips anyway.
struct NoVideoSkipCase {
  const char* name;
  bool isTest;
  bool skipped;
};

const NoVideoSkipCase kNoVideoSkips[] = {
    {"ASkipWithoutAVideoLeavesThePanel", false, false},
    {"ATestBuildSkipsWithoutAVideo", true, true},
};

class NoVideoSkipTest : public GameOverTest,
                        public ::testing::WithParamInterface<NoVideoSkipCase> {};

TEST_P(NoVideoSkipTest, Skip) {
  const NoVideoSkipCase& c = GetParam();
  Load();
  // Set after Load, because the Controller comes with the scene.
  App().isTest = c.isTest;
  Play(2);
  Finish(0, 1.5);
  ASSERT_TRUE(Shown(App().gameOverPanel));
  App().gameOverPanel->OnClickSkipButton();
  // rewardedAnswer is left alone, so no video comes. One second is longer than the refusal takes,
  // which is at most 0.6 s in the MasterControl test.
  Run(1);
  EXPECT_EQ(Shown(App().gameOverPanel), !c.skipped);
  EXPECT_EQ(ReadInt(KeyOf(PrefId::TotalSkip)), c.skipped ? 1 : 0);
  EXPECT_EQ(ReadInt(KeyOf(PrefId::LevelState, 2)),
            c.skipped ? PrefInfo1::kLevelSkipped : PrefInfo1::kLevelNotFinished);
  EXPECT_EQ(Level().currentLevel, c.skipped ? 3 : 2);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, NoVideoSkipTest, ::testing::ValuesIn(kNoVideoSkips),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tellomi
