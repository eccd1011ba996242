#pragma once

#include <string_view>

namespace tellomi {

// The game's version ("0.1.0"), set once as the CMake project version: --version, the settings
// panel's version line, the package and the AppStream metadata all read it from there.
std::string_view GameVersion();
// <prefix>/share/tellomi as configured for `cmake --install`.
std::string_view InstalledAssetsDir();
// The build folder this binary came from, and the source tree's assets/ folder.
std::string_view BuildTreeDir();
std::string_view SourceAssetsDir();
// Configured with -DTELLOMI_DEVELOPMENT=ON: developer aids such as the test switch are built in.
bool DevelopmentBuild();

}  // namespace tellomi
