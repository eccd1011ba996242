/*
 * Follows a level from its finish report to the panel that answers it: the win, the three-star
 * offer, the continue offer or game over. The cases set the stars on the map, report, and run the
 * clock to just before and just after a delay, so both an early and a late panel fail. They also
 * cover what may hold, replace or cancel a pending panel, and the stars, coins and counters stored
 * on the way. Rewarded advertisements are replaced by callbacks that answer at once.
 */
#include <functional>

#include "flow_fixture.h"

namespace tellomi {
namespace {

class LevelEndTest : public FlowTest {
 public:
  // A pop-up closes with a short animation before it hides; this is a little more.
  static constexpr double kCloseAnimation = 0.3;

  void StartLevelOne() {
    Load();
    PlayFromHome(1);
    Run(0.3);  // past the start freeze
  }
  // Reports without running any frames, unlike the fixture's Finish, so a case can measure the
  // delay from the report itself.
  void Report(int stars) {
    Map().totalEarnedStar = stars;
    Map().Finish();
  }
  void GrantRewardedAds(bool granted) {
    // Answers inside the call, so the effects of a watched or failed advertisement can be checked
    // before another frame runs.
    Services().showRewardedAd = [granted](std::function<void(bool)> done) { done(granted); };
  }
};

TEST_F(LevelEndTest, ThreeStarsShowTheWinPanelAfterEightTenthsOfASecond) {
  StartLevelOne();
  Report(3);
  EXPECT_TRUE(Level().isWon);
  EXPECT_FALSE(Level().isInGame);
  // 0.7 s and then 0.15 s more put the checks on either side of the 0.8 s delay.
  Run(0.7);
  EXPECT_FALSE(Shown(App().winGamePanel));
  Run(0.15);
  EXPECT_TRUE(Shown(App().winGamePanel));
  EXPECT_FALSE(Shown(App().get3StarPanel));
  EXPECT_EQ(App().current, screen::win);
  EXPECT_FALSE(stage_.shown) << "the stage hides behind the win panel";
  EXPECT_EQ(Prefs().GetStar(1, GameMode::Normal), 3);
  // Five coins a star: 3 stars give 15, and the two-star win in the next case gives 10.
  EXPECT_EQ(PrefInfo::GetCoin(), 15);
  EXPECT_EQ(Prefs().GetCurrentLevel(GameMode::Normal), 1);
  EXPECT_EQ(Prefs().GetLevelFinished(GameMode::Normal), 1);
  EXPECT_EQ(ReadInt(KeyOf(PrefId::LevelState, 1)), PrefInfo1::kLevelWon);
}

TEST_F(LevelEndTest, FewerStarsShowTheThreeStarOfferFirst) {
  StartLevelOne();
  Report(2);
  Run(0.9);
  ASSERT_TRUE(Shown(App().get3StarPanel));
  EXPECT_EQ(App().get3StarPanel->star, 2);
  EXPECT_FALSE(Shown(App().winGamePanel));
  // Reads the offer's own duration, so the case holds if that is changed. The extra 0.1 s makes
  // sure the countdown has ended.
  Run(App().get3StarPanel->time + 0.1);
  EXPECT_TRUE(Shown(App().winGamePanel)) << "the offer ran out: the earned stars stand";
  Run(kCloseAnimation);
  EXPECT_FALSE(Shown(App().get3StarPanel));
  EXPECT_TRUE(App().canBack);
  EXPECT_EQ(Prefs().GetStar(1, GameMode::Normal), 2);
  EXPECT_EQ(PrefInfo::GetCoin(), 10);
}

TEST_F(LevelEndTest, AWatchedOfferRaisesTheWinToThreeStars) {
  StartLevelOne();
  Report(1);
  Run(0.9);
  ASSERT_TRUE(Shown(App().get3StarPanel));
  GrantRewardedAds(true);
  App().OnClick3Star();
  EXPECT_TRUE(Shown(App().winGamePanel));
  Run(kCloseAnimation);
  EXPECT_FALSE(Shown(App().get3StarPanel));
  EXPECT_EQ(Level().star, 3);
  EXPECT_TRUE(App().activeCoinEffect);
  EXPECT_EQ(Prefs().GetStar(1, GameMode::Normal), 3);
  // The coins follow the raised result: 15 for three stars, not 5 for the one earned and not both
  // added up.
  EXPECT_EQ(PrefInfo::GetCoin(), 15);
}

TEST_F(LevelEndTest, AFailedOfferAdvertisementResumesTheCountdown) {
  StartLevelOne();
  Report(2);
  Run(0.9);
  // Uses up part of the countdown first; otherwise a restarted one would look the same as a
  // resumed one.
  Run(2);
  const float left = App().get3StarPanel->timing;
  GrantRewardedAds(false);
  App().OnClick3Star();
  EXPECT_TRUE(App().get3StarPanel->isCountDown);
  EXPECT_NEAR(App().get3StarPanel->timing, left, 1e-4) << "not restarted";
  EXPECT_TRUE(Shown(App().get3StarPanel));
}

TEST_F(LevelEndTest, APendingSkipHoldsTheWinOnlyWhileNobodyMoves) {
  StartLevelOne();
  Level().isWaiting = true;
  stage_.moving = false;
  Report(3);
  Run(3);
  EXPECT_FALSE(Shown(App().winGamePanel));
  // Movement releases the held win although the skip is still pending. The panel then comes within
  // 0.9 s, and the waiting flag is cleared on the way.
  stage_.moving = true;
  Run(0.9);
  EXPECT_TRUE(Shown(App().winGamePanel));
  EXPECT_FALSE(Level().isWaiting);
}

TEST_F(LevelEndTest, APendingSkipHoldsTheGameOverPanel) {
  StartLevelOne();
  Level().isWaiting = true;
  Report(0);
  Run(3);
  EXPECT_FALSE(Shown(App().gameOverPanel));
  // The delay runs from the moment the hold ends, not from the report: nothing after 1.3 s, the
  // panel by 1.5 s. The 3 s already spent waiting do not count.
  Level().isWaiting = false;
  Run(1.3);
  EXPECT_FALSE(Shown(App().gameOverPanel));
  Run(0.2);
  EXPECT_TRUE(Shown(App().gameOverPanel));
  EXPECT_EQ(App().current, screen::gameover);
  EXPECT_FALSE(Shown(App().gameUI));
}

TEST_F(LevelEndTest, OnlyTheFirstReportOfARunCounts) {
  StartLevelOne();
  Map().totalSavedMan = 0;
  // With all 3 figures required, a single death leaves 2 and makes the loss certain.
  Map().totalManInHouse = 3;
  Map().totalManRequire = 3;
  Map().RemovePeople();  // too few left: lost
  Report(3);             // a rescue counted in the same frame
  Run(2);
  EXPECT_TRUE(Shown(App().gameOverPanel));
  EXPECT_FALSE(Shown(App().winGamePanel));
  EXPECT_FALSE(Shown(App().get3StarPanel));
  EXPECT_EQ(Prefs().GetStar(1, GameMode::Normal), 0);
}

TEST_F(LevelEndTest, LeavingTheLevelCancelsAPendingPanel) {
  StartLevelOne();
  Report(3);
  // Leaves before the 0.8 s delay is over; the 1.5 s run afterwards would reveal a panel that was
  // still scheduled.
  Run(0.3);
  App().GameToLevel();
  Run(1.5);
  EXPECT_FALSE(Shown(App().winGamePanel));
  EXPECT_EQ(App().current, screen::home);
  EXPECT_TRUE(Level().selectedLevelData->IsNone());
}

TEST_F(LevelEndTest, RetryReplaysTheSameLevel) {
  StartLevelOne();
  Report(0);
  Run(2);
  ASSERT_TRUE(Shown(App().gameOverPanel));
  App().gameOverPanel->OnClickReplayButton();
  Frames(1);
  EXPECT_FALSE(Shown(App().gameOverPanel));
  EXPECT_FALSE(Level().isWon);
  EXPECT_TRUE(Level().isInGame);
  EXPECT_EQ(Level().currentLevel, 1);
  EXPECT_EQ(App().current, screen::game);
  // The first start and the retry both count, here and in the stored play total.
  EXPECT_EQ(App().countGame, 2);
  EXPECT_EQ(ReadInt(KeyOf(PrefId::TotalPlayTime)), 2);
}

TEST_F(LevelEndTest, MusicPlaysAtHalfVolumeInALevelUnlessMuted) {
  StartLevelOne();
  EXPECT_FLOAT_EQ(SoundManager::Instance()->sound().Volume(), 0.5f);
  Prefs().SaveSound(0);
  SoundManager::Instance()->UpdatePitch();
  // Starts the level again, which must keep the muted volume at 0 and not put the music back to
  // half.
  App().Retry();
  Frames(1);
  EXPECT_FLOAT_EQ(SoundManager::Instance()->sound().Volume(), 0);
}

// A timed map that offers the continue once.
class ContinueMap : public LevelMap {
 public:
  bool CanContinue() const override { return offer; }
  void Revive() override {
    ++revived;
    // Withdraws the offer, so a later loss would go to game over.
    offer = false;
  }
  bool offer = true;
  int revived = 0;
};

struct ContinueCase {
  const char* name;
  std::function<void(FlowTest&)> answer;
  bool continued;
};

class ContinueOfferTest : public LevelEndTest, public ::testing::WithParamInterface<ContinueCase> {
 public:
  // Puts a map with a controllable offer in the place of the first timed level. The object starts
  // inactive, as it is not yet in play, and is given three figures, all of them required.
  ContinueMap* InstallContinueMap() {
    GameObject* holder = S().FindPath("/Levels/Time");
    GameObject* object = S().CreateObject("001c", holder);
    object->SetActive(false);
    // Maps are picked by their position under the holder, so the first place makes this one level
    // 1, which is what a fresh install plays.
    object->SetSiblingIndex(0);
    auto* map = object->AddComponent<ContinueMap>();
    map->totalManInHouse = 3;
    map->totalManRequire = 3;
    map->totalManMax = 3;
    // The map that used to be first now has index 1; its first child is copied to give the new map
    // a template to play with.
    CloneObject(holder->Child(1)->Child(0), object, "Template");
    return map;
  }
};

const ContinueCase kContinueCases[] = {
    {"Declined", [](FlowTest& t) { t.App().continuePanel->NoThankClick(); }, false},
    {"RunsOut",
     [](FlowTest& t) {
       // Bounded at 400 frames, under 7 s, so a panel that stays open fails the later check
       // instead of hanging the test.
       for (int i = 0; i < 400 && t.Shown(t.App().continuePanel); ++i) t.Frames(1);
     },
     false},
    {"Watched",
     [](FlowTest& t) {
       Services().showRewardedAd = [](std::function<void(bool)> done) { done(true); };
       t.App().continuePanel->Continue();
     },
     true},
};

TEST_P(ContinueOfferTest, TimedModeOffersAContinueBeforeGameOver) {
  const ContinueCase& c = GetParam();
  Load();
  ContinueMap* map = InstallContinueMap();
  PlayChallenge(GameMode::Time);
  Run(0.3);
  ASSERT_EQ(Level().levelMap, map);
  map->totalEarnedStar = 0;
  map->Finish();
  Frames(1);
  ASSERT_TRUE(Shown(App().continuePanel));
  EXPECT_FALSE(Level().canPress);
  c.answer(*this);
  Frames(2);
  EXPECT_FALSE(Shown(App().continuePanel));
  if (c.continued) {
    EXPECT_EQ(map->revived, 1);
    EXPECT_FALSE(Level().isWon) << "the level goes on";
    EXPECT_TRUE(Level().canPress);
    // Longer than the game-over delay, so a panel left scheduled by the first report would show.
    Run(2);
    EXPECT_FALSE(Shown(App().gameOverPanel));
  } else {
    EXPECT_EQ(map->revived, 0);
    // Together with the two frames above, this stays under 0.4 s; the next 0.2 s goes past it.
    Run(0.3);
    EXPECT_FALSE(Shown(App().gameOverPanel));
    Run(0.2);
    EXPECT_TRUE(Shown(App().gameOverPanel)) << "0.4 s after the refusal";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ContinueOfferTest, ::testing::ValuesIn(kContinueCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tellomi
