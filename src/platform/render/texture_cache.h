#pragma once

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
// retried. Destroy before the Renderer.
class TextureCache {
 public:
  // Empty root: AssetsRoot().
  explicit TextureCache(Renderer& renderer, std::string assetsRoot = {});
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

  SpriteTexture Fail(const Key& key, std::string_view why);
  bool IsSvg(std::string_view path) const;

  Renderer& renderer_;
  std::string root_;
  std::map<Key, SpriteTexture> entries_;
  std::unordered_map<std::string, Vec2> intrinsic_;
  std::unordered_map<std::string, std::string> errors_;  // why an SVG had no size
  std::set<std::string> reported_;
  SpriteTexture placeholder_;
  int loads_ = 0;
};

}  // namespace tellomi
