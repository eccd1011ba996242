/*
 * Converts progress records and server envelopes to and from JSON text, and turns an HTTP status
 * with its body into a GameData. Writing puts out each field in a fixed order, while reading goes
 * through Take, which leaves a field at its default when the key is absent or has the wrong type.
 * The two FromJson functions throw on text that is not a JSON object; ReadCloudAnswer instead
 * reports a malformed body through the result's code.
 */
#include "progress/cloud_save_data.h"

namespace tellomi {

namespace {

using OJson = nlohmann::ordered_json;

// The value is converted before it is assigned, so a failed conversion leaves `out` as it was.
// Catching per field keeps one bad entry from losing the record: "totalLevel": "12" leaves
// totalLevel at 0 and the other fields are still read. A list with one mistyped element stays
// empty as a whole.
template <class T>
void Take(const nlohmann::json& j, const char* key, T& out) {
  auto it = j.find(key);
  if (it == j.end()) return;
  try {
    out = it->get<T>();
  } catch (const nlohmann::json::exception&) {
  }
}

// A string gives its contents without the quotes; anything else is written back as JSON, so null
// becomes the text "null".
std::string TextOf(const nlohmann::json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

}  // namespace

nlohmann::json SaveData::Get(int index, const nlohmann::json& defaultValue) const {
  if (index >= 0 && index < static_cast<int>(dataArray.size())) return dataArray[index];
  return defaultValue.is_null() ? nlohmann::json(0) : defaultValue;
}

std::string SaveData::ToJson() const {
  // ordered_json keeps insertion order, where plain json sorts its keys, so the order of these
  // assignments is the order in the text.
  OJson j;
  j["date"] = date;
  j["userID"] = userID;
  j["totalLevel"] = totalLevel;
  j["totalStarNormal"] = totalStarNormal;
  j["dataArray"] = OJson::array();
  // The elements are plain json, so the trip through text rebuilds each one in the ordered type.
  for (const auto& v : dataArray) j["dataArray"].push_back(OJson::parse(v.dump()));
  j["totalStar"] = totalStar;
  j["levelStats"] = levelStats;
  j["levelSingleHint"] = levelSingleHint;
  j["effectUnlock"] = effectUnlock;
  j["chapterUnlock"] = chapterUnlock;
  j["totalStarChapter"] = totalStarChapter;
  j["achievementLevels"] = achievementLevels;
  j["hintUseLevel"] = hintUseLevel;
  j["levelFinish"] = levelFinish;
  j["pet"] = pet;
  j["character"] = character;
  j["dailyGift"] = dailyGift;
  j["item"] = item;
  j["itemGroup"] = itemGroup;
  j["hintUse"] = hintUse;
  return j.dump();
}

SaveData SaveData::FromJson(const std::string& text) {
  nlohmann::json j = nlohmann::json::parse(text);
  // Text such as [1,2] parses without an error, so the shape needs its own check.
  if (!j.is_object()) throw std::runtime_error("a save record must be a JSON object");
  SaveData s;
  Take(j, "date", s.date);
  Take(j, "userID", s.userID);
  Take(j, "totalLevel", s.totalLevel);
  Take(j, "totalStarNormal", s.totalStarNormal);
  Take(j, "dataArray", s.dataArray);
  Take(j, "totalStar", s.totalStar);
  Take(j, "levelStats", s.levelStats);
  Take(j, "levelSingleHint", s.levelSingleHint);
  Take(j, "effectUnlock", s.effectUnlock);
  Take(j, "chapterUnlock", s.chapterUnlock);
  Take(j, "totalStarChapter", s.totalStarChapter);
  Take(j, "achievementLevels", s.achievementLevels);
  Take(j, "hintUseLevel", s.hintUseLevel);
  Take(j, "levelFinish", s.levelFinish);
  Take(j, "pet", s.pet);
  Take(j, "character", s.character);
  Take(j, "dailyGift", s.dailyGift);
  Take(j, "item", s.item);
  Take(j, "itemGroup", s.itemGroup);
  Take(j, "hintUse", s.hintUse);
  return s;
}

DownloadData DownloadData::FromJson(const std::string& text) {
  nlohmann::json j = nlohmann::json::parse(text);
  if (!j.is_object()) throw std::runtime_error("a record must be a JSON object");
  DownloadData d;
  Take(j, "_id", d._id);
  Take(j, "create_at", d.create_at);
  Take(j, "updated_at", d.updated_at);
  Take(j, "__v", d.__v);
  Take(j, "data", d.data);
  // A "game" that is only an id string, for example, is skipped and d.game keeps its defaults.
  if (auto g = j.find("game"); g != j.end() && g->is_object()) {
    Take(*g, "name", d.game.name);
    Take(*g, "_id", d.game._id);
    Take(*g, "package_name", d.game.package_name);
    Take(*g, "created_at", d.game.created_at);
    Take(*g, "updated_at", d.game.updated_at);
    Take(*g, "__v", d.game.__v);
  }
  if (auto u = j.find("user"); u != j.end() && u->is_object()) {
    Take(*u, "_id", d.user._id);
    Take(*u, "facebook_id", d.user.facebook_id);
    Take(*u, "create_at", d.user.create_at);
    Take(*u, "updated_at", d.user.updated_at);
    Take(*u, "__v", d.user.__v);
  }
  return d;
}

GameData ReadCloudAnswer(long status, const std::string& body) {
  GameData g;
  g.result = body;
  // Having no record is a valid answer, so the code is 1 while `data` stays unset; callers tell it
  // from a stored record by that.
  if (status == 404) {
    g.message = "NO SAVE";
    g.code = 1;
    return g;
  }
  if (status != 200) return g;
  // With exceptions turned off, malformed text yields a discarded value instead of throwing.
  nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
  std::string data;
  bool isObject = !j.is_discarded() && j.is_object();
  if (!isObject) return g;  // a broken answer is not a record, and not "no record" either
  if (j.contains("data")) {
    try {
      data = TextOf(j["data"]);
    } catch (const std::exception&) {
      data.clear();
    }
  }
  if (j.contains("message")) {
    g.message = TextOf(j["message"]);
    return g;  // not usable, whatever else it holds
  }
  // A body without "data" also ends here, with code 1 and `data` set to an empty string rather
  // than left unset.
  g.message = "OK";
  g.data = data;
  g.code = 1;
  return g;
}

}  // namespace tellomi
