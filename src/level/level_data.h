#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/single_instance.h"

namespace tellomi {

enum class GameMode : int32_t { Normal = 0, Challenge = 1, Time = 2, Limit = 3 };

inline constexpr int TOTAL_MODE = 4;

// "Normal", "Challenge", "Time", "Limit"; "" for a value outside the enumeration.
std::string_view ModeName(GameMode mode);
// What per-mode store keys append: nothing for Normal, the mode name otherwise.
std::string_view ModeSuffix(GameMode mode);
// The language-table key of a level's subtitle: "levelsub_<mode folder>_<NNN>", e.g.
// "levelsub_normal_007".
std::string LevelSubKey(GameMode mode, int32_t level);

struct LevelData;
using LevelDataPtr = std::shared_ptr<LevelData>;

// One level's identity. Shared by reference: the lists, the menus and the level in play hold the
// same record, so it is never copied.
struct LevelData {
  LevelData(int32_t lv, GameMode md) : level(lv), mode(md) {}
  LevelData(const LevelData&) = delete;
  LevelData& operator=(const LevelData&) = delete;

  static LevelDataPtr Make(int32_t lv, GameMode md) { return std::make_shared<LevelData>(lv, md); }
  // The (0, Normal) record that stands for "no level selected".
  static LevelDataPtr None() { return Make(0, GameMode::Normal); }

  // Same level and mode; `next` plays no part.
  bool Equals(const LevelData& other) const { return level == other.level && mode == other.mode; }
  bool Equals(const LevelDataPtr& other) const { return other && Equals(*other); }
  bool IsNone() const { return level == 0 && mode == GameMode::Normal; }

  int32_t level;
  GameMode mode;
  // Following level of the same mode; null at the end of a list and outside any list.
  LevelDataPtr next;
};

// The ordered levels of one mode. Appending links the previous last record to the new one.
class Data {
 public:
  void Add(LevelDataPtr levelData);
  int Count() const { return static_cast<int>(data_.size()); }
  // A number past the end yields the last level; null only for an empty list.
  LevelDataPtr Get(int32_t level) const;
  const std::vector<LevelDataPtr>& All() const { return data_; }

 private:
  std::vector<LevelDataPtr> data_;
};

using LevelLists = std::array<Data, TOTAL_MODE>;

// Builds the per-mode level lists once; indexed by the GameMode value.
class DataLoader final : public SingleInstance<DataLoader> {
 public:
  DataLoader() = default;
  DataLoader(const DataLoader&) = delete;
  DataLoader& operator=(const DataLoader&) = delete;

  // What the loader's object does when it is created: become Instance, then Load().
  // False when another loader already holds Instance.
  bool Awake();
  void OnDestroy() { ReleaseInstance(); }

  const LevelLists& Load();
  const Data& ListOf(GameMode mode);

 private:
  bool loaded_ = false;
  LevelLists loadedData_;
};

}  // namespace tellomi
