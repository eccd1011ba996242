// The house advertisements of the screens, the house banner and interstitial, native slots.
#include <string>
#include <vector>

#include "flow/flow_fixture.h"
#include "platform/net/device_links.h"
#include "platform/net/event_sink.h"
#include "platform/net/service_settings.h"
#include "platform/scene/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "services/house_ads.h"
#include "services/master_control.h"
#include "services/promote_ad_manager.h"
#include "services/promote_controller.h"

namespace tellomi {
namespace {

using Type = PromoteController::PromoteType;

// Works on the loaded scene with a device whose installed games and opened addresses the tests can
// set and read. These, the settings and the event log outlast a test, so they are reset before and
// after each one.
class HouseAdsTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    ResetDeviceLinks();
    ServiceConfig().Clear();
    EventLog().Clear();
  }
  void TearDown() override {
    FlowTest::TearDown();
    ResetDeviceLinks();
    ServiceConfig().Clear();
    EventLog().Clear();
  }
  PromoteController& Promo() { return *PromoteController::Instance(); }
  PromoteAdManager& House() {
    return *MasterControl::Instance()->Object().GetComponentInChildren<PromoteAdManager>();
  }
  // Looks at the object's own flag only. The cards can therefore be checked inside panels that are
  // not open, where asking for the whole hierarchy would give false.
  bool ShownPath(const std::string& path) {
    GameObject* o = S().FindPath(path);
    return o && o->ActiveSelf();
  }
  int Events(const std::string& name) {
    int n = 0;
    for (const auto& e : EventLog().Sent()) n += e["name"] == name;
    return n;
  }
  // Changing the list alone is not enough for cards already showing: regaining the focus is what
  // makes the controller look at the installed games again.
  void Install(std::vector<std::string> ids) {
    SetInstalledPackages(std::move(ids));
    Promo().OnApplicationFocus(true);
  }
};

struct Placement {
  Type type;
  const char* slot;  // the slot's path in the scene
  bool byLevel;      // shown from the threshold level only
  const char* art;   // the picture its layout is drawn for
};

TEST_F(HouseAdsTest, EachScreenShowsThePromotedGamesCardAndHidesItWhenThereIsNone) {
  Load();
  const Placement placements[] = {
      {Type::Home, "/Canvas/Home/HouseAd", true, "poster"},
      {Type::End, "/Canvas/GameOverPanel/HouseAd", true, "banner"},
      {Type::Pause, "/Canvas/PausePanel/HouseAd", true, "banner"},
      {Type::Win, "/Canvas/WinGamePanel/HouseAd", true, "banner"},
      {Type::Setting, "/Canvas/SettingPanel/Box/HouseAd", false, "banner"},
      {Type::Quit, "/Canvas/QuitPanel/HouseAd", false, "banner"},
  };
  // Screens without a threshold use the call that takes no level, so for them the number given is
  // ignored.
  auto show = [&](const Placement& p, int level) {
    return p.byLevel ? Promo().Show(p.type, level) : Promo().Show(p.type);
  };
  for (const Placement& p : placements) {
    SCOPED_TRACE(PromoteController::TypeName(p.type));
    const std::string slot = p.slot;
    ASSERT_NE(S().FindPath(slot), nullptr);
    EXPECT_EQ(Promo().Ads(p.type).size(), 3u) << "one card per game of the list";
    if (p.byLevel) {
      // The threshold is level 30: 29 must show nothing, 30 must show the card.
      EXPECT_FALSE(show(p, 29));
      EXPECT_FALSE(ShownPath(slot + "/Ad_quillo"));
    }
    ASSERT_TRUE(show(p, 30));
    EXPECT_TRUE(ShownPath(slot + "/Ad_quillo"));
    EXPECT_EQ(EventLog().Sent().back()["name"],
              std::string("ad_pv_") + PromoteController::TypeName(p.type) + "_quillo_show");
    auto* card = S().FindPath(slot + "/Ad_quillo")->GetComponent<HouseAdCard>();
    EXPECT_EQ(card->nameText->text, "QUILLO");
    EXPECT_EQ(card->picture->sprite, std::string("art/promotion/quillo_") + p.art + ".svg");
    if (p.byLevel) {
      // Back under the threshold (a fresh store, a restored one): the card goes.
      show(p, 1);
      EXPECT_FALSE(ShownPath(slot + "/Ad_quillo"));
      // Shown again so that quillo's card is up on all six screens. Otherwise its absence after
      // the installation below would prove nothing.
      show(p, 30);
    }
  }

  // Quillo installed meanwhile: every card of it goes at once, and the next shows fennick's.
  Install({"com.tellomi.quillo"});
  for (const Placement& p : placements) {
    EXPECT_FALSE(ShownPath(std::string(p.slot) + "/Ad_quillo")) << p.slot;
    // Installing a game only hides its cards. The next game's card appears when the screen asks
    // again.
    show(p, 30);
    EXPECT_TRUE(ShownPath(std::string(p.slot) + "/Ad_fennick")) << p.slot;
  }

  // Nothing left to promote: nothing shows anywhere.
  Install({"com.tellomi.quillo", "com.tellomi.fennick"});
  for (const Placement& p : placements) {
    EXPECT_FALSE(show(p, 100));
    // Goes through the cards of all three games, not just the two named above.
    for (GameObject* ad : Promo().Ads(p.type)) EXPECT_FALSE(ad->ActiveSelf()) << ad->Name();
  }
}

