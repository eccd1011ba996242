#pragma once

namespace tellomi {

// The device's vibrator. Honours the player's "Vibration" switch; the device itself is not
// driven yet, so a vibration is only logged.
class Vibration {
 public:
  // True when the switch allowed it.
  static bool Vibrate(int ms);
  // Vibrations allowed so far; for tests.
  static int Count();
  static void ResetCount();
};

}  // namespace tellomi
