#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tellomi {

// The saved record, written field by field in this order. The game fills the declared fields
// with the player's progress:
//   dataArray         [coins, play time (minutes), current level Normal, Hardest, Time, Limit,
//                      skin in use]; position 1 is the play time the panel shows
//   totalLevel        Normal levels finished;  totalStarNormal  stars of the Normal levels
//   totalStar         stars per mode (Normal, Hardest, Time, Limit)
//   levelStats        stars of each level, one list per mode, then the Normal levels' states
//   levelFinish       levels finished per mode
//   chapterUnlock     each chapter's state;    character  the skins owned
struct SaveData {
  std::string date;
  std::string userID;
  int32_t totalLevel = 0;
  int32_t totalStarNormal = 0;
  std::vector<nlohmann::json> dataArray;
  std::vector<int32_t> totalStar;
  std::vector<std::vector<int32_t>> levelStats;
  std::vector<int32_t> levelSingleHint;
  std::vector<int32_t> effectUnlock;
  std::vector<int32_t> chapterUnlock;
  std::vector<int32_t> totalStarChapter;
  std::vector<int32_t> achievementLevels;
  std::vector<int32_t> hintUseLevel;
  std::vector<int32_t> levelFinish;
  std::vector<int32_t> pet;
  std::vector<int32_t> character;
  std::vector<int32_t> dailyGift;
  std::vector<int32_t> item;
  std::vector<int32_t> itemGroup;
  std::vector<int32_t> hintUse;

  void Push(nlohmann::json o) { dataArray.push_back(std::move(o)); }
  // Element `index` of dataArray; when there is none, `defaultValue`, or 0 when that is null.
  nlohmann::json Get(int index, const nlohmann::json& defaultValue = nullptr) const;

  std::string ToJson() const;
  // Reads what it can: a missing or mistyped field keeps its empty value. Throws on text that is
  // not a JSON object.
  static SaveData FromJson(const std::string& text);
};

struct Game {
  std::string name, _id, package_name, created_at, updated_at;
  int32_t __v = 0;
};

struct User {
  std::string _id, facebook_id, create_at, updated_at;
  int32_t __v = 0;
};

// A stored record as the server returns it; `data` is the JSON text of a SaveData.
struct DownloadData {
  std::string _id, create_at, updated_at;
  int32_t __v = 0;
  Game game;
  User user;
  std::string data;

  // Throws on text that is not a JSON object.
  static DownloadData FromJson(const std::string& text);
};

// The outcome of one request: code 1 usable, -1 not.
struct GameData {
  std::string result;
  std::optional<std::string> data;
  std::optional<std::string> message;
  int32_t code = -1;
};

// How an answer is read: 200 with "message" is not usable, 200 otherwise passes "data" on as
// text (an object or array written back to JSON), 404 is "NO SAVE", anything else is unusable.
GameData ReadCloudAnswer(long status, const std::string& body);

}  // namespace tellomi
