// The home screen's update notices, from the remote "version".
#include "flow/flow_fixture.h"
#include "platform/net/device_links.h"
#include "platform/net/event_sink.h"
#include "platform/net/service_settings.h"
#include "services/fire_base_manager.h"
#include "services/version_update.h"

namespace tellomi {
namespace {

// Steers the fetch instead of using a server, with the installed version fixed at 1.2.0 for every
// comparison.
class UpdateNoticeTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    ServiceConfig().Clear();
    EventLog().Clear();
    ResetDeviceLinks();
    VersionUpdate::SetInstalledVersion("1.2.0");
  }
  void TearDown() override {
    FlowTest::TearDown();
    VersionUpdate::SetInstalledVersion("");
    // Takes the steered answer away again, so it does not reach a later test's fetch.
    FireBaseManager::Unsteer();
    ServiceConfig().Clear();
    EventLog().Clear();
    ResetDeviceLinks();
  }
  // Looks at the whole parent chain, so a notice under a hidden parent counts as off. The path
  // must exist, as the result is used unchecked.
  bool On(const char* path) { return S().FindPath(path)->ActiveInHierarchy(); }
  void Fetch(const char* version, const char* everyWeek) {
    FireBaseManager::SteerFetch(RemoteParams{{"version", version}, {"update_everyweek", everyWeek}});
    FireBaseManager::Instance()->Fetch();
    // Gives the answer two frames to reach the notices before a test looks at them.
    Frames(2);
  }
};

TEST_F(UpdateNoticeTest, ANewerRemoteVersionShowsTheNoticeAndTheButtonOpensTheStorePage) {
  Load();
  EXPECT_FALSE(On("/Canvas/UpdateNotice/NewVersion"));
  Fetch("1.2", "0");  // older: "1.2" lacks the third number
  EXPECT_FALSE(On("/Canvas/UpdateNotice/NewVersion"));
  EXPECT_FALSE(On("/Canvas/UpdateNotice/Update"));
  Fetch("1.2.0", "1");  // the same, with the weekly reminder on
  EXPECT_FALSE(On("/Canvas/UpdateNotice/NewVersion"));
  EXPECT_TRUE(On("/Canvas/UpdateNotice/Update"));
  // Numbers are compared, not text: 10 is greater than 2, so 1.10 is newer. The new version notice
  // then replaces the weekly reminder, although that is still on.
  Fetch("1.10", "1");
  EXPECT_TRUE(On("/Canvas/UpdateNotice/NewVersion"));
  EXPECT_FALSE(On("/Canvas/UpdateNotice/Update"));

  ServiceConfig().Set("storePage.prefix", "market://details?id=");
  VersionUpdate::Instance()->OpenUpdate();
  // Compares the whole list, so a single tap must open exactly one address.
  EXPECT_EQ(OpenedAddresses(), std::vector<std::string>{"market://details?id=com.tellomi.game"});
  EXPECT_EQ(EventLog().Sent().back()["name"], "home_click_update_now");
  VersionUpdate::Instance()->Later();
  EXPECT_FALSE(On("/Canvas/UpdateNotice/NewVersion"));
}

}  // namespace
}  // namespace tellomi
