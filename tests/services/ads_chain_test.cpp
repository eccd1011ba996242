// The advertisement chain of the main scene: the test network first, the house ads last.
#include <httplib.h>

#include <chrono>
#include <thread>

#include "flow/flow_fixture.h"
#include "platform/net/device_links.h"
#include "platform/net/event_sink.h"
#include "platform/net/service_settings.h"
#include "platform/net/web_client.h"
#include "platform/ui/text.h"
#include "services/master_ads_controller.h"
#include "services/master_control.h"
#include "services/test_ad_network.h"

namespace tellomi {
namespace {

using namespace std::chrono_literals;

// Runs the real chain in the loaded scene and reads its state from DumpState(). Settings and the
// event log outlive a single test, so they are cleared on both sides of it, and at the end only
// after the base has torn down, so that entries made meanwhile go too.
class AdsChainTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    ServiceConfig().Clear();
    EventLog().Clear();
  }
  void TearDown() override {
    FlowTest::TearDown();
    ServiceConfig().Clear();
    EventLog().Clear();
  }
  MasterControl& Ads() { return *MasterControl::Instance(); }
  TestAdNetwork& Net() { return *TestAdNetwork::Instance(); }
  nlohmann::json Dump() { return Ads().DumpState(); }
  // The last entry of the chain's history of that kind.
  nlohmann::json Last(const std::string& kind) {
    nlohmann::json last;
    // Kept in a named variable because the loop refers into it: a temporary could be gone before
    // the first pass.
    const nlohmann::json dump = Dump();
    for (const auto& h : dump["history"])
      if (h["kind"] == kind) last = h;
    return last;
  }
  // Counts an object as shown only if its parents are active too. A path that does not exist
  // counts as not shown.
  bool ShownPath(const char* path) {
    GameObject* o = S().FindPath(path);
    return o && o->ActiveInHierarchy();
  }
  int Events(const std::string& name) {
    int n = 0;
    for (const auto& e : EventLog().Sent()) n += e["name"] == name;
    return n;
  }
};

TEST_F(AdsChainTest, AnInterstitialComesFromTheFirstNetworkWithOneElseTheHouse) {
  Load();
  EXPECT_EQ(Dump()["chain"], (nlohmann::json{"test network", "house ads"}));

  ASSERT_TRUE(Ads().ShowInterstitialAd());
  Frames(1);
  EXPECT_EQ(Last("interstitial")["by"], "test network");
  EXPECT_TRUE(ShownPath("/Canvas/TestAd"));
  // The test advertisement closes by itself after 3 seconds, so it is looked at just before and
  // just after that.
  Run(2.9);
  EXPECT_TRUE(ShownPath("/Canvas/TestAd"));
  Run(0.2);
  EXPECT_FALSE(ShownPath("/Canvas/TestAd"));
  EXPECT_EQ(Events("AD_INTER"), 1);

  // Within 30 s of the last one the chain refuses, and says so only in its history.
  Run(20);
  // About 23 seconds have passed since the first interstitial, still under the 30. The further 10
  // below bring it to about 33, and the chain accepts again.
  EXPECT_FALSE(Ads().ShowInterstitialAd());
  EXPECT_EQ(Last("interstitial")["what"], "refused");

  Run(10);
  // With nothing to show on the first network, the same call falls through to the house ads.
  Net().interstitialFill = false;
  ASSERT_TRUE(Ads().ShowInterstitialAd());
  Frames(1);
  EXPECT_EQ(Last("interstitial")["by"], "house ads");
  EXPECT_TRUE(game_services::IsCrossPromoShowing());
  Back();  // the back key closes the house advertisement first
  EXPECT_FALSE(game_services::IsCrossPromoShowing());
  EXPECT_FALSE(ShownPath("/Canvas/HouseInter"));
}

TEST_F(AdsChainTest, ThePacedStepShowsTheTestAdvertisement) {
  Load();
  App().LoadRule();
  WriteInt(KeyOf(PrefId::CurrentLevel, GameMode::Normal), 6);
  App().countGame = 5;
  App().InterstitialStep(PrefId::AdsInterAllowHome);
  Frames(1);
  EXPECT_TRUE(ShownPath("/Canvas/TestAd"));
  // Showing the advertisement starts the count of games again from zero.
  EXPECT_EQ(App().countGame, 0);
}

struct RewardCase {
  const char* name;
  MasterControl::RewardedAnswer fill;
  double seconds;       // the video's length
  double heardAfter;    // when the answer comes
  bool granted;
  bool noAdsDialog;
};

class RewardedChainTest : public AdsChainTest, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(RewardedChainTest, TheAnswerComesWhenTheVideoEnds) {
  const RewardCase& c = GetParam();
  // Set before loading, so that the length is in place when the scene starts.
  ServiceConfig().Set("ads.testNetwork.rewardedSeconds", c.seconds);
  Load();
  Ads().rewardedAnswer = c.fill;
  std::vector<bool> heard;
  Ads().ShowRewardedAd([&](bool granted) { heard.push_back(granted); });
  // Leaves a window of 0.1 seconds on either side of the expected moment: for a video of 2 seconds
  // nothing may be heard at 1.9, and the answer must be there at 2.1.
  Run(c.heardAfter - 0.1);
  EXPECT_TRUE(heard.empty());
  if (c.seconds > 0 && c.fill != MasterControl::RewardedAnswer::Unavailable) {
    EXPECT_TRUE(ShownPath("/Canvas/TestAd"));
    EXPECT_EQ(S().FindPath("/Canvas/TestAd/Kind")->GetComponent<ui::Text>()->text, "REWARDED VIDEO");
  }
  Run(0.2);
  // Comparing the whole list also catches a callback that is called twice.
  EXPECT_EQ(heard, std::vector<bool>{c.granted});
  EXPECT_EQ(Shown(App().notiNoAdsAvail), c.noAdsDialog);
  EXPECT_FALSE(ShownPath("/Canvas/TestAd"));
}

