#pragma once

// Platform-internal: SDL objects behind a Renderer, for the texture and text caches.

#include <SDL.h>

#include "platform/render/renderer.h"

namespace tellomi {

SDL_Renderer* NativeRenderer(Renderer& renderer);
// Null for a texture packed into an atlas page: it has no SDL texture of its own.
SDL_Texture* NativeTexture(Renderer& renderer, TextureHandle texture);

}  // namespace tellomi
