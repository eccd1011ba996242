#pragma once

#include <string>
#include <string_view>

namespace tellomi {

// Places the game's data may be, in the order they are tried.
struct AssetSearch {
  std::string override;       // $TELLOMI_ASSETS: used as given when set
  std::string executableDir;  // folder of the running binary: <dir>/../share/tellomi
  std::string buildTreeDir;   // a binary under this folder reads sourceAssetsDir next
  std::string sourceAssetsDir;
  std::string installedDir;   // <prefix>/share/tellomi baked in at configure time
};

// The search for this process: environment, the binary's folder, the configured paths.
AssetSearch DefaultAssetSearch();
// First folder of the search that holds project.json ("assets" when none does, so the error
// names a path relative to where the game was started).
std::string FindAssetsRoot(const AssetSearch& search);

// Root of the game's data, found once by FindAssetsRoot(DefaultAssetSearch()).
const std::string& AssetsRoot();
void SetAssetsRoot(std::string root);
// Full path of a file under the assets root; absolute paths pass through.
std::string AssetPath(std::string_view relative);
// Whole file as text; false when it cannot be read.
bool ReadTextFile(const std::string& path, std::string& out);

}  // namespace tellomi
