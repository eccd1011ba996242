/*
 * Each vibration request reads the stored switch afresh, and only a value of 1 lets it reach the
 * device; cancelling and asking about the vibrator bypass the switch.
 */
#include "presentation/vibration.h"

#include "platform/core/log.h"
#include "platform/device/vibrator.h"
#include "progress/pref_values.h"

namespace tellomi {

namespace {
// Counts allowed requests: a whole pattern adds one, however often it repeats.
int g_count = 0;

bool Allowed() { return ReadInt(KeyOf(PrefId::Vibration)) == 1; }
}  // namespace

bool Vibration::Vibrate(int ms) {
  if (!Allowed()) return false;
  ++g_count;
  LogInfo("vibrate {} ms", ms);
  Vibrator().Vibrate(ms);
  return true;
}

bool Vibration::Vibrate(const std::vector<int>& pattern, int repeat) {
  if (!Allowed()) return false;
  ++g_count;
  Vibrator().Vibrate(pattern, repeat);
  return true;
}

void Vibration::Cancel() { Vibrator().Cancel(); }

bool Vibration::HasVibrator() { return Vibrator().HasVibrator(); }

int Vibration::Count() {
  return g_count;
}

void Vibration::ResetCount() {
  g_count = 0;
}

}  // namespace tellomi
