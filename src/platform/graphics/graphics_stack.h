#pragma once

#include <memory>
#include <string>

#include "platform/graphics/graphics.h"
#include "platform/window/window.h"

namespace tellomi {

class Renderer;
class TextureCache;
class TextRasterizer;
class TextCache;

// One window's drawing services, made together and made the active graphics: the window (or
// off-screen image), its renderer, the picture cache and the text caches. Scenes that draw with
// them must be destroyed first.
class GraphicsStack {
 public:
  // Null when no window or renderer can be made; the reason is logged.
  // `assetsRoot` is where pictures are read (empty: the game's assets).
  static std::unique_ptr<GraphicsStack> Open(const WindowOptions& options,
                                             const std::string& assetsRoot = {});
  ~GraphicsStack();
  GraphicsStack(const GraphicsStack&) = delete;
  GraphicsStack& operator=(const GraphicsStack&) = delete;

  Window& GetWindow() { return *window_; }
  Renderer& GetRenderer() { return *renderer_; }
  Graphics& Get() { return graphics_; }

 private:
  GraphicsStack() = default;
  std::unique_ptr<Window> window_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<TextureCache> textures_;
  std::unique_ptr<TextRasterizer> rasterizer_;
  std::unique_ptr<TextCache> texts_;
  Graphics graphics_;
};

}  // namespace tellomi
