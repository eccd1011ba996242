#pragma once

#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace tellomi {

class Scene;

// The driver's state dump: frame and time, the store's contents, the scene tree with active
// flags and component fields (label texts among them), and a section for each provider the game
// registers ("game": screen, level, stars...).
nlohmann::json DumpState(Scene& scene);

using DumpSection = std::function<nlohmann::json(Scene&)>;
void RegisterDumpSection(const std::string& name, DumpSection section);

}  // namespace tellomi
