/*
 * Builds the ordered level lists, one per mode, and answers lookups in them. DataLoader fills a
 * list with as many records as LevelRules gives for the mode, and Data chains each record to its
 * successor through next, so callers can walk on from a level without the list. Odd requests are
 * logged and answered with a fallback where one exists.
 */
#include "level/level_data.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "level/level_rules.h"
#include "platform/core/log.h"

namespace tellomi {

std::string_view ModeName(GameMode mode) {
  switch (mode) {
    case GameMode::Normal:
      return "Normal";
    case GameMode::Challenge:
      return "Challenge";
    case GameMode::Time:
      return "Time";
    case GameMode::Limit:
      return "Limit";
  }
  return "";
}

std::string_view ModeSuffix(GameMode mode) {
  return mode == GameMode::Normal ? std::string_view() : ModeName(mode);
}

std::string LevelSubKey(GameMode mode, int32_t level) {
  std::string folder(ModeName(mode));
  // The cast to unsigned char is needed because std::tolower is undefined for negative char
  // values.
  std::transform(folder.begin(), folder.end(), folder.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string number = std::to_string(level);
  // Pads to at least three digits: 42 becomes "042", while 1234 stays as it is.
  if (number.size() < 3) number.insert(0, 3 - number.size(), '0');
  return "levelsub_" + folder + "_" + number;
}

void Data::Add(LevelDataPtr levelData) {
  if (!levelData) {
    LogWarn("Data::Add: null level ignored");
    return;
  }
  // Linking comes before the push, while back() is still the previous record and levelData has not
  // been moved from.
  if (!data_.empty()) data_.back()->next = levelData;
  data_.push_back(std::move(levelData));
}

LevelDataPtr Data::Get(int32_t level) const {
  if (data_.empty()) {
    LogWarn("Data::Get({}): empty level list", level);
    return nullptr;
  }
  if (level < 1) {
    // No caller passes this; the first level is the least surprising answer.
    LogWarn("Data::Get({}): level below 1, using 1", level);
    level = 1;
  }
  // The empty list was ruled out above; with a count of 0 this would give index -1.
  level = std::min(level, static_cast<int32_t>(Count()));
  return data_[static_cast<size_t>(level - 1)];
}

bool DataLoader::Awake() {
  if (!ClaimInstance()) {
    LogWarn("DataLoader: a second loader was created; the first stays Instance");
    return false;
  }
  Load();
  return true;
}

const LevelLists& DataLoader::Load() {
  // Later calls return the same records, so pointers handed out earlier stay shared with the
  // lists.
  if (loaded_) return loadedData_;
  for (int m = 0; m < TOTAL_MODE; ++m) {
    const auto mode = static_cast<GameMode>(m);
    Data list;
    const int32_t total = LevelRules::GetTotalLevel(mode);
    for (int32_t n = 1; n <= total; ++n) list.Add(LevelData::Make(n, mode));
    loadedData_[static_cast<size_t>(m)] = std::move(list);
  }
  loaded_ = true;
  return loadedData_;
}

const Data& DataLoader::ListOf(GameMode mode) {
  const auto& lists = Load();
  const auto m = static_cast<size_t>(mode);
  if (m < lists.size()) return lists[m];
  LogWarn("DataLoader::ListOf: unknown mode {}, using Normal", static_cast<int32_t>(mode));
  return lists[0];
}

}  // namespace tellomi
