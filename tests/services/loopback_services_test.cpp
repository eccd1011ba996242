// The remote configuration and the analytics collector against servers on this machine.
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "flow/flow_fixture.h"
#include "platform/net/event_sink.h"
#include "platform/net/service_settings.h"
#include "platform/net/web_client.h"
#include "services/fire_base_manager.h"

namespace tellomi {
namespace {

using namespace std::chrono_literals;

// Runs one HTTP server on its own thread from construction to destruction. The GET routes each
// give the remote configuration a different answer, and /collect keeps the names of the events
// posted to it. Handlers run outside the test's thread, so collected_ and refuse_ are touched only
// under mutex_.
class LoopbackServices {
 public:
  LoopbackServices() {
    server_.Get("/config", [](const httplib::Request&, httplib::Response& res) {
      // Holds ads_inter_allow_home but not ads_inter_allow_setting. The copy therefore takes the
      // pacing values, stops at the switches and leaves the last two parameters unstored.
      res.set_content(R"({"AdSetting_level":"2,4,6,8","AdSetting_play":"1,1,1,1",)"
                      R"("AdSetting_time_normal":"5,5,5,5","AdSetting_time_reward":"7",)"
                      R"("ads_inter_allow_home":"0","hardestchallenge_level_unlock":"3"})",
                      "application/json");
    });
    server_.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
      // The first pair is good, but the object never closes, so the whole body fails to parse and
      // even that pair must not be stored.
      res.set_content(R"({"AdSetting_level": "2,4,6,8", )", "application/json");
    });
    server_.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
      // Well-formed JSON whose value alone is 204800 bytes, so only the size limit can turn it
      // down.
      res.set_content("{\"AdSetting_level\":\"" + std::string(200 * 1024, '1') + "\"}",
                      "application/json");
    });
    server_.Get("/error", [](const httplib::Request&, httplib::Response& res) {
      res.status = 503;
      // The body would be a valid document; the 503 status is the one reason to refuse it.
      res.set_content(R"({"AdSetting_level":"2,4,6,8"})", "application/json");
    });
    server_.Get("/stall", [](const httplib::Request&, httplib::Response& res) {
      // Sleeps longer than the 1.5 s timeout of the TooSlow case, so the client gives up before an
      // answer comes.
      std::this_thread::sleep_for(3000ms);
      res.set_content("{}", "application/json");
    });
    server_.Post("/collect", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      // The refusal comes before parsing, so a refused batch leaves no names behind and a later
      // resend is not counted twice.
      if (refuse_) {
        res.status = 500;
        return;
      }
      const nlohmann::json doc = nlohmann::json::parse(req.body);
      for (const auto& e : doc["events"])
        collected_.push_back(e["name"].get<std::string>());
      res.status = 204;
    });
    server_.set_keep_alive_max_count(1);  // no idle connection holds up stop()
    // Binding happens before the thread starts, so port_ is already set when the server runs and
    // when Url() is first called.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The constructor then waits until the server reports that it is running, so neither a request
    // nor stop() can come too early.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  // stop() makes listen_after_bind() return, which lets join() finish. Destroying a thread that is
  // still joinable would end the process.
  ~LoopbackServices() {
    server_.stop();
    thread_.join();
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Returns a copy made under the lock, so the caller can compare it while the server goes on
  // collecting.
  std::vector<std::string> Collected() {
    std::lock_guard lock(mutex_);
    return collected_;
  }
  void Refuse(bool on) {
    std::lock_guard lock(mutex_);
    refuse_ = on;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::vector<std::string> collected_;
  bool refuse_ = false;
};

// The server is a member, so it is up before SetUp() and goes down after TearDown(). Each test
// sets its service settings between SetUp() and Load().
class LoopbackServicesTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    ServiceConfig().Clear();
    EventLog().Clear();
    FireBaseManager::Unsteer();
  }
  void TearDown() override {
    FlowTest::TearDown();
    // Cleared after the flow has come down, so anything logged on the way down does not reach the
    // next test.
    ServiceConfig().Clear();
    EventLog().Clear();
  }
  // Frames with the network's answers handed over between them, until `done` or 5 s.
  template <typename F>
  int PumpUntil(F done, std::chrono::milliseconds limit = 5s) {
    // Counts the frames that ran. The condition is checked before each frame, so one that already
    // holds gives 0. Running out of time also just returns the count, so callers check the outcome
    // themselves.
    int frames = 0;
    for (auto until = std::chrono::steady_clock::now() + limit;
         !done() && std::chrono::steady_clock::now() < until; ++frames) {
      Frames(1);
      // Hands finished answers to their callers on this thread, between frames.
      Web().Poll();
      std::this_thread::sleep_for(2ms);
    }
    return frames;
  }
  FireBaseManager& Fb() { return *FireBaseManager::Instance(); }
  // True once the fetch has ended either way; the tests then tell Success from Failure.
  bool Fetched() { return Fb().result != FireBaseManager::FetchStatus::Pending; }

  LoopbackServices server_;
};

