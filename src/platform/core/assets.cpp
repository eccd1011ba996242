#include "platform/core/assets.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tellomi {

namespace {

std::string& Root() {
  static std::string root = [] {
    if (const char* env = std::getenv("TELLOMI_ASSETS"); env && *env) return std::string(env);
#ifdef TELLOMI_SOURCE_DIR
    std::string src = std::string(TELLOMI_SOURCE_DIR) + "/assets";
    if (std::filesystem::exists(src)) return src;
#endif
    return std::string("assets");
  }();
  return root;
}

}  // namespace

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
