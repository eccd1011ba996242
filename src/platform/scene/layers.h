#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tellomi {

constexpr int kLayerCount = 32;
using LayerMask = uint32_t;
constexpr LayerMask kAllLayers = 0xFFFFFFFFu;

// The 32 named layers of the project. Names come from assets/project.json at start-up.
void SetLayerNames(const std::vector<std::string>& names);
// -1 when no layer has that name.
int NameToLayer(std::string_view name);
const std::string& LayerToName(int layer);
// Mask of the named layers; unknown names are logged and skipped.
LayerMask GetMask(std::initializer_list<std::string_view> names);

}  // namespace tellomi
