#include "platform/core/assets.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/build_info.h"

namespace tellomi {

namespace {

namespace fs = std::filesystem;

bool HoldsAssets(const fs::path& dir) {
  std::error_code ec;
  return !dir.empty() && fs::is_regular_file(dir / "project.json", ec);
}

// True when `path` lies inside `dir`, both resolved first.
bool Inside(const fs::path& path, const fs::path& dir) {
  if (path.empty() || dir.empty()) return false;
  std::error_code ec;
  fs::path p = fs::weakly_canonical(path, ec);
  if (ec) return false;
  fs::path d = fs::weakly_canonical(dir, ec);
  if (ec) return false;
  fs::path rel = p.lexically_relative(d);
  return !rel.empty() && *rel.begin() != "..";
}

std::string& Root() {
  static std::string root = FindAssetsRoot(DefaultAssetSearch());
  return root;
}

}  // namespace

AssetSearch DefaultAssetSearch() {
  AssetSearch s;
  if (const char* env = std::getenv("TELLOMI_ASSETS"); env && *env) s.override = env;
  if (char* base = SDL_GetBasePath()) {
    s.executableDir = base;
    SDL_free(base);
  }
  s.buildTreeDir = std::string(BuildTreeDir());
  s.sourceAssetsDir = std::string(SourceAssetsDir());
  s.installedDir = std::string(InstalledAssetsDir());
  return s;
}

std::string FindAssetsRoot(const AssetSearch& search) {
  if (!search.override.empty()) return search.override;
  if (!search.executableDir.empty()) {
    // An installed or unpacked copy sits beside its binary, wherever the prefix went.
    fs::path beside = fs::path(search.executableDir) / ".." / "share" / "tellomi";
    if (HoldsAssets(beside)) return fs::weakly_canonical(beside).string();
  }
  // A binary in the build tree plays the sources, never an older installed copy.
  if (Inside(search.executableDir, search.buildTreeDir) && HoldsAssets(search.sourceAssetsDir)) {
    return search.sourceAssetsDir;
  }
  if (HoldsAssets(search.installedDir)) return search.installedDir;
  // Without a binary's folder (tests, tools), the sources are still the best guess.
  if (search.executableDir.empty() && HoldsAssets(search.sourceAssetsDir)) {
    return search.sourceAssetsDir;
  }
  return "assets";
}

const std::string& AssetsRoot() { return Root(); }
void SetAssetsRoot(std::string root) { Root() = std::move(root); }

std::string AssetPath(std::string_view relative) {
  if (!relative.empty() && relative.front() == '/') return std::string(relative);
  return Root() + "/" + std::string(relative);
}

bool ReadTextFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

}  // namespace tellomi
