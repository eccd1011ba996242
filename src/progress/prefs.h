#pragma once

#include "progress/pref_info.h"

namespace tellomi {

// The scene's PrefInfo1, or a detached one while the scene has none yet: its reads and writes
// go to the same store, only the chapter count and the chapter-opened listener are missing.
PrefInfo1& Prefs();

}  // namespace tellomi
