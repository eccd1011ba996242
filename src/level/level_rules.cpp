/*
 * Turns level numbers and modes into counts, labels and picture indices, and keeps no state.
 */
#include "level/level_rules.h"

#include <algorithm>

namespace tellomi::LevelRules {

int32_t GetTotalLevel(GameMode mode) {
  // A negative mode wraps to a huge size_t, so the single bound check rejects it too.
  const auto m = static_cast<size_t>(mode);
  return m < totalLevelList.size() ? totalLevelList[m] : 0;
}

std::string convertLv(int32_t level) {
  if (level <= 9) return "00" + std::to_string(level);
  if (level <= 99) return "0" + std::to_string(level);
  return std::to_string(level);
}

int32_t NextNormalLevelToPlay(int32_t currentLevel, int32_t chapterTotal) {
  return std::min(currentLevel + 1, chapterTotal * kLevelsPerChapter);
}

int32_t BackgroundIndex(int32_t level, GameMode mode) {
  const int32_t index = mode == GameMode::Normal ? (level - 1) / kLevelsPerChapter
                                                 : (level - 1) % kChallengeBackgrounds;
  // Level 0 in a challenge mode gives -1 % 11 = -1, which is raised to 0.
  return std::max(index, 0);
}

}  // namespace tellomi::LevelRules
