#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/render/draw_list.h"
#include "platform/render/text.h"
#include "platform/render/texture_cache.h"

namespace tellomi {
class Scene;
class Renderer;
}  // namespace tellomi

namespace tellomi::ui {

// Above every world layer: the interface is drawn over the world.
constexpr int kUiSortingLayer = 1 << 24;

// Pictures and text for the interface.
class UiAssets {
 public:
  virtual ~UiAssets() = default;
  // A texture for the picture drawn at `drawSize` pixels; a null texture draws plain colour.
  virtual SpriteTexture Sprite(std::string_view path, Vec2 drawSize) = 0;
  // The picture's own size; zero when unknown.
  virtual Vec2 SpriteSize(std::string_view path) = 0;
  // The text as a texture; zero size for nothing to draw.
  virtual TextTexture Text(std::string_view text, const TextStyle& style, Vec2 fitBox) = 0;
};

// Through the presenter's caches (which must outlive it).
class RendererUiAssets final : public UiAssets {
 public:
  RendererUiAssets(TextureCache& textures, TextCache& text) : textures_(textures), text_(text) {}
  SpriteTexture Sprite(std::string_view path, Vec2 drawSize) override {
    return textures_.Get(path, drawSize);
  }
  Vec2 SpriteSize(std::string_view path) override { return textures_.IntrinsicSize(path); }
  TextTexture Text(std::string_view text, const TextStyle& style, Vec2 fitBox) override {
    return text_.Get(text, style, fitBox);
  }

 private:
  TextureCache& textures_;
  TextCache& text_;
};

// Where a pass puts what it makes.
class UiSink {
 public:
  virtual ~UiSink() = default;
  virtual void Add(DrawItem item) = 0;
  virtual void PushClip(const RectI& rect) = 0;
  virtual void PopClip() = 0;
};

// Keeps the items, each clipped as the renderer would clip it (tests, tools).
class UiDrawList final : public UiSink {
 public:
  void Add(DrawItem item) override;
  void PushClip(const RectI& rect) override;
  void PopClip() override;
  std::vector<DrawItem> items;
  int maxClipDepth = 0;

 private:
  std::vector<RectI> clips_;
};

// Lays out and draws every active root canvas: canvases by sortOrder, inside each the tree in
// order (later siblings on top); scroll lists clip their children. Item order numbers are the
// pointer orders. Without assets images are plain colour and text is left out.
void BuildUi(Scene& scene, UiSink& sink, UiAssets* assets = nullptr);
// The same, straight into the renderer; call after the world has been submitted.
void DrawUi(Scene& scene, Renderer& renderer, UiAssets& assets);

// DrawUi with assets of its own (or the presenter's caches). Destroy before the Renderer.
class UiPass {
 public:
  explicit UiPass(Renderer& renderer);
  UiPass(Renderer& renderer, TextureCache& textures, TextCache& text);
  ~UiPass();
  UiPass(const UiPass&) = delete;
  UiPass& operator=(const UiPass&) = delete;

  void Draw(Scene& scene);

 private:
  Renderer& renderer_;
  std::unique_ptr<TextureCache> ownTextures_;
  std::unique_ptr<TextRasterizer> ownRasterizer_;
  std::unique_ptr<TextCache> ownText_;
  std::unique_ptr<RendererUiAssets> assets_;
};

}  // namespace tellomi::ui
