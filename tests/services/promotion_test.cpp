// Which of the maker's games is advertised, and from when.
#include "flow/flow_fixture.h"
#include "platform/net/device_links.h"
#include "platform/net/event_sink.h"
#include "platform/scene/game_object.h"
#include "services/master_control.h"
#include "services/promote_ad_manager.h"
#include "services/promote_controller.h"

namespace tellomi {
namespace {

class PromotionTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    ResetDeviceLinks();
    EventLog().Clear();
  }
  void TearDown() override {
    FlowTest::TearDown();
    ResetDeviceLinks();
    EventLog().Clear();
  }
  PromoteController& Promo() { return *PromoteController::Instance(); }
  // Reads the flag from the ad manager below MasterControl, a different object from the
  // controller, so it shows that the choice was passed on.
  bool HouseBannerAllowed() {
    return MasterControl::Instance()->Object().GetComponentInChildren<PromoteAdManager>()->hasPromotedGame;
  }
};

TEST_F(PromotionTest, TheFirstGameNotInstalledIsPromotedAndThisAppNever) {
  Load();
  EXPECT_EQ(Promo().currentName, "quillo");
  EXPECT_EQ(Promo().index, 0);

  SetInstalledPackages(std::vector<std::string>{"com.tellomi.quillo"});
  // Regaining focus makes the controller choose again, so a game installed while the app was away
  // is skipped.
  Promo().OnApplicationFocus(true);
  EXPECT_EQ(Promo().currentName, "fennick");
  EXPECT_EQ(Promo().index, 1);
  EXPECT_TRUE(HouseBannerAllowed());

  // Everything else installed: this app itself is never promoted.
  SetInstalledPackages(std::vector<std::string>{"com.tellomi.quillo", "com.tellomi.fennick"});
  Promo().OnApplicationFocus(true);
  EXPECT_TRUE(Promo().currentPackage.empty());
  EXPECT_FALSE(HouseBannerAllowed());
  // Level 100 is far above the starting level of 30, so only the lack of a game to promote can
  // refuse this.
  EXPECT_FALSE(Promo().Show(PromoteController::PromoteType::Home, 100));
}

TEST_F(PromotionTest, ScreenHouseAdsStartAtTheThresholdLevel) {
  Load();
  // Level 29 is refused and 30 accepted, so the threshold itself counts as reached.
  EXPECT_FALSE(Promo().Show(PromoteController::PromoteType::Home, 29));
  EXPECT_TRUE(Promo().Show(PromoteController::PromoteType::Home, 30));
  EXPECT_EQ(Promo().currentPos, "home");
  // The event name is built from the promotion type and the game's name.
  EXPECT_EQ(EventLog().Sent().back()["name"], "ad_pv_Home_quillo_show");
  // The same level is enough for Home, so here it is the Banner type that is refused.
  EXPECT_FALSE(Promo().Show(PromoteController::PromoteType::Banner, 30));
}

}  // namespace
}  // namespace tellomi
