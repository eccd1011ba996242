/*
 * Drives MasterControl through its callbacks: a request is made, frames run, and the answers
 * collected in heard are compared. The rewardedAnswer and networkReachable fields steer the
 * outcome, set either directly or by a script's steps.
 */
#include <sstream>
#include <vector>

#include "platform/driver/script_driver.h"
#include "platform/scene/game_object.h"
#include "screens_fixture.h"

namespace tellomi {
namespace {

class MasterControlTest : public MainSceneTest {
 public:
  std::vector<bool> heard;
  void Ask() {
    Ads().ShowRewardedAd([this](bool granted) { heard.push_back(granted); });
  }
};

TEST_F(MasterControlTest, WithoutAVideoTheDialogShowsAndTheAnswerIsNo) {
  Load();
  Ask();
  // The refusal takes time: nothing is heard after 24 frames, and it has come by frame 36.
  Run(0.4);
  EXPECT_TRUE(heard.empty());
  Run(0.2);
  EXPECT_EQ(heard, std::vector<bool>{false});
  EXPECT_TRUE(Shown(App().notiNoAdsAvail));
}

TEST_F(MasterControlTest, AGrantedVideoAnswersOnceAndHoldsTheNextRequest) {
  Load();
  Ads().rewardedAnswer = MasterControl::RewardedAnswer::Granted;
  Ask();
  Frames(1);
  EXPECT_EQ(heard, std::vector<bool>{true});
  Frames(5);
  EXPECT_EQ(heard.size(), 1u);

  // Set by hand so that the refused request has something to clear.
  Level().isWaiting = true;
  Ask();  // within 5 s of the last video
  EXPECT_FALSE(Level().isWaiting) << "a refused request lets the level go on";
  Run(1);
  EXPECT_EQ(heard.size(), 1u);
  // With the second above this makes 5.5 s, past the 5 s hold.
  Run(4.5);
  Ask();
  Frames(1);
  EXPECT_EQ(heard, (std::vector<bool>{true, true}));
}

TEST_F(MasterControlTest, ScriptsSteerTheStandIn) {
  Load();
  ScriptDriver driver;
  std::istringstream script(R"({"format": "tellomi-script", "version": 1, "steps": [
      {"rewardedAd": true}, {"internet": false}, {"rewardedAd": "skipped"}]})");
  driver.LoadFromStream(script, "steer.json");
  // Five frames are the upper limit; the loop ends earlier once BeforeFrame returns false.
  for (int i = 0; i < 5 && driver.BeforeFrame(S(), kFrame); ++i) Frames(1);
  ASSERT_FALSE(driver.Failed()) << driver.Failure();
  EXPECT_EQ(Ads().rewardedAnswer, MasterControl::RewardedAnswer::Skipped);
  EXPECT_FALSE(Ads().networkReachable);

  // Starts as true, so the check below passes only if the callback ran and reported false.
  bool connected = true;
  Ads().CheckInternet([&](bool c) { connected = c; }, false);
  Frames(1);
  EXPECT_FALSE(connected);
  EXPECT_FALSE(Ads().isConnected);
}

}  // namespace
}  // namespace tellomi
