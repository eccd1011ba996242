// When the app controller lets an interstitial through.
#include <chrono>

#include "flow/flow_fixture.h"

namespace tellomi {
namespace {

// One row puts wins, elapsed time, starts and the reward flag in place and names the verdict; the
// name also becomes the test's suffix, so it must be unique and made of letters and digits.
struct PacingCase {
  const char* name;
  int won;       // Normal levels won
  int seconds;   // since the last interstitial
  int starts;    // level starts since then
  bool reward;   // a rewarded video watched since then
  bool allowed;
};

class PacingTest : public FlowTest, public ::testing::WithParamInterface<PacingCase> {
 protected:
  // Builds the state the check reads from two places: wins and the last interstitial's moment go
  // to the preferences, starts and the reward flag straight into the controller. The moment is
  // stored as a point in the past, so 55 means the last interstitial was 55 seconds ago.
  void Pace(int won, int seconds, int starts, bool reward) {
    WriteInt(KeyOf(PrefId::CurrentLevel, GameMode::Normal), won);
    WriteMoment(KeyOf(PrefId::TimeToShowAds), WallClock::Now() - std::chrono::seconds(seconds));
    App().countGame = starts;
    App().isReward = reward;
  }
};

// The default rules: levels 6,20,50,100; starts 5,5,4,4; seconds 55,50,45,40; +25 after a reward.
TEST_P(PacingTest, DefaultBracketsAtTheirEdges) {
  const PacingCase& c = GetParam();
  Load();
  // Without loaded rules the check refuses whatever the state is, so this must come before the
  // verdict is read.
  App().LoadRule();
  Pace(c.won, c.seconds, c.starts, c.reward);
  EXPECT_EQ(App().isAllowShowInter(), c.allowed);
}

// Rows sit on both sides of each limit. With 19 wins the bracket from 6 still holds and asks for
// 55 seconds and 5 starts; with 20 wins 50 seconds do. 99 wins still need 45 seconds, so 40 fail,
// while 100 wins pass with 40. A reward lifts 55 to 80, so 79 fails and 80 passes; in the top
// bracket 40 + 25 = 65.
INSTANTIATE_TEST_SUITE_P(
    Brackets, PacingTest,
    ::testing::Values(PacingCase{"FiveWonNever", 5, 100000, 100, false, false},
                      PacingCase{"SixWonAfter55s5Starts", 6, 55, 5, false, true},
                      PacingCase{"SixWon54s", 6, 54, 5, false, false},
                      PacingCase{"SixWon4Starts", 6, 55, 4, false, false},
                      PacingCase{"NineteenWonStillFirst", 19, 55, 5, false, true},
                      PacingCase{"TwentyWon49s", 20, 49, 5, false, false},
                      PacingCase{"TwentyWon50s", 20, 50, 5, false, true},
                      PacingCase{"FortyNineWonNeeds5Starts", 49, 60, 4, false, false},
                      PacingCase{"FiftyWon45s4Starts", 50, 45, 4, false, true},
                      PacingCase{"NinetyNineWon40s", 99, 40, 4, false, false},
                      PacingCase{"HundredWon40s", 100, 40, 4, false, true},
                      PacingCase{"HundredTwentyWon40s4Starts", 120, 40, 4, false, true},
                      PacingCase{"RewardAdds25sShort", 6, 79, 5, true, false},
                      PacingCase{"RewardAdds25sReached", 6, 80, 5, true, true},
                      PacingCase{"RewardTopBracket", 120, 65, 4, true, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PacingTest, NoRulesNoInterstitialAndALogLine) {
  Load();  // no remote address: the fetch fails, LoadRule never runs
  // Generous enough for the top bracket, so the refusal can only come from the missing rules.
  Pace(120, 100000, 100, false);
  std::vector<std::string> lines;
  SetLogObserver([&](LogLevel, std::string_view text) { lines.emplace_back(text); });
  EXPECT_FALSE(App().isAllowShowInter());
  // The observer holds a reference to the local list, so it is removed before the list goes out of
  // scope.
  SetLogObserver({});
  ASSERT_FALSE(lines.empty());
  // Searching backwards from position 0 can only match at the very start, which makes this a
  // prefix test.
  EXPECT_EQ(lines.back().rfind("Error: ", 0), 0u) << lines.back();
}

TEST_F(PacingTest, RulesFromTheStoreAndABrokenListAllowsNone) {
  Load();
  WriteText(KeyOf(PrefId::AdSettingLevel), "2,3,4,5");
  WriteText(KeyOf(PrefId::AdSettingPlay), "1,1,1,1");
  WriteText(KeyOf(PrefId::AdSettingTimeNormal), "10,10,10,10");
  // The extra wait after a reward is one number for all brackets: 10 + 5 = 15 seconds here, so 14
  // is refused and 15 allowed.
  WriteInt(KeyOf(PrefId::AdSettingTimeReward), 5);
  App().LoadRule();
  Pace(2, 10, 1, false);
  EXPECT_TRUE(App().isAllowShowInter());
  Pace(2, 14, 1, true);
  EXPECT_FALSE(App().isAllowShowInter());
  Pace(2, 15, 1, true);
  EXPECT_TRUE(App().isAllowShowInter());

  // Only one entry of one list is unreadable, and the state is the one just allowed, yet the whole
  // rule set stops allowing anything.
  WriteText(KeyOf(PrefId::AdSettingPlay), "1,x,1,1");
  App().LoadRule();
  EXPECT_FALSE(App().isAllowShowInter());
}

TEST_F(PacingTest, TheStepAsksAndRestartsThePacingOnlyWhenItsSwitchIsOne) {
  Load();
  int asked = 0;
  // The comma expression counts the request and then reports success to the controller.
  Services().showInterstitialAd = [&] { return ++asked, true; };
  App().LoadRule();

  WriteInt(KeyOf(PrefId::AdsInterAllowReplay), 0);
  Pace(6, 60, 5, true);
  App().InterstitialStep(PrefId::AdsInterAllowReplay);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(App().countGame, 5);

  // With the reward 55 + 25 = 80 seconds are needed, so 100 seconds and 5 starts pass.
  Pace(6, 100, 5, true);
  App().InterstitialStep(PrefId::AdsInterAllowHome);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(App().countGame, 0);
  EXPECT_FALSE(App().isReward);
  // The start counter lives both in the controller and in the store, and the step has to reset the
  // two together.
  EXPECT_EQ(ReadInt(KeyOf(PrefId::CountGameToShowAds)), 0);
  EXPECT_EQ(ReadMoment(KeyOf(PrefId::TimeToShowAds)),
            std::chrono::time_point_cast<std::chrono::seconds>(WallClock::Now()));
  // Right after, neither time nor starts allow another.
  App().InterstitialStep(PrefId::AdsInterAllowHome);
  EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace tellomi
