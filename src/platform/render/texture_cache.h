#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/render/renderer.h"

namespace tellomi {

struct SpriteTexture {
  TextureHandle texture;
  int width = 0;  // pixels of the texture
  int height = 0;
  bool placeholder = false;  // the file was missing or broken
};

// Pictures from the assets folder as textures. SVGs are rasterised at the size they are drawn,
// rounded up to a size bucket and cached per (path, bucket); PNG and other bitmaps load once at
// their own size. A missing or broken file gives the placeholder and one log line; it is not
// retried. The textures' pixels stay under a byte budget: past it the least recently used go
// first (they are made again when next drawn). Destroy before the Renderer.
class TextureCache {
 public:
  // About six full screens of pictures at 1080x1920.
  static constexpr size_t kDefaultByteBudget = size_t{48} << 20;

  // Empty root: AssetsRoot().
  explicit TextureCache(Renderer& renderer, std::string assetsRoot = {},
                        size_t byteBudget = kDefaultByteBudget);
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // A texture fit to be drawn at `drawSize` pixels (the larger need of the two wins, the aspect
  // is the picture's own).
  SpriteTexture Get(std::string_view path, Vec2 drawSize);
  // At the picture's own size (SVG: one pixel per user unit).
  SpriteTexture Get(std::string_view path);

  // The picture's own size: SVG viewBox (or width/height), bitmap pixels. Zero when unreadable.
  Vec2 IntrinsicSize(std::string_view path);
  // Width over height; 1 when unknown.
  float Aspect(std::string_view path);

  SpriteTexture Placeholder();
  // Drops every texture; the next Get loads again.
  void Clear();

  const std::string& Root() const { return root_; }
  std::string FullPath(std::string_view path) const;
  int CachedCount() const { return static_cast<int>(entries_.size()); }
  // Pixels held by the cached textures, 4 bytes each (the placeholder not counted).
  size_t CachedBytes() const { return bytes_; }
  // How many times a file was rasterised or decoded; tells whether caching works.
  int LoadCount() const { return loads_; }

 private:
  struct Key {
    std::string path;
    int bucket = 0;  // 0 for bitmaps
    bool operator<(const Key& o) const {
      return path != o.path ? path < o.path : bucket < o.bucket;
    }
  };

  struct Slot {
    SpriteTexture tex;
    uint64_t used = 0;  // tick_ when last handed out
  };

  SpriteTexture Fail(const Key& key, std::string_view why);
  SpriteTexture Hit(Slot& slot);
  // Keeps `t` and drops the least recently used others while over the budget.
  SpriteTexture Keep(const Key& key, SpriteTexture t);
  bool IsSvg(std::string_view path) const;

  Renderer& renderer_;
  std::string root_;
  std::map<Key, Slot> entries_;
  size_t byteBudget_;
  size_t bytes_ = 0;
  uint64_t tick_ = 0;
  std::unordered_map<std::string, Vec2> intrinsic_;
  std::unordered_map<std::string, std::string> errors_;  // why an SVG had no size
  std::set<std::string> reported_;
  SpriteTexture placeholder_;
  int loads_ = 0;
};

}  // namespace tellomi
