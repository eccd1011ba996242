#include "platform/driver/state_dump.h"

#include <map>
#include <nlohmann/json.hpp>

#include "platform/content/scene_io.h"
#include "platform/scene/scene.h"
#include "platform/store/active_store.h"

namespace tellomi {

namespace {
std::map<std::string, DumpSection>& Sections() {
  static std::map<std::string, DumpSection> sections;
  return sections;
}
}  // namespace

void RegisterDumpSection(const std::string& name, DumpSection section) {
  Sections()[name] = std::move(section);
}

nlohmann::json DumpState(Scene& scene) {
  using nlohmann::json;
  json store = json::object();
  for (const auto& e : ActiveStore().Entries()) {
    switch (e.type) {
      case KeyValueStore::Type::Int:
        store[e.key] = e.i;
        break;
      case KeyValueStore::Type::Float:
        store[e.key] = e.f;
        break;
      case KeyValueStore::Type::Text:
        store[e.key] = e.s;
        break;
    }
  }
  json out;
  out["frame"] = scene.GetClock().FrameCount();
  out["time"] = scene.GetClock().Time();
  out["timeScale"] = scene.GetClock().TimeScale();
  out["store"] = std::move(store);
  for (auto& [name, section] : Sections()) out[name] = section(scene);
  out["scene"] = DumpScene(scene)["objects"];
  return out;
}

}  // namespace tellomi
