#include "level/level_rules.h"

#include <algorithm>

#include "progress/pref_info.h"

namespace tellomi::LevelRules {

int32_t GetTotalLevel(GameMode mode) {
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
  return std::max(index, 0);
}

int32_t GetStarInChaper(int32_t chapter) {
  // Reading stars needs no instance state, so a detached reader serves before the scene's
  // PrefInfo1 exists.
  PrefInfo1 detached;
  const PrefInfo1* pref = PrefInfo1::Instance() ? PrefInfo1::Instance() : &detached;
  int32_t stars = 0;
  for (int32_t level = FirstLevelOfChapter(chapter); level <= LastLevelOfChapter(chapter);
       ++level) {
    stars += pref->GetStar(level, GameMode::Normal);
  }
  return stars;
}

}  // namespace tellomi::LevelRules
