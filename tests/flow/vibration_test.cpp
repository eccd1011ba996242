/*
 * Checks vibration on its way from the game's request to the device. The stored switch is looked
 * at first and decides the return value; a missing vibrator then only keeps the request from
 * showing on the device. A script can also take the vibrator away, by a step the driver applies
 * before a frame. The device's record outlives single cases, so it is reset before each count.
 */
#include <memory>
#include <sstream>
#include <vector>

#include "flow_fixture.h"
#include "platform/device/vibrator.h"
#include "platform/driver/script_driver.h"
#include "presentation/vibration.h"
#include "progress/pref_values.h"

namespace tellomi {
namespace {

// The player's switch decides whether the game asks; the device decides whether anything shakes.
TEST_F(FlowTest, VibrationsReachTheDeviceOnlyWithTheSwitchOnAndAVibrator) {
  struct Case {
    int vibrationSwitch;
    bool vibrator;
    bool asked;
    int onDevice;
  };
  // The third row separates the two decisions: with the switch on and no vibrator the call still
  // returns true, but the device records nothing.
  const Case cases[] = {{1, true, true, 1}, {0, true, false, 0}, {1, false, true, 0}};
  for (const Case& c : cases) {
    Vibrator().Reset();
    Vibrator().SetPresent(c.vibrator);
    WriteInt(KeyOf(PrefId::Vibration), c.vibrationSwitch);
    EXPECT_EQ(Vibration::Vibrate(70), c.asked) << c.vibrationSwitch << c.vibrator;
    ASSERT_EQ(Vibrator().Count(), c.onDevice);
    // The last record exists only when something reached the device, so the pattern is read only
    // then.
    if (c.onDevice) {
      EXPECT_EQ(Vibrator().Recent().back().pattern, std::vector<int>{70});
    }
  }
  Vibrator().Reset();
  WriteInt(KeyOf(PrefId::Vibration), 0);
  Vibration::Cancel();  // stops a running vibration whatever the switch says
  EXPECT_EQ(Vibrator().Cancels(), 1);
}

TEST_F(FlowTest, AScriptTakesTheVibratorAway) {
  scene_ = std::make_unique<Scene>();
  Vibrator().Reset();
  ScriptDriver driver;
  std::istringstream script(R"({"format": "tellomi-script", "version": 1, "steps": [
      {"vibrator": false}]})");
  driver.LoadFromStream(script, "vibrator.json");
  // Gives the script up to three frames, and stops early once the driver has nothing left to do.
  for (int i = 0; i < 3 && driver.BeforeFrame(S(), kFrame); ++i) Frames(1);
  ASSERT_FALSE(driver.Failed()) << driver.Failure();
  EXPECT_FALSE(Vibration::HasVibrator());
  Vibration::Vibrate(20);
  EXPECT_EQ(Vibrator().Count(), 0);
  Vibrator().Reset();
}

}  // namespace
}  // namespace tellomi
