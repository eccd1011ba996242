#include "flow/game_setup.h"

#include <nlohmann/json.hpp>

#include "flow/game_loader.h"
#include "platform/content/scene_io.h"
#include "platform/core/log.h"
#include "platform/driver/script_driver.h"
#include "platform/scene/scene.h"
#include "presentation/sound_manager.h"

namespace tellomi {

namespace {

// A driver script may start on the loading screen: "loadingScreen": true in its header.
bool& ScriptWantsLoading() {
  static bool wants = false;
  return wants;
}

const bool kRegistered = [] {
  ScriptDriver::RegisterHeader("loadingScreen", [](const nlohmann::json& v) {
    if (!v.is_boolean()) return std::string("must be true or false");
    ScriptWantsLoading() = v.get<bool>();
    return std::string();
  });
  return true;
}();

}  // namespace

void SetUpGame(Scene& scene, const AppOptions& options) {
  // Headless runs keep the sounds' timing but never open a device.
  SoundManager::DeviceOptions().silent = options.headless || options.mute;
  if (options.loading || ScriptWantsLoading()) {
    // The small loading screen is the first frame; the game's scene follows in pieces.
    for (GameObject* top : LoadScene(scene, "scenes/loading.json")) {
      for (GameLoader* loader : top->GetComponentsInChildren<GameLoader>(true))
        loader->nextScene = options.scene;
    }
    return;
  }
  LogInfo("loading {}", options.scene);
  LoadScene(scene, options.scene);
}

}  // namespace tellomi