TEST_F(HouseAdsTest, TheScreensAskForTheirCardsAsTheyOpen) {
  // Level 40 is above the home screen's threshold of 30, and is stored before loading because the
  // home screen asks for its card as it opens.
  WriteInt(KeyOf(PrefId::CurrentLevel, GameMode::Normal), 40);
  Load();
  Frames(2);
  EXPECT_TRUE(ShownPath("/Canvas/Home/HouseAd/Ad_quillo"));
  // Exactly one after two frames: the card is reported when it is shown, not on each frame.
  EXPECT_EQ(Events("ad_pv_Home_quillo_show"), 1);
  App().settingPanel->Active();
  EXPECT_TRUE(ShownPath("/Canvas/SettingPanel/Box/HouseAd/Ad_quillo"));
  EXPECT_EQ(Events("ad_pv_Setting_quillo_show"), 1);
}

TEST_F(HouseAdsTest, CardTapsLogTheirPositionAndOpenTheStorePage) {
  ServiceConfig().Set("storePage.prefix", "market://details?id=");
  Load();
  Promo().Show(Type::Pause, 30);
  struct Tap {
    const char* card;
    const char* event;
  };
  // The taps call the card directly, so the banner and the interstitial need not be open. The
  // address is the configured prefix followed by the game's package name.
  for (const Tap& t : {Tap{"/Canvas/PausePanel/HouseAd/Ad_quillo", "ad_pv_pause_quillo_click"},
                       Tap{"/Canvas/HouseBanner/HouseAd/Ad_quillo", "ad_pv_banner_quillo_click"},
                       Tap{"/Canvas/HouseInterGames/HouseAd/Ad_quillo", "ad_pv_inter_quillo_click"}}) {
    S().FindPath(t.card)->GetComponent<HouseAdCard>()->OnClick();
    EXPECT_EQ(EventLog().Sent().back()["name"], t.event);
    EXPECT_EQ(OpenedAddresses().back(), "market://details?id=com.tellomi.quillo");
  }
}

TEST_F(HouseAdsTest, TheHouseInterstitialMixesThePromotedGameWithThisGamesOwn) {
  Load();
  int ofGame = 0, own = 0;
  // The choice is random, so only its spread is checked. Both kinds must come up more than 50
  // times in 200, which an even draw, near 100 each, practically cannot miss.
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(House().ShowInterstitial());
    const bool game = ShownPath("/Canvas/HouseInterGames/HouseAd/Ad_quillo");
    const bool offline = ShownPath("/Canvas/HouseInter");
    // The two flags must differ, so this fails when both show as well as when neither does.
    ASSERT_NE(game, offline) << "exactly one shows";
    ofGame += game;
    own += offline;
    // Closed in each round, so that the next one starts with nothing showing.
    House().CloseInterAds();
    EXPECT_FALSE(House().IsCrossPromoShowing());
  }
  EXPECT_GT(ofGame, 50);
  EXPECT_GT(own, 50);
  EXPECT_EQ(Events("ad_pv_inter_quillo_show"), ofGame) << "only the game's own card is reported";

  // Nothing promoted: this game's own, always; and with none of those either, nothing.
  Install({"com.tellomi.quillo", "com.tellomi.fennick"});
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(House().ShowInterstitial());
    EXPECT_TRUE(ShownPath("/Canvas/HouseInter"));
    House().CloseInterAds();
  }
  // The last source is emptied by hand. With no promoted game either, the call has to answer false
  // and leave nothing open.
  Promo().adsOfflineInter.clear();
  EXPECT_FALSE(House().ShowInterstitial());
  EXPECT_FALSE(House().IsCrossPromoShowing());
}

