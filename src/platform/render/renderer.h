#pragma once

#include <memory>
#include <string>

#include "platform/render/draw_list.h"
#include "platform/render/image.h"
#include "platform/window/window.h"

namespace tellomi {

struct FrameStats {
  int drawCalls = 0;  // geometry calls sent to SDL
  int items = 0;
  int triangles = 0;
  int targetSwitches = 0;
};

enum class TextureFilter { Linear, Nearest };

// Draws triangle lists sorted by their keys and batched by state. Everything is in pixels of the
// current target. Frame: BeginFrame, Submit..., (SaveScreenshot), EndFrame. Items submitted
// before SetTarget go to the previous target; the list is flushed at each switch.
class Renderer {
 public:
  // Null when no renderer can be made; the reason is logged. `window` must outlive it.
  static std::unique_ptr<Renderer> Create(Window& window);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // "software", "opengl"...
  std::string BackendName() const;
  // Size of the screen's drawable, in pixels.
  PixelSize OutputSize() const;
  // Size of whatever is drawn into now: the screen or a target texture.
  PixelSize TargetSize() const;

  // Switches to the screen and clears it.
  void BeginFrame(Color clear);
  // Queues an item; clipped to the innermost pushed clip rect, if any. Empty items are dropped.
  void Submit(DrawItem item);
  // Clip rect for the items submitted until the matching PopClip; nested ones intersect.
  void PushClip(const RectI& rect);
  void PopClip();
  // Sorts and draws everything queued so far to the current target.
  void Flush();
  // Flushes and presents. Stats of the frame move to LastFrameStats().
  void EndFrame();

  const FrameStats& CurrentStats() const;
  const FrameStats& LastFrameStats() const;

  // Textures. Pixels are straight-alpha RGBA. A failed creation gives a null handle (logged).
  // Small ones are packed into shared atlas pages, unseen by the caller: items drawing different
  // small textures then batch together.
  TextureHandle CreateTexture(const Image& image, TextureFilter filter = TextureFilter::Linear);
  // Same size as the texture; false when the handle or size does not fit.
  bool UpdateTexture(TextureHandle texture, const Image& image);
  // An off-screen target that can also be drawn as a texture. Starts transparent.
  TextureHandle CreateRenderTarget(int width, int height);
  void DestroyTexture(TextureHandle texture);
  bool IsValid(TextureHandle texture) const;
  PixelSize TextureSize(TextureHandle texture) const;
  int TextureCount() const;
  // Atlas pages now allocated, for diagnostics.
  int AtlasPageCount() const;
  // Side of an atlas page in pixels; 0 when small textures stand alone.
  int AtlasPageSide() const;

  // Flushes, then draws into `target` (null handle: the screen). A target is cleared when
  // `clear` is given.
  void SetTarget(TextureHandle target);
  void SetTarget(TextureHandle target, Color clear);
  TextureHandle CurrentTarget() const;

  // The liquid pass: `field`, a render target holding soft drops, becomes one surface in `out`
  // (a render target of the same size): `color` at coverage min(1, gain × (alpha − threshold)).
  // Flushes first; `field`'s alpha may be used up by it. Drawing stays on the current target.
  // False when either is not a render target or the back end lacks the blending it needs.
  bool ThresholdInto(TextureHandle field, TextureHandle out, float threshold, int gain,
                     Color color);

  // Flushes and reads the current target's pixels. Empty on failure.
  Image ReadPixels();
  // ReadPixels, written as PNG. Call before EndFrame: a presented frame may be gone.
  bool SaveScreenshot(const std::string& path);

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  explicit Renderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Writes an image as PNG; false (logged) on failure.
bool SavePng(const Image& image, const std::string& path);
// Reads any format SDL_image knows; empty on failure (logged).
Image LoadImageFile(const std::string& path);

}  // namespace tellomi
