#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "level/level_data.h"

namespace tellomi {

// Level counts and chapter arithmetic shared by every screen and the app controller, which
// forwards its statics to these.
namespace LevelRules {

using ::tellomi::TOTAL_MODE;

// Level count of each mode, by GameMode value.
inline constexpr std::array<int32_t, TOTAL_MODE> totalLevelList{252, 35, 45, 30};
// Real-time pause with which a level map starts, in seconds.
inline constexpr float LEVEL_WAIT_TIME = 0.2f;

inline constexpr int32_t kLevelsPerChapter = 12;
// Most Normal chapters the level count allows.
inline constexpr int32_t kMaxChapters = totalLevelList[0] / kLevelsPerChapter;
// Challenge modes cycle through this many backgrounds.
inline constexpr int32_t kChallengeBackgrounds = 11;

// 0 for a value outside the enumeration.
int32_t GetTotalLevel(GameMode mode);

// Three-digit label: 7 -> "007", 42 -> "042", 133 -> "133".
std::string convertLv(int32_t level);

// Normal chapters, counted from 1; levels 1-12 are chapter 1.
constexpr int32_t ChapterOfLevel(int32_t level) {
  return (level - 1) / kLevelsPerChapter + 1;
}
constexpr int32_t FirstLevelOfChapter(int32_t chapter) {
  return kLevelsPerChapter * chapter - (kLevelsPerChapter - 1);
}
constexpr int32_t LastLevelOfChapter(int32_t chapter) {
  return kLevelsPerChapter * chapter;
}
constexpr bool IsChapterEnd(int32_t level) {
  return level % kLevelsPerChapter == 0;
}
constexpr bool IsChapterStart(int32_t level) {
  return level % kLevelsPerChapter == 1;
}
// The chapter just finished after winning a chapter's last level.
constexpr int32_t FinishedChapter(int32_t lastLevel) {
  return (lastLevel + 1) / kLevelsPerChapter;
}
// A following chapter is offered only while the finished one is not the last the game has.
constexpr bool HasChapterAfter(int32_t finishedChapter, int32_t chapterTotal) {
  return finishedChapter < chapterTotal;
}
// The Normal level the home screen's play button starts.
int32_t NextNormalLevelToPlay(int32_t currentLevel, int32_t chapterTotal);

// Background picture index: the chapter from 0 in Normal mode, a cycle of eleven otherwise.
// Never negative.
int32_t BackgroundIndex(int32_t level, GameMode mode);

}  // namespace LevelRules
}  // namespace tellomi
