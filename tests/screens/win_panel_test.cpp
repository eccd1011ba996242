/*
 * Plays levels to a win and checks the panel that follows: its stars, coins, offers and buttons.
 * The Win(level, stars) helper brings a test to the open panel, and the replay button leads back
 * for another win on the same save, so the order of the wins matters. Coins are followed in two
 * places, the saved balance, which is paid at once, and the level's own total, which grows as
 * coins arrive. The timing tests step the scene to just before and just after a moment.
 */
#include <string>

#include "platform/graphics/skeleton_animation.h"
#include "platform/scene/game_object.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "screens/coins/coin_controller.h"
#include "screens/game_over_panels.h"
#include "screens/win_game_panel.h"
#include "screens_fixture.h"

namespace tellomi {
namespace {

class WinPanelTest : public MainSceneTest {
 public:
  void SetUp() override {
    MainSceneTest::SetUp();
    // A trial already running keeps the random skin offer out of the way.
    WriteInt(KeyOf(PrefId::FreeTrialSkin), 5);
    // The one-time star conversion would pay for the stars of the first win.
    WriteInt(KeyOf(PrefId::CheckStarCoin), 1);
  }
  WinGamePanel& Win() { return *App().winGamePanel; }
  // Wins level `level` with `stars`, through the three-star offer's close button when it comes.
  void Win(int level, int stars) {
    Play(level);
    Finish(stars, 0.85);
    if (Shown(App().get3StarPanel)) {
      App().get3StarPanel->OnClickBackBtn();
      Frames(1);
    }
    ASSERT_TRUE(Shown(App().winGamePanel));
  }
  // Looks at the button's own flag and not at its parents, and counts a missing button as not
  // offered.
  static bool Offered(GameObject* button) { return button && button->ActiveSelf(); }
};

// The cheering group wears the skin the figures played in, whichever skin that is.
TEST_F(WinPanelTest, TheCheeringGroupWearsTheCurrentSkin) {
  Load();
  for (int skin : {2, 6, 11}) {
    PrefInfo::SetHumanSkinID(skin);
    Win(1, 3);
    ASSERT_NE(Win().groupAni, nullptr);
    ASSERT_TRUE(Win().groupAni->Ready());
    // Compares with the skin stored now, not with the loop's number, since what matters is that
    // the group and the preference agree. The skeleton names its skins by their number as text.
    EXPECT_EQ(Win().groupAni->GetSkeleton()->SkinName(), std::to_string(PrefInfo::GetHumanSkinID()))
        << skin;
    EXPECT_NE(PrefInfo::GetHumanSkinID(), 0);
    Win().OnClickReplayButton();
    Frames(1);
  }
}

TEST_F(WinPanelTest, CoinsOnlyForStarsAboveTheBest) {
  Load();
  // The rows share one save and must run in this order. Each new star pays 5 coins: 2 stars give
  // 10, a third one adds 5 to make 15, and equal or worse results add nothing.
  const struct {
    int stars, coinsAfter, storedAfter;
    bool extraCoins, freeCoins;
  } wins[] = {
      {2, 10, 2, true, false},  // first win
      {3, 15, 3, true, false},  // one star better
      {3, 15, 3, false, true},  // nothing new: the free coins instead
      {1, 15, 3, false, true},  // worse: nothing, and the best stays
  };
  for (const auto& w : wins) {
    Win(1, w.stars);
    EXPECT_EQ(PrefInfo::GetCoin(), w.coinsAfter) << w.stars;
    EXPECT_EQ(Prefs().GetStar(1, GameMode::Normal), w.storedAfter);
    // The two offers exclude each other: more coins when the win earned some, free coins when it
    // earned none.
    EXPECT_EQ(Offered(Win().x2CoinButton), w.extraCoins) << w.stars;
    EXPECT_EQ(Offered(Win().freeCoinBtn), w.freeCoins) << w.stars;
    EXPECT_FALSE(Offered(Win().freeTrialBtn));
    EXPECT_EQ(Shown(Win().coinUI), w.extraCoins);
    Win().OnClickReplayButton();
    Frames(1);
  }
}

TEST_F(WinPanelTest, StarsAppearOneAfterAnotherThenTheCoinsFly) {
  Load();
  Win(1, 3);
  auto star = [&](int i) { return Shown(Win().listStarUI[size_t(i)]); };
  EXPECT_FALSE(star(0));
  // The checks fall at about 0.12, 0.57, 1.02 and 1.47 seconds after the panel opens, which is one
  // star at each of the first three and the coins at the fourth.
  Run(0.12);
  EXPECT_TRUE(star(0));
  EXPECT_FALSE(star(1));
  Run(0.45);
  EXPECT_TRUE(star(1));
  EXPECT_FALSE(star(2));
  EXPECT_FALSE(CoinController::Instance()->move);
  Run(0.45);
  EXPECT_TRUE(star(2));
  Run(0.45);
  EXPECT_TRUE(CoinController::Instance()->move) << "the coins fly after the last star";
  // Three new stars at 5 coins each.
  EXPECT_EQ(CoinController::Instance()->numberOfCoin, 15);
}

TEST_F(WinPanelTest, TheWayOnComesAfterADelay) {
  Load();
  for (const int stars : {3, 3}) {  // 15 coins the first time, none the second
    Win(1, stars);
    // With coins to fly the buttons wait longer. The checks sit 0.1 seconds before the delay and
    // 0.05 after it: 2.6 and 2.75 with coins, 1.5 and 1.65 without.
    const double delay = Win().earnedCoin > 0 ? 2.7 : 1.6;
    Run(delay - 0.1);
    EXPECT_FALSE(Win().nextLevelButton->ActiveSelf());
    EXPECT_FALSE(Win().replayButton->ActiveSelf());
    Run(0.15);
    EXPECT_TRUE(Win().nextLevelButton->ActiveSelf());
    EXPECT_TRUE(Win().replayButton->ActiveSelf());
    Win().OnClickReplayButton();
    Frames(1);
  }
}

TEST_F(WinPanelTest, FiveTimesTheCoinsFliesFifteenAndAddsTheRestAtOnce) {
  Load();
  App().isTest = true;
  Win(1, 3);
  Run(5);  // stars, the first flight and the extra-coins offer
  GameController& level = Level();
  ASSERT_EQ(level.totalCoin, 15) << "each arriving coin added one";
  ASSERT_TRUE(Win().x2CoinButton->GetComponent<ui::Selectable>()->interactable);
  // Fixed here so that the sums are known: 4 times the 15 coins earned is 60 more, which with the
  // first 15 makes five times the win.
  Win().extraCoin = 4;
  Win().OnClickX2CoinButton();
  EXPECT_EQ(PrefInfo::GetCoin(), 15 + 60);
  // Of the 60 extra coins 45 are added at once and the last 15 arrive by flight, so the counter
  // goes from 15 to 60 and then to 75, while the saved balance is 75 from the start.
  EXPECT_EQ(level.totalCoin, 15 + 45);
  EXPECT_EQ(Win().coinTextTop->text, "60");
  EXPECT_FALSE(Win().x2CoinButton->GetComponent<ui::Selectable>()->interactable);
  Run(3);
  EXPECT_EQ(level.totalCoin, 75);
  EXPECT_EQ(Win().coinTextTop->text, "75");
}

TEST_F(WinPanelTest, FreeCoinsForAWatchedAdvertisement) {
  Load();
  Win(1, 3);
  Win().OnClickReplayButton();
  Frames(1);
  // The second win brings no new star, which is the condition for the free-coins offer. The
  // balance is then the 15 of the first win plus 100.
  Win(1, 3);
  ASSERT_TRUE(Offered(Win().freeCoinBtn));
  Ads().rewardedAnswer = MasterControl::RewardedAnswer::Granted;
  Win().OnWatchAd();
  EXPECT_FALSE(Offered(Win().freeCoinBtn));
  Frames(3);
  EXPECT_EQ(PrefInfo::GetCoin(), 115);
}

TEST_F(WinPanelTest, AChallengeLevelChecksTheConnectionAtMostOnceAMinute) {
  Load();
  App().isTest = true;  // opens the modes without their thresholds
  App().homeController->PlayChallenge(GameMode::Limit);
  Run(0.3);
  Ads().networkReachable = false;
  Finish(3);
  ASSERT_TRUE(Shown(App().winGamePanel));
  Win().OnNextLevelButton();
  Frames(2);
  EXPECT_TRUE(Shown(App().winGamePanel)) << "no connection: the panel stays";
  EXPECT_TRUE(Shown(App().restoreSuccess));
  EXPECT_EQ(App().restoreSuccess->title, "OOPS");
  // Closed by hand so that the message of the failed attempt is not still open during the next
  // one.
  App().restoreSuccess->Object().SetActive(false);

  Ads().networkReachable = true;
  Win().OnNextLevelButton();
  Frames(2);
  EXPECT_FALSE(Shown(App().winGamePanel));
  ASSERT_EQ(Level().currentLevel, 2);

  Run(0.3);
  Ads().networkReachable = false;
  Finish(3);
  ASSERT_TRUE(Shown(App().winGamePanel));
  // The network is off again, so the panel can close only because the last successful check still
  // counts. No frame runs before the check below: the panel goes within the call.
  Win().OnNextLevelButton();
  EXPECT_FALSE(Shown(App().winGamePanel)) << "checked less than a minute ago";
}

}  // namespace
}  // namespace tellomi
