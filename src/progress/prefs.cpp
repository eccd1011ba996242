/*
 * Chooses the instance afresh on each call, with one shared static fallback.
 */
#include "progress/prefs.h"

namespace tellomi {

PrefInfo1& Prefs() {
  if (PrefInfo1* pref = PrefInfo1::Instance()) return *pref;
  static PrefInfo1 detached;
  return detached;
}

}  // namespace tellomi
