#include "flow/game_setup.h"

#include "platform/content/scene_io.h"
#include "platform/core/log.h"

namespace tellomi {

void SetUpGame(Scene& scene, const AppOptions& options) {
  LogInfo("loading {}", options.scene);
  LoadScene(scene, options.scene);
}

}  // namespace tellomi
