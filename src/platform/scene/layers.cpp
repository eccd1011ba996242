/*
 * Keeps one process-wide table of layer names and translates between names, indices and bit masks.
 * Built-in names are laid down first, then overlaid by the project's file and by SetLayerNames.
 */
#include "platform/scene/layers.h"

#include <array>

#include <nlohmann/json.hpp>

#include "platform/core/assets.h"
#include "platform/core/log.h"

namespace tellomi {

namespace {

std::array<std::string, kLayerCount>& Names() {
  // Built once, on the first call from any function here.
  static std::array<std::string, kLayerCount> names = [] {
    std::array<std::string, kLayerCount> n;
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    // The project's own names, so that tests and tools see the same layers as the game.
    std::string text;
    if (ReadTextFile(AssetPath("project.json"), text)) {
      // With exceptions turned off, malformed JSON yields a discarded value and the built-in names
      // stand.
      auto doc = nlohmann::json::parse(text, nullptr, false);
      if (!doc.is_discarded() && doc.contains("layers") && doc["layers"].is_array())
        for (size_t i = 0; i < doc["layers"].size() && i < n.size(); ++i)
          if (doc["layers"][i].is_string() && !doc["layers"][i].get<std::string>().empty())
            n[i] = doc["layers"][i].get<std::string>();
    }
    return n;
  }();
  return names;
}

}  // namespace

void SetLayerNames(const std::vector<std::string>& names) {
  auto& n = Names();
  // An empty entry keeps the current name, and entries past the table are ignored.
  for (size_t i = 0; i < names.size() && i < n.size(); ++i)
    if (!names[i].empty()) n[i] = names[i];
}

int NameToLayer(std::string_view name) {
  auto& n = Names();
  for (int i = 0; i < kLayerCount; ++i)
    if (!n[i].empty() && n[i] == name) return i;
  return -1;
}

const std::string& LayerToName(int layer) {
  static const std::string empty;
  if (layer < 0 || layer >= kLayerCount) return empty;
  return Names()[layer];
}

// Layers 4 and 5 give 16 | 32 = 48.
LayerMask GetMask(std::initializer_list<std::string_view> names) {
  LayerMask mask = 0;
  for (auto name : names) {
    int l = NameToLayer(name);
    if (l < 0)
      LogWarn("no layer named '{}'", name);
    else
      mask |= 1u << l;
  }
  return mask;
}

}  // namespace tellomi