INSTANTIATE_TEST_SUITE_P(
    Videos, RewardedChainTest,
    ::testing::Values(
        RewardCase{"Watched", MasterControl::RewardedAnswer::Granted, 2, 2, true, false},
        RewardCase{"Skipped", MasterControl::RewardedAnswer::Skipped, 2, 2, false, false},
        // The house ads have no video: after half a second the dialog and a no.
        RewardCase{"NoFill", MasterControl::RewardedAnswer::Unavailable, 2, 0.55, false, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(AdsChainTest, TheBannerWaitsFourSecondsAndFallsToTheHouseBanner) {
  Load();
  Run(3.9);
  // The banner's wait is 4 seconds: nothing at 3.9, the house banner at 4.1. The second request
  // below waits as long again before the network's banner appears.
  EXPECT_TRUE(Dump()["banner"].is_null());
  Run(0.2);
  EXPECT_EQ(Dump()["banner"], "house ads") << "no network banner: a promoted game's";

  Net().bannerFill = true;
  Ads().ShowBanner();
  Run(4.1);
  EXPECT_TRUE(ShownPath("/Canvas/TestBanner"));
  EXPECT_EQ(Dump()["banner"], "test network");
  // Makes sure the card exists, since the next check would also pass for a wrong path.
  ASSERT_NE(S().FindPath("/Canvas/HouseBanner/HouseAd/Ad_quillo"), nullptr);
  EXPECT_FALSE(ShownPath("/Canvas/HouseBanner/HouseAd/Ad_quillo")) << "the network's hides the house's";
  EXPECT_FALSE(ShownPath("/Canvas/HouseBanner/Offline"));
}

TEST_F(AdsChainTest, NoBannerWithoutANetworkOrAPromotedGame) {
  // With both promoted games installed the house has nothing to offer, and the test network has no
  // banner either. The list is set before loading and put back at the end, because this fixture
  // does not reset it.
  SetInstalledPackages(std::vector<std::string>{"com.tellomi.quillo", "com.tellomi.fennick"});
  Load();
  Run(5);
  EXPECT_TRUE(Dump()["banner"].is_null());
  SetInstalledPackages(std::nullopt);
}

class ConnectivityProbeTest : public AdsChainTest {};

TEST_F(ConnectivityProbeTest, NoAddressIsConnectedAndAProbeDecidesOtherwise) {
  httplib::Server server;
  // One request per connection, so that no idle connection is left to hold up the server's stop.
  server.set_keep_alive_max_count(1);
  server.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("1", "text/plain");
  });
  server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(1200ms);
    res.set_content("1", "text/plain");
  });
  // Takes a free port chosen by the system, so that runs side by side do not collide.
  const int port = server.bind_to_any_port("127.0.0.1");
  // From here to the join the checks are EXPECTs, which go on after a failure. Leaving the
  // function early would destroy a running thread and end the process.
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(1ms);
  const std::string base = "http://127.0.0.1:" + std::to_string(port);

  Load();
  // Steps the scene and polls the web client by turns, with a short real sleep, until the callback
  // has answered or 600 rounds are over. Without an answer the result is empty, which equals
  // neither true nor false, so both kinds of check fail.
  auto check = [&](bool waitingUI) {
    std::optional<bool> answer;
    Ads().CheckInternet([&](bool c) { answer = c; }, waitingUI);
    for (int i = 0; i < 600 && !answer; ++i) {
      Frames(1);
      Web().Poll();
      std::this_thread::sleep_for(2ms);
    }
    return answer;
  };
  EXPECT_EQ(check(false), true);

  ServiceConfig().Set("connectivity.probeUrl", base + "/ok");
  EXPECT_EQ(check(false), true);
  EXPECT_TRUE(Ads().isConnected);

  // A probe that does not answer in time: the please-wait cover with its count-down.
  ServiceConfig().Set("connectivity.probeUrl", base + "/slow");
  // Half of the 1.2 seconds the slow page takes, so the time runs out first.
  ServiceConfig().Set("connectivity.timeoutSeconds", 0.6);
  EXPECT_EQ(check(true), false);
  EXPECT_FALSE(Ads().isConnected);
  EXPECT_TRUE(App().pleaseWaitPanel->ActiveInHierarchy());
  const auto* left = App().pleaseWaitPanel->Child(3)->GetComponent<ui::Text>();
  // True only when the text begins with these words. The number after them changes, so it is not
  // compared.
  EXPECT_EQ(left->text.rfind("Timeleft: ", 0), 0u) << left->text;

  server.stop();
  thread.join();
}

}  // namespace
}  // namespace tellomi
