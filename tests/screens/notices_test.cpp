/*
 * Drives the notices over the main scene: pop-ups that close through an animation, the rating, the
 * support button, the premium panel with its countdown and the house reward panel. Start loads the
 * scene, lets 1.1 s pass and only then begins to collect event names. The tests act mostly by
 * calling panel methods, then run frames and read back visibility, stored values and collected
 * events. The URL opener, the store prefix and the connectivity are shared beyond one test, so the
 * teardown puts them back.
 */
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/game_object.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/window/open_url.h"
#include "platform/net/service_settings.h"
#include "screens/chapter_notices.h"
#include "screens_fixture.h"
#include "services/connectivity.h"

namespace tellomi {
namespace {

class NoticesTest : public MainSceneTest {
 public:
  std::vector<std::string> events;
  void SetUp() override {
    MainSceneTest::SetUp();
    WriteInt(KeyOf(PrefId::CheckStarCoin), 1);
    Connectivity::SetConnected(true);
  }
  void TearDown() override {
    // An opener set by a test may capture that test's locals, so it must not outlive the test.
    SetUrlOpener({});
    ServiceConfig().Set("storePage.prefix", "");
    Connectivity::Reset();
    MainSceneTest::TearDown();
  }
  void Start() {
    Load();
    Run(1.1);
    // Hooked in after the load and the wait, so events from the start itself are not collected.
    // The lambda points at this fixture; the base teardown resets the services once the scene is
    // gone.
    Services().logEvent = [this](std::string_view name) { events.emplace_back(name); };
  }
  bool Logged(std::string_view name) const {
    for (const std::string& e : events)
      if (e == name) return true;
    return false;
  }
};

// Every pop-up closes through its animation: still up right after the close, gone once it ran.
TEST_F(NoticesTest, PopUpsCloseThroughTheirAnimation) {
  Start();
  struct Case {
    const char* name;
    // Opens one pop-up and returns it, so the loop can treat them all alike.
    std::function<Component*(NoticesTest&)> open;
  };
  const Case cases[] = {
      {"message", [](NoticesTest& t) -> Component* {
         t.App().restoreSuccess->SetUp("Message", "hello");
         return t.App().restoreSuccess;
       }},
      {"rate", [](NoticesTest& t) -> Component* {
         t.App().ratePanel->resetState();
         t.App().ratePanel->Active();
         return t.App().ratePanel;
       }},
      {"exit", [](NoticesTest& t) -> Component* {
         t.App().quitPanel->SetUp();
         return t.App().quitPanel;
       }},
      {"coming soon", [](NoticesTest& t) -> Component* {
         t.App().notiComingSoon->SetUp(GameMode::Time);
         return t.App().notiComingSoon;
       }},
      {"chapter end", [](NoticesTest& t) -> Component* {
         // The support button test counts finished * 12 levels, so 12 here is one finished chapter
         // and chapter 2 comes next.
         WriteInt(KeyOf(PrefId::CurrentLevel, GameMode::Normal), 12);
         t.App().notiNextChapter->chap = 2;
         t.App().notiNextChapter->Object().SetActive(true);
         return t.App().notiNextChapter;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Component* popup = c.open(*this);
    Run(0.4);
    ASSERT_TRUE(Shown(popup));
    // The pop-ups come from two bases, each with its own Deactive. A new case must derive from one
    // of them, since the second cast is not checked.
    if (auto* p = dynamic_cast<PanelInterface*>(popup))
      p->Deactive();
    else
      dynamic_cast<Panel*>(popup)->Deactive();
    // Two frames are too few for the animation, so a close that hides the pop-up at once fails
    // here.
    Frames(2);
    EXPECT_TRUE(Shown(popup)) << "closing";
    Run(0.4);
    EXPECT_FALSE(Shown(popup));
    App().OnClickButtonHome();
    Run(0.3);
  }
}

// Five stars open the store page when an address is set; the thanks follow every rating.
TEST_F(NoticesTest, RatingShowsTheThanksAndFiveStarsOpenTheStorePage) {
  struct Case {
    int stars;
    const char* prefix;
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {5, "http://127.0.0.1:9/details?id=", {"http://127.0.0.1:9/details?id=com.tellomi.game"}},
      {4, "http://127.0.0.1:9/details?id=", {}},
      {5, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stars);
    // Each round is a new install: an empty store and no scene, so that Start builds another one.
    // HalloweenEvent has to be written again because the new store does not hold what the
    // fixture's setup wrote.
    SetActiveStore(MakeMemoryStore());
    WriteInt(KeyOf(PrefId::HalloweenEvent), 1);
    scene_.reset();
    std::vector<std::string> opened;
    SetUrlOpener([&opened](const std::string& url) {
      opened.push_back(url);
      return true;
    });
    ServiceConfig().Set("storePage.prefix", c.prefix);
    Start();
    RatePanel& rate = *App().ratePanel;
    rate.resetState();
    rate.Active();
    Run(0.3);
    rate.OnClickStar(c.stars);
    rate.OnClickRate();
    Frames(1);
    EXPECT_EQ(opened, c.opened);
    // The stars are stored whether or not a page opened.
    EXPECT_EQ(ReadInt(KeyOf(PrefId::Rate)), c.stars);
    ASSERT_NE(rate.thankPanel, nullptr);
    EXPECT_TRUE(Shown(rate.thankPanel));
    // The thanks take the place of the rating box while the panel itself stays up.
    EXPECT_FALSE(Shown(S().FindPath("/Canvas/RatePanel/Box")));
    rate.thankPanel->OnClickOkButton();
    Run(0.5);
    EXPECT_FALSE(Shown(&rate));
    EXPECT_EQ(App().current, screen::game) << "the thanks play on";
  }
}

// The support button stands between the first supporting chapter and the first premium one;
// a watched video thanks the player, and the notice goes on once the thanks are closed.
TEST_F(NoticesTest, TheSupportButtonOnlyBetweenItsChapters) {
  Start();
  NotiNextChapter& notice = *App().notiNextChapter;
  struct Case {
    int finished;
    int firstPremium;
    bool shown;
  };
  // With a premium start of 11, ten finished chapters still show the button; with 8, seven do and
  // eight do not. The upper end is therefore the last chapter before the premium ones, and the
  // lower end lies above 3 and at or below 5.
  for (const Case c : {Case{3, 11, false}, Case{5, 11, true}, Case{10, 11, true},
                       Case{8, 8, false}, Case{7, 8, true}}) {
    SCOPED_TRACE(c.finished);
    const int finished = c.finished;
    const bool shown = c.shown;
    WriteInt(KeyOf(PrefId::ChapterPremiumStart), c.firstPremium);
    WriteInt(KeyOf(PrefId::CurrentLevel, GameMode::Normal), finished * 12);
    notice.chap = finished + 1;
    notice.Object().SetActive(true);
    Frames(1);
    EXPECT_EQ(Shown(notice.donateBtn), shown);
    // Off again, so that the next SetActive(true) is a real change of state.
    notice.Object().SetActive(false);
  }
  // Five finished chapters, 5 * 12 = 60. The premium start is still 8 from the last case, so the
  // button is within its range.
  WriteInt(KeyOf(PrefId::CurrentLevel, GameMode::Normal), 60);
  notice.chap = 6;
  notice.Object().SetActive(true);
  Frames(1);
  Ads().rewardedAnswer = MasterControl::RewardedAnswer::Granted;
  notice.WatchAd();
  Run(0.3);
  EXPECT_TRUE(Logged("CLICK_DONATE_BUTTON"));
  ASSERT_TRUE(Shown(App().restoreSuccess));
  EXPECT_EQ(App().restoreSuccess->messageText->text, "Thank you for supporting us\n<3");
  Run(1.0);
  EXPECT_TRUE(Shown(&notice)) << "waits for the thanks";
  App().restoreSuccess->OnClickOkButton();
  Run(1.0);
  EXPECT_FALSE(Shown(&notice));
}

// The premium panel reports its showing and keeps the countdown keys as the store describes.
TEST_F(NoticesTest, ThePremiumPanelStoresItsCountdown) {
  WriteInt(KeyOf(PrefId::Chapter, 12), 2);
  Start();
  NotiBuyChapter& panel = *App().notiBuyChapter;
  panel.chap = 12;
  panel.DisplayOutGame();
  panel.Active();
  Frames(1);
  EXPECT_TRUE(Logged("premium_show"));
  // The fallback of -1 makes a missing key fail instead of passing for a time.
  EXPECT_FLOAT_EQ(ReadFloat(KeyOf(PrefId::PremiumCountdownLeft), -1), 120);
  EXPECT_EQ(panel.countDownText->text, "<color=#F05F0C>00:02:00</color>");
  // The 80 s pass on the wall clock, not in frames: 120 - 80 = 40 is what must be stored once the
  // panel has gone.
  WallClock::Set(WallClock::Now() + std::chrono::seconds(80));
  Frames(1);
  App().OnClickButtonHome();
  Run(0.5);
  EXPECT_FALSE(Shown(&panel));
  EXPECT_NEAR(ReadFloat(KeyOf(PrefId::PremiumCountdownLeft), -1), 40, 1);
  EXPECT_EQ(ReadMoment(KeyOf(PrefId::PremiumCountdownSavedAt)), WallClock::Now());
}

// The house reward panel must stand its time; closing it then opens the chapter.
TEST_F(NoticesTest, TheHouseRewardPanelGrantsTheChapterAfterItsTime) {
  // The state is 2 while the chapter is closed and becomes 0 when the panel grants it, as the
  // checks at the end show.
  WriteInt(KeyOf(PrefId::Chapter, 11), 2);
  Start();
  App().placePremium = "home";
  NotiBuyChapter& panel = *App().notiBuyChapter;
  panel.chap = 11;
  panel.DisplayOutGame();
  panel.Active();
  Frames(1);
  AdsOffLineController& house = *App().adsOffLineController;
  house.Active();
  Frames(1);
  EXPECT_EQ(App().current, screen::adsOffLine);
  EXPECT_FALSE(house.closeButton->interactable);
  EXPECT_FALSE(Shown(house.xImage));
  InputSystem::Of(S())->QueueKey(Key::Escape);
  Frames(1);
  EXPECT_TRUE(Shown(&house)) << "the back key waits for the countdown";
  // Waits by the panel's own time field plus a margin of 0.2 s, so no length is written down here
  // a second time.
  Run(house.time + 0.2);
  EXPECT_TRUE(house.closeButton->interactable);
  EXPECT_TRUE(Shown(house.xImage));
  EXPECT_EQ(house.countDownText->text, "");
  EXPECT_EQ(Prefs().GetChapterState(11), 2) << "nothing granted before it closes";
  house.Deactive();
  Run(0.6);
  EXPECT_FALSE(Shown(&house));
  EXPECT_EQ(Prefs().GetChapterState(11), 0);
  EXPECT_TRUE(Logged("premium_unlock_chapter_ads_home_011"));
  EXPECT_FALSE(Shown(&panel));
}

}  // namespace
}  // namespace tellomi
