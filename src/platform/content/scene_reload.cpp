/*
 * Holds one requested asset path until the scene's end-of-frame hook, which destroys the root
 * objects, commits, and loads the file in their place. A second request made before that hook
 * replaces the first.
 */
#include "platform/content/scene_reload.h"

#include <vector>

#include "platform/content/content_error.h"
#include "platform/content/scene_io.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

namespace tellomi {

namespace {

class SceneReloader final : public SceneSystem {
 public:
  std::string pending;
  void EndFrame(Scene& scene) override {
    if (pending.empty()) return;
    std::string path = std::move(pending);
    // A moved-from string has unspecified content, so this clear is what makes the next EndFrame
    // return early.
    pending.clear();
    std::vector<GameObject*> roots = scene.RootObjects();
    for (GameObject* o : roots) scene.Destroy(o);
    scene.Commit();
    try {
      LoadScene(scene, path);
    } catch (const ContentError& e) {
      LogError("cannot reload {}: {}", path, e.what());
    }
  }
};

const bool kRegistered = RegisterDefaultSystem([]() -> std::unique_ptr<SceneSystem> {
  return std::make_unique<SceneReloader>();
});

}  // namespace

void ReloadSceneAfterFrame(Scene& scene, const std::string& assetPath) {
  (void)kRegistered;
  if (SceneReloader* r = scene.System<SceneReloader>()) r->pending = assetPath;
}

}  // namespace tellomi
