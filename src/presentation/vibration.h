#pragma once

#include <vector>

namespace tellomi {

// The game's short vibrations, through the device's vibrator (platform/device/vibrator.h).
// Honours the player's "Vibration" switch; Cancel stops a running one whatever the switch says.
class Vibration {
 public:
  // True when the switch allowed it (a device without a vibrator then simply does nothing).
  static bool Vibrate(int ms);
  static bool Vibrate(const std::vector<int>& pattern, int repeat);
  static void Cancel();
  static bool HasVibrator();
  // Vibrations allowed so far; for tests.
  static int Count();
  static void ResetCount();
};

}  // namespace tellomi
