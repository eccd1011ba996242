#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace tellomi {

class GameObject;
class Scene;

// The driver's state dump: frame and time, the store's contents, the scene tree with active
// flags and component fields (label texts among them), and a section for each provider the game
// registers ("game": screen, level, stars...).
nlohmann::json DumpState(Scene& scene);

// The parts of the dump one check reads, each built alone: a check costs what it reads, not
// the whole scene tree.
//
// The value at a JSON pointer into the dump; nullopt when the dump has nothing there.
std::optional<nlohmann::json> DumpValue(Scene& scene, const std::string& pointer);
// One object's components with their fields, as they appear in its dump record.
nlohmann::json DumpComponents(GameObject& object);
// A store value as the dump shows it; null when the key is absent.
nlohmann::json DumpStoreValue(const std::string& key);

using DumpSection = std::function<nlohmann::json(Scene&)>;
void RegisterDumpSection(const std::string& name, DumpSection section);

}  // namespace tellomi
