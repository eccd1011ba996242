#include "progress/chapter_stars.h"

#include "level/level_rules.h"
#include "progress/pref_info.h"

namespace tellomi {

int32_t GetStarInChaper(int32_t chapter) {
  // Reading stars needs no instance state, so a detached reader serves before the scene's
  // PrefInfo1 exists.
  PrefInfo1 detached;
  const PrefInfo1* pref = PrefInfo1::Instance() ? PrefInfo1::Instance() : &detached;
  int32_t stars = 0;
  for (int32_t level = LevelRules::FirstLevelOfChapter(chapter);
       level <= LevelRules::LastLevelOfChapter(chapter); ++level) {
    stars += pref->GetStar(level, GameMode::Normal);
  }
  return stars;
}

}  // namespace tellomi