TEST_F(LoopbackServicesTest, AServedDocumentRetunesThePacing) {
  ServiceConfig().Set("remoteConfig.url", server_.Url("/config"));
  Load();
  PumpUntil([&] { return Fetched(); });
  // Success speaks for the fetched document, not for the copy: the copy of this one stops partway.
  ASSERT_EQ(Fb().result, FireBaseManager::FetchStatus::Success);
  EXPECT_EQ(App().adSetting_level, "2,4,6,8");
  EXPECT_EQ(App().adSetting_time_reward, 7);
  EXPECT_EQ(ReadInt(KeyOf(PrefId::AdsInterAllowHome)), 1);  // the switches stop at "setting"
  EXPECT_FALSE(HasPref(KeyOf(PrefId::HardestLevelUnlock)));
  EXPECT_EQ(Fb().LastResult()["stoppedAt"], "ads_inter_allow_setting");

  // The inputs are put right at the served numbers: level 2 from "2,4,6,8", 5 s since the last ad
  // from "5,5,5,5", and one counted game from "1,1,1,1".
  WriteInt(KeyOf(PrefId::CurrentLevel, GameMode::Normal), 2);
  WriteMoment(KeyOf(PrefId::TimeToShowAds), WallClock::Now() - 5s);
  App().countGame = 1;
  EXPECT_TRUE(App().isAllowShowInter());
}

struct FailCase {
  const char* name;
  const char* path;
  int minFrames;  // frames that ran while the fetch was out
  double timeoutSeconds = 0.5;
};

class RemoteFailureTest : public LoopbackServicesTest,
                          public ::testing::WithParamInterface<FailCase> {};

TEST_P(RemoteFailureTest, KeepsEveryDefaultAndFramesGoOn) {
  ServiceConfig().Set("remoteConfig.url", server_.Url(GetParam().path));
  ServiceConfig().Set("remoteConfig.timeoutSeconds", GetParam().timeoutSeconds);
  // 65536 bytes, which the short bodies stay under and /huge exceeds.
  ServiceConfig().Set("remoteConfig.maxBytes", 64 * 1024);
  Load();
  const int frames = PumpUntil([&] { return Fetched(); });
  EXPECT_EQ(Fb().result, FireBaseManager::FetchStatus::Failure);
  EXPECT_GE(frames, GetParam().minFrames);
  // Walks the whole table rather than a few keys, so a failed fetch that stored even one parameter
  // is caught.
  for (const PrefKeyDef& def : PrefTable())
    if (!def.remoteParam.empty()) {
      EXPECT_FALSE(HasPref(KeyOf(def.id))) << def.base;
    }
  EXPECT_TRUE(App().adSetting_level_list.empty());  // LoadRule never ran
}

INSTANTIATE_TEST_SUITE_P(Failures, RemoteFailureTest,
                         ::testing::Values(FailCase{"Malformed", "/broken", 0},
                                           FailCase{"Oversized", "/huge", 0},
                                           FailCase{"ServerError", "/error", 0},
                                           // a blocking fetch allows one frame; the longer wait leaves room for a slow frame under load
                                           FailCase{"TooSlow", "/stall", 2, 1.5},
                                           FailCase{"NothingThere", "/missing", 0}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(LoopbackServicesTest, EventsReachTheCollectorInOrderAndSurviveARefusal) {
  ServiceConfig().Set("analytics.collectorUrl", server_.Url("/collect"));
  ServiceConfig().Set("analytics.batchSize", 2);
  ServiceConfig().Set("analytics.intervalSeconds", 0.1);
  // Refusing starts before Load(), so events logged while loading are held back as well.
  server_.Refuse(true);
  Load();
  game_services::LogLevel(7, GameMode::Normal);
  // The condition is never true, so this runs for the full second, about ten send intervals of 0.1
  // s.
  PumpUntil([&] { return false; }, 1s);  // a few refused batches
  EXPECT_EQ(EventLog().Delivered(), 0u);
  EXPECT_GT(EventLog().Queued(), 0u);
  server_.Refuse(false);
  // Logged only after the collector accepts again, yet it must arrive behind the events that were
  // refused earlier.
  game_services::LogEvent("premium_show");
  PumpUntil([&] { return EventLog().Queued() == 0; });
  // The collector got exactly what the sink kept, in order.
  std::vector<std::string> kept;
  for (const auto& e : EventLog().Sent()) kept.push_back(e["name"].get<std::string>());
  EXPECT_EQ(server_.Collected(), kept);
  // LogLevel(7) gives the first three names, with the level padded to three digits. Loading may
  // log events of its own, so only the end of the list is fixed.
  const std::vector<std::string> tail = {"level_007", "LEVEL_ACHIEVED", "LEVEL_Normal_007",
                                         "premium_show"};
  // Must stop the test when it fails, because kept.end() - 4 needs at least four elements.
  ASSERT_GE(kept.size(), tail.size());
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), kept.end() - 4));
}

}  // namespace
}  // namespace tellomi
