#pragma once

#include <string>

#include "level/level_rules.h"
#include "platform/scene/game_object.h"
#include "platform/ui/text.h"

namespace tellomi::menu_helpers {

// Small pieces the chapter list, the level grid and the home screen share.
inline constexpr int kPerChapter = LevelRules::kLevelsPerChapter;
inline constexpr int kStarsPerChapter = 3 * kPerChapter;

inline void SetActive(GameObject* object, bool on) {
  if (object) object->SetActive(on);
}

inline void SetText(ui::Text* label, const std::string& text) {
  if (label) label->text = text;
}

inline std::string Ratio(int a, int b) { return std::to_string(a) + "/" + std::to_string(b); }

}  // namespace tellomi::menu_helpers
