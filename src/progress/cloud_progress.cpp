/*
 * Packs the stored progress into a save record and merges such a record back into the preferences.
 * Both directions depend on the same positions: slot 0 holds coins, slot 1 play time and slots 2
 * to 5 the current level of each mode, while the per-mode lists follow the order of kModes. The
 * merge mostly raises or adds values, so an older record does not take away coins, finished levels
 * or skins earned since.
 */
#include <algorithm>
#include <ctime>

#include "platform/core/wall_clock.h"
#include "progress/cloud_save.h"
#include "progress/pref_info.h"
#include "progress/pref_values.h"

namespace tellomi {

namespace {

// This order is part of the record format, so reordering it would make existing records load into
// the wrong modes.
constexpr GameMode kModes[] = {GameMode::Normal, GameMode::Challenge, GameMode::Time, GameMode::Limit};
// Indexed by the numeric value of GameMode, so each entry must stay at its mode's value.
constexpr int32_t kLevelCounts[] = {252, 35, 45, 30};
constexpr int32_t kMaxChapters = 64;
constexpr int32_t kMaxSkins = 32;

int32_t Count(GameMode m) { return kLevelCounts[static_cast<int>(m)]; }

// A value that is not a number counts as 0, and a fraction is cut off: 12.9 gives 12.
int32_t IntAt(const SaveData& s, int index) {
  nlohmann::json v = s.Get(index, 0);
  return v.is_number() ? static_cast<int32_t>(v.get<double>()) : 0;
}

}  // namespace

std::string ShortDate() {
  std::time_t t = std::chrono::system_clock::to_time_t(WallClock::Now());
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm_mon counts from 0 and tm_year from 1900, so 0 and 100 give month 1 and year 2000, without
  // zero padding.
  return std::to_string(tm.tm_mon + 1) + "/" + std::to_string(tm.tm_mday) + "/" + std::to_string(tm.tm_year + 1900);
}

SaveData CollectProgress(const std::string& userId, const std::string& date) {
  PrefInfo1 prefs;  // reads need no instance state
  SaveData s;
  s.date = date;
  s.userID = userId;
  s.totalLevel = prefs.GetLevelFinished(GameMode::Normal);
  s.Push(PrefInfo::GetCoin());
  s.Push(PrefInfo::GetTotalPlayTime());
  for (GameMode m : kModes) s.Push(prefs.GetCurrentLevel(m));
  s.Push(PrefInfo::GetHumanSkinID());
  for (GameMode m : kModes) {
    std::vector<int32_t> stars;
    int32_t sum = 0;
    // Up to the last level with a star, so a record stays small for a new player.
    for (int32_t level = 1; level <= Count(m); ++level) stars.push_back(prefs.GetStar(level, m));
    while (!stars.empty() && stars.back() == 0) stars.pop_back();
    for (int32_t v : stars) sum += v;
    s.levelStats.push_back(std::move(stars));
    s.totalStar.push_back(sum);
    s.levelFinish.push_back(prefs.GetLevelFinished(m));
  }
  s.totalStarNormal = s.totalStar[0];
  std::vector<int32_t> states;
  for (int32_t level = 1; level <= Count(GameMode::Normal); ++level)
    states.push_back(ReadInt(KeyOf(PrefId::LevelState, level)));
  while (!states.empty() && states.back() == 0) states.pop_back();
  // Level states become the fifth list, at index 4, right after the four star lists; ApplyProgress
  // looks for them there.
  s.levelStats.push_back(std::move(states));
  for (int32_t c = 1; c <= std::min(prefs.ChapterTotal(), kMaxChapters); ++c)
    s.chapterUnlock.push_back(prefs.GetChapterState(c));
  for (int32_t id = 0; id < kMaxSkins; ++id)
    if (prefs.GetSkin(id)) s.character.push_back(id);
  return s;
}

void ApplyProgress(const SaveData& r) {
  PrefBatch batch;  // a restore lands whole, or the old progress stays as it was
  PrefInfo1 prefs;
  // Keeps the larger value: with 500 coins here and 300 in the record, 500 stay.
  auto raise = [](const PrefKey& key, int32_t value) {
    if (ReadInt(key) < value) WriteInt(key, value);
  };
  raise(KeyOf(PrefId::Coin), IntAt(r, 0));
  raise(KeyOf(PrefId::TotalPlayTime), IntAt(r, 1));
  for (size_t i = 0; i < std::size(kModes); ++i) {
    GameMode m = kModes[i];
    // Zero or a missing slot leaves the current level alone; a Challenge level of 60 is cut to 35.
    if (int32_t level = IntAt(r, 2 + static_cast<int>(i)); level > 0) {
      prefs.SetCurrentLevel(std::min(level, Count(m)), m);
    }
    if (i < r.levelStats.size()) {
      const auto& stars = r.levelStats[i];
      for (size_t l = 0; l < stars.size() && l < static_cast<size_t>(Count(m)); ++l)
        if (stars[l] > 0) prefs.SetStarOfLevel(static_cast<int32_t>(l) + 1, std::clamp(stars[l], 0, 3), m);
    }
    if (i < r.levelFinish.size()) raise(KeyOf(PrefId::LevelFinished, m), r.levelFinish[i]);
  }
  if (r.levelStats.size() > std::size(kModes)) {
    const auto& states = r.levelStats[std::size(kModes)];
    // Index 0 is level 1. Other states are skipped, and between won and skipped the larger
    // constant stays.
    for (size_t l = 0; l < states.size() && l < static_cast<size_t>(Count(GameMode::Normal)); ++l)
      if (states[l] == PrefInfo1::kLevelWon || states[l] == PrefInfo1::kLevelSkipped)
        raise(KeyOf(PrefId::LevelState, static_cast<int32_t>(l) + 1), states[l]);
  }
  // A chapter open in the record opens here; a closed or premium one stays as it is here.
  for (size_t c = 0; c < r.chapterUnlock.size() && c < static_cast<size_t>(kMaxChapters); ++c)
    if (r.chapterUnlock[c] == PrefInfo1::kChapterOpen) prefs.SetChapterState(static_cast<int32_t>(c) + 1);
  for (int32_t id : r.character)
    if (id >= 0 && id < kMaxSkins) prefs.SaveSkin(id);
}

}  // namespace tellomi
