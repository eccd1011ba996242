#include "flow/game_setup.h"

#include "platform/content/scene_io.h"
#include "platform/core/log.h"
#include "presentation/sound_manager.h"

namespace tellomi {

void SetUpGame(Scene& scene, const AppOptions& options) {
  // Headless runs keep the sounds' timing but never open a device.
  SoundManager::DeviceOptions().silent = options.headless || options.mute;
  LogInfo("loading {}", options.scene);
  LoadScene(scene, options.scene);
}

}  // namespace tellomi