TEST_F(HouseAdsTest, TheHouseBannerShowsOneAtATime) {
  Load();
  int ofGame = 0;
  for (int i = 0; i < 100; ++i) {
    // Nothing is hidden between rounds, so each call has to take down the other kind itself when
    // the choice changes.
    ASSERT_TRUE(House().ShowBanner());
    const bool game = ShownPath("/Canvas/HouseBanner/HouseAd/Ad_quillo");
    ASSERT_NE(game, ShownPath("/Canvas/HouseBanner/Offline"));
    ofGame += game;
  }
  EXPECT_GT(ofGame, 20);
  EXPECT_LT(ofGame, 80);
  House().HideBanner();
  EXPECT_FALSE(ShownPath("/Canvas/HouseBanner/HouseAd/Ad_quillo"));
  EXPECT_FALSE(ShownPath("/Canvas/HouseBanner/Offline"));
}

struct NativeCase {
  const char* name;
  std::vector<int> ids;
  std::vector<std::string> installed;
  // Has one entry for each slot in the scene, even where the list of ids is shorter.
  std::vector<int> shown;  // per slot: the app shown, -1 hidden
};

class NativeAdsTest : public HouseAdsTest, public ::testing::WithParamInterface<NativeCase> {};

TEST_P(NativeAdsTest, SlotsShowTheirAppUnlessItIsThereAlready) {
  const NativeCase& c = GetParam();
  ServiceConfig().Set("storePage.prefix", "market://details?id=");
  Load();
  // Has to come before SetUp, which decides from the installed games which slots to hide.
  SetInstalledPackages(c.installed);
  NativeAdsManager& native = *NativeAdsManager::Instance();
  native.SetUp(c.ids);
  ASSERT_EQ(native.banners.size(), c.shown.size());
  for (size_t i = 0; i < c.shown.size(); ++i) {
    NativeAdBanner& slot = *native.banners[i];
    EXPECT_EQ(slot.Object().ActiveSelf(), c.shown[i] >= 0) << "slot " << i;
    if (c.shown[i] < 0) continue;
    EXPECT_EQ(slot.id, c.shown[i]);
    slot.Select();
    // The app's number is also its index in the list of links, so the address shows that the slot
    // leads to its own app and not to its position: with the ids swapped, slot 0 opens app 1.
    EXPECT_EQ(OpenedAddresses().back(), "market://details?id=" + native.adLinks_Android[c.shown[i]]);
  }
  // Set up once: a second plan changes nothing.
  native.SetUp({-1, -1});
  // Two empty slots would hide everything if the second plan were taken, so the unchanged slots
  // show that it was ignored.
  for (size_t i = 0; i < c.shown.size(); ++i)
    EXPECT_EQ(native.banners[i]->Object().ActiveSelf(), c.shown[i] >= 0);
  native.HideAll();
  for (NativeAdBanner* slot : native.banners) EXPECT_FALSE(slot->Object().ActiveSelf());
}

// A slot is hidden for an id of -1, for an app already installed (quillo is app 0), for a number
// the scene does not know such as 7, and when the list ends before it: {1} fills the first slot
// and hides the second.
INSTANTIATE_TEST_SUITE_P(
    Slots, NativeAdsTest,
    ::testing::Values(NativeCase{"Both", {0, 1}, {}, {0, 1}},
                      NativeCase{"Swapped", {1, 0}, {}, {1, 0}},
                      NativeCase{"EmptySlot", {-1, 1}, {}, {-1, 1}},
                      NativeCase{"Installed", {0, 1}, {"com.tellomi.quillo"}, {-1, 1}},
                      // An app the scene does not have hides its slot, the others stay.
                      NativeCase{"UnknownApp", {7, 0}, {}, {-1, 0}},
                      NativeCase{"ShortList", {1}, {}, {1, -1}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tellomi
