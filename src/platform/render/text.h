#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/render/image.h"
#include "platform/render/renderer.h"
#include "platform/render/text_layout.h"

namespace tellomi {

enum class FontFace {
  Display,   // Comfortaa Bold: titles, buttons, big numbers
  Body,      // DejaVu Sans
  BodyBold,  // DejaVu Sans Bold
};

struct TextStyle {
  FontFace font = FontFace::Body;
  float size = 32;  // pixels
  Color color = Color::Hex(0x2B2D42);
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  float wrapWidth = 0;  // pixels; 0 wraps only at "\n"
  float lineSpacing = 1;
  float outline = 0;  // pixels around each glyph; 0 for none
  Color outlineColor = Color::Hex(0x2B2D42);
  Vec2 shadowOffset;  // pixels, y down; no shadow when zero
  Color shadowColor{0, 0, 0, 0.35f};
  bool richText = true;  // <color=...> and <size=...> tags
  // With a box to fit: shrink (never grow) until the text fits, not below minSize.
  bool bestFit = false;
  float minSize = 10;
};

struct RenderedText {
  Image image;
  TextLayout layout;
  float scale = 1;  // of the style's sizes, below 1 after best fit
  Vec2 origin;      // where the layout's (0, 0) is in the image (room for outline and shadow)
};

// Lays out and rasterises text with SDL_ttf. Glyphs the main font lacks come from the CJK
// fallback font. Needs no window or renderer. Missing font files are logged once; text in them
// comes out empty.
class TextRasterizer {
 public:
  TextRasterizer();
  ~TextRasterizer();
  TextRasterizer(const TextRasterizer&) = delete;
  TextRasterizer& operator=(const TextRasterizer&) = delete;

  // False when SDL_ttf did not start or no font could be opened.
  bool Ready();

  TextLayout Layout(std::string_view text, const TextStyle& style, float scale = 1);
  // Size of the image Rasterize would make, padding for outline and shadow included.
  Vec2 Measure(std::string_view text, const TextStyle& style, float scale = 1);
  // The largest scale (at most 1, in whole-pixel size steps down to style.minSize) at which the
  // text fits `box`; the minimum when even that does not fit.
  float FitScale(std::string_view text, const TextStyle& style, Vec2 box);
  RenderedText Rasterize(std::string_view text, const TextStyle& style, float scale = 1);

  static std::string FontFile(FontFace face);
  static std::string FallbackFontFile();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

struct TextTexture {
  TextureHandle texture;
  int width = 0;
  int height = 0;
  float scale = 1;
};

// Text textures kept until their text or style changes, least recently used dropped first.
// Destroy before the Renderer.
class TextCache {
 public:
  // Long lists of changing labels (scores, timers) stay under both limits.
  static constexpr size_t kDefaultByteBudget = size_t{16} << 20;
  TextCache(Renderer& renderer, TextRasterizer& rasterizer, size_t capacity = 256,
            size_t byteBudget = kDefaultByteBudget);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // `fitBox` only matters with style.bestFit. Empty text gives a null texture.
  TextTexture Get(std::string_view text, const TextStyle& style, Vec2 fitBox = {});
  // Places the text in `box` by the style's alignment (a zero-size box anchors at its corner)
  // and submits it. Returns where it went, in whole pixels.
  RectF Draw(std::string_view text, const TextStyle& style, const RectF& box,
             const DrawKeys& keys = {}, Color tint = Color::White());

  void Clear();
  size_t Count() const { return lru_.size(); }
  size_t Capacity() const { return capacity_; }
  // Pixels of the cached labels, 4 bytes each.
  size_t CachedBytes() const { return bytes_; }
  // How many times text was rasterised; stays flat while nothing changes.
  int RasterCount() const { return rasterCount_; }

 private:
  struct Entry {
    std::string key;
    TextTexture value;
  };
  Renderer& renderer_;
  TextRasterizer& rasterizer_;
  size_t capacity_;
  size_t byteBudget_;
  size_t bytes_ = 0;
  std::list<Entry> lru_;  // front: most recent
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  int rasterCount_ = 0;
};

}  // namespace tellomi
