#pragma once

#include <string>
#include <string_view>

namespace tellomi {

// Root of the game's data: $TELLOMI_ASSETS, else the source tree's assets/ folder, else
// ./assets next to the working directory.
const std::string& AssetsRoot();
void SetAssetsRoot(std::string root);
// Full path of a file under the assets root; absolute paths pass through.
std::string AssetPath(std::string_view relative);
// Whole file as text; false when it cannot be read.
bool ReadTextFile(const std::string& path, std::string& out);

}  // namespace tellomi
