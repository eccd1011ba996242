#pragma once

#include "platform/app/app.h"

namespace tellomi {

// Loads the game's first scene into the running engine.
void SetUpGame(Scene& scene, const AppOptions& options);

}  // namespace tellomi
