#include "presentation/vibration.h"

#include "platform/core/log.h"
#include "progress/pref_values.h"

namespace tellomi {

namespace {
int g_count = 0;
}  // namespace

bool Vibration::Vibrate(int ms) {
  if (ReadInt(KeyOf(PrefId::Vibration)) != 1) return false;
  ++g_count;
  LogInfo("vibrate {} ms", ms);
  return true;
}

int Vibration::Count() {
  return g_count;
}

void Vibration::ResetCount() {
  g_count = 0;
}

}  // namespace tellomi
