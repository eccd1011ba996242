#pragma once

#include <string>

namespace tellomi {

class Scene;

// Replaces the whole scene with a fresh load of `assetPath` once the current frame has ended, so
// no component is torn down while it runs.
void ReloadSceneAfterFrame(Scene& scene, const std::string& assetPath);

}  // namespace tellomi
