// The more-games screen: the maker's other games with open or download buttons.
#include <string>
#include <vector>

#include "flow/flow_fixture.h"
#include "platform/core/screen.h"
#include "platform/net/device_links.h"
#include "platform/net/event_sink.h"
#include "platform/net/service_settings.h"
#include "platform/scene/game_object.h"
#include "platform/ui/grid_layout.h"
#include "platform/ui/text.h"
#include "services/more_games.h"

namespace tellomi {
namespace {

// Device links and the event log outlive a single test, so both are reset before and after each
// one.
class MoreGamesTest : public FlowTest {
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
  // The list is built when the object becomes active. To build it again, a test must deactivate
  // the object before calling this.
  MoreGameController& Open() {
    auto* more = S().FindObjectOfType<MoreGameController>(true);
    more->Object().SetActive(true);
    return *more;
  }
};

TEST_F(MoreGamesTest, ListsTheOtherGamesWithOpenOrDownloadAndTheirTapsGoWhereTheySay) {
  Load();
  // One of the two listed games is installed, so a single list shows both button states.
  SetInstalledPackages(std::vector<std::string>{"com.tellomi.quillo"});
  ServiceConfig().Set("storePage.prefix", "market://details?id=");
  ServiceConfig().Set("app.packageName", "com.tellomi.game");
  MoreGameController& more = Open();
  // Stops the test on a wrong count, since Items()[0] and Items()[1] are read next.
  ASSERT_EQ(more.Items().size(), 2u) << "never this app itself";
  GameItem& quillo = *more.Items()[0];
  GameItem& fennick = *more.Items()[1];
  EXPECT_EQ(quillo.nameGame->text, "QUILLO");
  EXPECT_TRUE(quillo.openBtn->ActiveSelf());
  EXPECT_FALSE(quillo.downloadBtn->ActiveSelf());
  EXPECT_FALSE(fennick.openBtn->ActiveSelf());
  EXPECT_TRUE(fennick.downloadBtn->ActiveSelf());

  fennick.OnClick();
  EXPECT_EQ(EventLog().Sent().back()["name"], "ad_pv_moregame_fennick_click");
  // The address is the store prefix followed by the package name of the tapped game, not of this
  // app.
  EXPECT_EQ(OpenedAddresses().back(), "market://details?id=com.tellomi.fennick");
  quillo.OnClick();
  EXPECT_EQ(EventLog().Sent().back()["name"], "ad_pv_moregame_quillo_open");

  // Opening again rebuilds the list rather than adding to it.
  more.Object().SetActive(false);
  Open();
  EXPECT_EQ(more.Items().size(), 2u);
  ServiceConfig().Set("storePage.prefix", "");
}

TEST_F(MoreGamesTest, TallScreensGetThreeColumns) {
  Load();
  // A copy of the shared screen data, put back at the end so the sizes below do not leak into
  // other tests.
  const ScreenInfo saved = Screen();
  struct Case {
    int width, height;
    bool fixedColumns;
  };
  // Width over height is 0.5, 0.6 and 0.8, so the change to fixed columns lies between the first
  // two.
  for (const Case& c : {Case{500, 1000, true}, Case{600, 1000, false}, Case{800, 1000, false}}) {
    Screen().width = c.width;
    Screen().height = c.height;
    MoreGameController& more = Open();
    auto* grid = more.parent->GetComponent<ui::GridLayout>();
    EXPECT_EQ(grid->constraint == ui::GridConstraint::FixedColumnCount, c.fixedColumns) << c.width;
    if (c.fixedColumns) {
      EXPECT_EQ(grid->constraintCount, 3);
    }
    // Makes the next Open() a real activation, which lays the grid out for the new size.
    more.Object().SetActive(false);
  }
  Screen() = saved;
}

}  // namespace
}  // namespace tellomi
