#pragma once

#include <string_view>

#include "platform/window/input_event.h"

namespace tellomi {

// "Back" (the back key: Escape on the desktop), "Escape", "C", "7", "F5", "Space"... by
// KeyName's spelling, case ignored; Unknown for anything else.
Key KeyFromName(std::string_view name);

// Escape on the desktop and the back button on Android are the one back key.
inline bool IsBackKey(Key key) { return key == Key::Escape || key == Key::AndroidBack; }

}  // namespace tellomi
