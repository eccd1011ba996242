/*
 * Plays small JSON scripts against a scene with one tappable component, then checks the failure
 * text, the frame count and the state left behind. The fixture wraps a steps array in a full
 * script, loads it, applies its set-up, and alternates the driver's per-frame call with one scene
 * frame until the driver stops. Tests without the fixture cover malformed scripts, exit codes and
 * command line flags. The active store and the wall clock outlive a test, so the fixture resets
 * the store before each one and the clock after it.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "platform/app/options.h"
#include "platform/content/content_error.h"
#include "platform/core/wall_clock.h"
#include "platform/driver/script_driver.h"
#include "platform/driver/state_dump.h"
#include "platform/input/input.h"
#include "platform/scene/registry.h"
#include "platform/store/active_store.h"

namespace tellomi {
namespace {

// `ups` and `focused` are not visited in Fields, so the test reads those two straight from the
// object.
class Pad : public Component {
 public:
  int downs = 0, ups = 0;
  bool focused = true;
  std::string text = "idle";
  void OnPointerDown(const PointerEvent&) override { ++downs; }
  void OnPointerUp(const PointerEvent&) override {
    ++ups;
    text = "pressed " + std::to_string(ups);
  }
  void OnApplicationFocus(bool f) override { focused = f; }
  void Fields(FieldVisitor& v) override {
    v("downs", downs);
    v("text", text);
  }
};
TELLOMI_REGISTER_COMPONENT(Pad);

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetActiveStore(nullptr);
    scene.AddSystem(std::make_unique<InputSystem>());
    pad = scene.CreateObject("Pad")->AddComponent<Pad>();
  }
  // A script's set-up can move the clock, and without this the next test would start with the
  // moved time.
  void TearDown() override { WallClock::Reset(); }
  // Runs the script to its end; returns the failure text (empty on success).
  std::string Play(const std::string& steps, const std::string& extra = "") {
    ScriptDriver driver;
    // `extra` lands between the version and the steps, so a non-empty one must end with its own
    // comma.
    std::istringstream in(R"({"format": "tellomi-script", "version": 1, )" + extra +
                          R"("steps": )" + steps + "}");
    driver.LoadFromStream(in, "s.json");
    driver.ApplySetup();
    // Grows only when the driver asks for another frame, so it equals the frames run unless the
    // limit of 10000 stops a script that never ends.
    int guard = 0;
    while (driver.BeforeFrame(scene, 1.0 / 60) && ++guard < 10000) scene.RunFrame(1.0 / 60);
    frames = guard;
    return driver.Failure();
  }
  Scene scene;
  Pad* pad = nullptr;
  int frames = 0;
};

TEST_F(DriverTest, TapsHoldsAndExpectations) {
  // The tap and the hold each give one press and one release, hence two `downs` and "pressed 2".
  EXPECT_EQ(Play(R"([
    {"tap": {"object": "/Pad"}},
    {"hold": {"object": "/Pad", "seconds": 0.5}},
    {"expect": {"object": "/Pad", "field": "downs", "equals": 2}},
    {"expect": {"text": "/Pad", "equals": "pressed 2"}},
    {"store": {"Coins": 5, "Name": "x", "Vol": 0.5}},
    {"expect": {"store": "Coins", "atLeast": 5}},
    {"expect": {"dump": "/store/Name", "equals": "x"}},
    {"focus": false}
  ])"),
            "");
  EXPECT_EQ(pad->ups, 2);
  EXPECT_FALSE(pad->focused);
  EXPECT_FLOAT_EQ(ActiveStore().GetFloat("Vol", 0), 0.5f);
}

TEST_F(DriverTest, FailedExpectationNamesTheStep) {
  // Steps are counted from 1 in the message: the failing expectation is the second entry.
  std::string failure = Play(R"([{"wait": 0.1}, {"expect": {"object": "/Pad", "active": false}}])");
  EXPECT_EQ(failure, "s.json: step 2: object /Pad: expected active false, got true");
}

TEST_F(DriverTest, WaitsCountFrameTime) {
  // One second of 1/60 s frames is 60 frames. Each Play makes a new driver, so the second count
  // starts from zero although the scene goes on.
  Play(R"([{"wait": 1.0}])");
  EXPECT_EQ(frames, 60);
  Play(R"([{"waitFrames": 7}])");
  EXPECT_EQ(frames, 7);
}

TEST_F(DriverTest, SetupAppliesStoreAndClockBeforeTheStart) {
  // With no steps to run, whatever the test sees must come from ApplySetup. The clock text is read
  // as local time, so it is checked through localtime_r.
  Play("[]", R"("clock": "2026-12-24 08:30:00", "store": {"CurrentLevel": 4}, )");
  EXPECT_EQ(ActiveStore().GetInt("CurrentLevel", 0), 4);
  std::time_t t = std::chrono::system_clock::to_time_t(WallClock::Now());
  std::tm tm{};
  localtime_r(&t, &tm);
  EXPECT_EQ(tm.tm_hour, 8);
  EXPECT_EQ(tm.tm_min, 30);
}

TEST_F(DriverTest, WaitUntilTimesOut) {
  std::string f = Play(R"([{"waitUntil": {"store": "Never", "equals": 1, "timeout": 0.5}}])");
  EXPECT_NE(f.find("still waiting after 0.5 s"), std::string::npos) << f;
}

TEST(DriverScript, RejectsMalformedScripts) {
  // In order: wrong format, no steps, unknown step, two actions in one step, and text that is cut
  // off. The last must also surface as ContentError, not as the JSON library's own exception.
  const char* scripts[] = {
      R"({"format": "x", "version": 1, "steps": []})",
      R"({"format": "tellomi-script", "version": 1})",
      R"({"format": "tellomi-script", "version": 1, "steps": [{"jump": 1}]})",
      R"({"format": "tellomi-script", "version": 1, "steps": [{"wait": 1, "tap": {}}]})",
      R"({"format": "tellomi-script", "version": 1, "steps": [)",
  };
  for (const char* s : scripts) {
    ScriptDriver d;
    std::istringstream in(s);
    EXPECT_THROW(d.LoadFromStream(in, "bad.json"), ContentError) << s;
  }
}

class Thrower : public Component {
 public:
  // Not a ContentError, so it takes the other error route through RunApp: code 70 instead of 2.
  void Update() override { throw std::logic_error("broken in a frame"); }
};
TELLOMI_REGISTER_COMPONENT(Thrower);

TEST(RunApp, AnErrorAnywhereEndsTheRunWithACode) {
  AppOptions options;
  options.headless = true;
  options.seconds = 0.5;
  struct Case {
    const char* what;
    GameSetup setup;
    int code;
  };
  const Case cases[] = {
      {"broken content at start", [](Scene&, const AppOptions&) { throw ContentError("x.json: y"); },
       2},
      {"an exception in a frame",
       [](Scene& scene, const AppOptions&) { scene.CreateObject("T")->AddComponent<Thrower>(); },
       70},
      {"nothing wrong", [](Scene&, const AppOptions&) {}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RunApp(options, c.setup), c.code) << c.what;
}

TEST(CommandLine, ParsesFlagsAndRejectsBadOnes) {
  ParsedOptions p = ParseCommandLine({"--script", "a.json", "--seed", "42", "--dump", "d.json"});
  EXPECT_TRUE(p.error.empty());
  EXPECT_TRUE(p.options.headless) << "a script runs headless by default";
  EXPECT_EQ(p.options.seed, 42u);
  EXPECT_FALSE(ParseCommandLine({"--script", "a.json", "--window"}).options.headless);
  ParsedOptions size = ParseCommandLine({"--size", "1080x1920"});
  EXPECT_EQ(size.options.width, 1080);
  EXPECT_EQ(size.options.height, 1920);
  // In order: a value that is no number, a missing value, a size without a height, a zero frame
  // time and an unknown flag.
  for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
           {"--seed", "x"}, {"--seed"}, {"--size", "10"}, {"--frame-time", "0"}, {"--bogus"}})
    EXPECT_FALSE(ParseCommandLine(bad).error.empty()) << bad[0];
  EXPECT_NE(HelpText().find("--screenshot"), std::string::npos);
}

}  // namespace
}  // namespace tellomi
