/*
 * Builds a JSON picture of the running game, whole or in part. DumpState assembles all of it,
 * while DumpValue builds just the top-level member its pointer starts with. Both use the same
 * helpers and must agree on names and precedence, so a new fixed member belongs in DumpState and
 * DumpMember alike.
 */
#include "platform/driver/state_dump.h"

#include <map>
#include <nlohmann/json.hpp>

#include "platform/content/scene_io.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/store/active_store.h"

namespace tellomi {

using nlohmann::json;

namespace {

// Created on first use, so sections can be registered during static initialization.
std::map<std::string, DumpSection>& Sections() {
  static std::map<std::string, DumpSection> sections;
  return sections;
}

json StoreJson(const KeyValueStore::Entry& e) {
  switch (e.type) {
    case KeyValueStore::Type::Int:
      return e.i;
    case KeyValueStore::Type::Float:
      return e.f;
    case KeyValueStore::Type::Text:
      return e.s;
  }
  return nullptr;
}

json DumpStore() {
  json store = json::object();
  for (const auto& e : ActiveStore().Entries()) store[e.key] = StoreJson(e);
  return store;
}

// One top-level member of the dump; nullopt when there is no such member. Sections are written
// after the fixed members and the scene last, so that is also the order of precedence here.
std::optional<json> DumpMember(Scene& scene, const std::string& name) {
  if (name == "scene") return DumpScene(scene)["objects"];
  if (auto it = Sections().find(name); it != Sections().end()) return it->second(scene);
  if (name == "frame") return json(scene.GetClock().FrameCount());
  if (name == "time") return json(scene.GetClock().Time());
  if (name == "timeScale") return json(scene.GetClock().TimeScale());
  if (name == "store") return DumpStore();
  return std::nullopt;
}

}  // namespace

void RegisterDumpSection(const std::string& name, DumpSection section) {
  Sections()[name] = std::move(section);
}

nlohmann::json DumpState(Scene& scene) {
  json out;
  out["frame"] = scene.GetClock().FrameCount();
  out["time"] = scene.GetClock().Time();
  out["timeScale"] = scene.GetClock().TimeScale();
  out["store"] = DumpStore();
  for (auto& [name, section] : Sections()) out[name] = section(scene);
  out["scene"] = DumpScene(scene)["objects"];
  return out;
}

std::optional<nlohmann::json> DumpValue(Scene& scene, const std::string& pointer) {
  // Parsed first, so a pointer without its leading slash throws here and the cutting below can
  // count on that slash.
  const json::json_pointer ptr(pointer);
  if (ptr.empty()) return DumpState(scene);
  // The pointer read against a dump holding only the member it starts with.
  std::string head = pointer.substr(1, pointer.find('/', 1) - 1);
  // For "/store/a~1b" the head is "store"; the rest of the pointer is resolved later, against the
  // partial dump.
  head = json::json_pointer("/" + head).back();  // unescapes ~0 and ~1
  std::optional<json> member = DumpMember(scene, head);
  if (!member) return std::nullopt;
  json partial = json::object();
  partial[head] = std::move(*member);
  // Must come before the lookup: indexing a non-const json with a pointer to a missing member
  // would create it as null rather than report nothing.
  if (!partial.contains(ptr)) return std::nullopt;
  return partial[ptr];
}

nlohmann::json DumpComponents(GameObject& object) {
  DumpOptions options;
  // Leaves out the object's children, so the cost stays at one record.
  options.children = false;
  json record = DumpObject(&object, options);
  return record.contains("components") ? std::move(record["components"]) : json::array();
}

nlohmann::json DumpStoreValue(const std::string& key) {
  for (const auto& e : ActiveStore().Entries())
    if (e.key == key) return StoreJson(e);
  return nullptr;
}

}  // namespace tellomi
