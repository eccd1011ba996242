#pragma once

// Platform-internal: lets the renderer reach the SDL objects behind a Window.

#include <SDL.h>

#include "platform/window/window.h"

namespace tellomi {

// Null in headless mode.
SDL_Window* NativeWindow(Window& window);
// The off-screen image in headless mode, else null.
SDL_Surface* HeadlessSurface(Window& window);
// The dummy and offscreen drivers: trying GL there only fails, after creating and dropping windows.
bool VideoDriverLacksGpu();

}  // namespace tellomi
