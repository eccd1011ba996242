/*
 * Builds the drawing services of one window in dependency order and takes them down in reverse.
 * Open gives up with null when the window or the renderer fails, and the half-built stack then
 * runs the same destructor. The shared pointers are published as the active graphics only once
 * every service exists.
 */
#include "platform/graphics/graphics_stack.h"

#include "platform/graphics/ui_hook.h"
#include "platform/render/renderer.h"
#include "platform/render/text.h"
#include "platform/render/texture_cache.h"

namespace tellomi {

std::unique_ptr<GraphicsStack> GraphicsStack::Open(const WindowOptions& options,
                                                   const std::string& assetsRoot) {
  std::unique_ptr<GraphicsStack> stack(new GraphicsStack());
  stack->window_ = Window::Create(options);
  if (!stack->window_) return nullptr;
  stack->renderer_ = Renderer::Create(*stack->window_);
  if (!stack->renderer_) return nullptr;
  stack->textures_ = std::make_unique<TextureCache>(*stack->renderer_, assetsRoot);
  stack->rasterizer_ = std::make_unique<TextRasterizer>();
  stack->texts_ = std::make_unique<TextCache>(*stack->renderer_, *stack->rasterizer_);
  stack->graphics_ = {stack->renderer_.get(), stack->textures_.get(), stack->rasterizer_.get(),
                      stack->texts_.get()};
  SetActiveGraphics(&stack->graphics_);
  return stack;
}

GraphicsStack::~GraphicsStack() {
  // Another stack may have become the active one since Open, so the pointer is cleared only if it
  // is still this stack's.
  if (ActiveGraphics() == &graphics_) SetActiveGraphics(nullptr);
  // The interface layer keeps textures of this renderer.
  if (renderer_) ReleaseUiLayer();
  texts_.reset();
  rasterizer_.reset();
  textures_.reset();
  renderer_.reset();
  window_.reset();
}

}  // namespace tellomi
