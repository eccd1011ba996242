/*
 * Turns asset paths into textures and keeps them in one map under a byte budget. Both Get
 * overloads look up a key first and answer through Hit; on a miss they load the file and end in
 * Keep, or in Fail when that does not work. Hit, Keep and Fail stamp the slot from the shared
 * tick_, which gives the order of eviction. SVG sizes are remembered apart from the textures, so
 * they outlast an evicted picture.
 */
#include "platform/render/texture_cache.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/render/svg.h"

namespace tellomi {

TextureCache::TextureCache(Renderer& renderer, std::string assetsRoot, size_t byteBudget)
    : renderer_(renderer),
      root_(assetsRoot.empty() ? AssetsRoot() : std::move(assetsRoot)),
      byteBudget_(byteBudget) {}

TextureCache::~TextureCache() {
  Clear();
}

// Failed entries all share the placeholder's texture, so the loop skips them and it is destroyed
// once at the end. reported_ is kept: a broken file is tried again after this, but not logged
// again.
void TextureCache::Clear() {
  for (auto& [key, slot] : entries_) {
    if (!slot.tex.placeholder) renderer_.DestroyTexture(slot.tex.texture);
  }
  entries_.clear();
  bytes_ = 0;
  intrinsic_.clear();
  errors_.clear();
  if (placeholder_.texture) renderer_.DestroyTexture(placeholder_.texture);
  placeholder_ = {};
}

std::string TextureCache::FullPath(std::string_view path) const {
  if (!path.empty() && path.front() == '/') return std::string(path);
  return root_ + "/" + std::string(path);
}

bool TextureCache::IsSvg(std::string_view path) const {
  if (path.size() < 4) return false;
  std::string ext(path.substr(path.size() - 4));
  // The unsigned char parameter matters because std::tolower is undefined for negative values,
  // which bytes of a UTF-8 name can be.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".svg";
}

SpriteTexture TextureCache::Placeholder() {
  if (!placeholder_.texture) {
    Image img = MakePlaceholderImage(64);
    placeholder_.texture = renderer_.CreateTexture(img, TextureFilter::Nearest);
    placeholder_.width = img.width;
    placeholder_.height = img.height;
    placeholder_.placeholder = true;
  }
  return placeholder_;
}

// Storing the placeholder under the key turns later requests into hits, so the file is not read
// again until Clear. The log goes by path alone, so an SVG that fails in several buckets is
// reported once.
SpriteTexture TextureCache::Fail(const Key& key, std::string_view why) {
  if (reported_.insert(key.path).second) LogWarn("Picture {} unusable: {}", key.path, why);
  SpriteTexture p = Placeholder();
  entries_[key] = Slot{p, ++tick_};
  return p;
}

SpriteTexture TextureCache::Hit(Slot& slot) {
  slot.used = ++tick_;
  return slot.tex;
}

// Callers come here only after a lookup missed, so the key's bytes are not counted twice. Eviction
// destroys textures already handed out, so fetch through Get for each use rather than storing the
// result.
SpriteTexture TextureCache::Keep(const Key& key, SpriteTexture t) {
  auto bytesOf = [](const SpriteTexture& x) {
    return x.placeholder ? size_t{0} : size_t(x.width) * size_t(x.height) * 4;
  };
  entries_[key] = Slot{t, ++tick_};
  bytes_ += bytesOf(t);
  // With the default budget of 50,331,648 bytes, six pictures of 1080x1920 take 49,766,400 and
  // fit; a seventh pushes out the one used longest ago.
  while (bytes_ > byteBudget_) {
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      // Placeholders hold no counted bytes and share one texture, so evicting one would free
      // nothing and break the others.
      if (it->second.tex.placeholder ||
          (it->first.path == key.path && it->first.bucket == key.bucket))
        continue;
      if (oldest == entries_.end() || it->second.used < oldest->second.used) oldest = it;
    }
    if (oldest == entries_.end()) break;  // only this picture left: keep it over the budget
    bytes_ -= bytesOf(oldest->second.tex);
    renderer_.DestroyTexture(oldest->second.tex.texture);
    entries_.erase(oldest);
  }
  return t;
}

Vec2 TextureCache::IntrinsicSize(std::string_view path) {
  std::string p(path);
  if (auto it = intrinsic_.find(p); it != intrinsic_.end()) return it->second;
  Vec2 size;
  if (IsSvg(path)) {
    std::string error;
    SvgInfo info = ReadSvgInfo(FullPath(path), &error);
    if (info.ok) {
      size = {info.width, info.height};
    } else {
      errors_[p] = error;
    }
  } else {
    // A bitmap's size is learnt by loading it in full, which also caches its texture.
    SpriteTexture t = Get(path);
    if (!t.placeholder) size = {static_cast<float>(t.width), static_cast<float>(t.height)};
  }
  // A zero size is stored too, so an unreadable file is not opened again for its size.
  intrinsic_[p] = size;
  return size;
}

float TextureCache::Aspect(std::string_view path) {
  Vec2 s = IntrinsicSize(path);
  return s.x > 0 && s.y > 0 ? s.x / s.y : 1.0f;
}

SpriteTexture TextureCache::Get(std::string_view path) {
  // The own size still passes through the buckets, so the texture may be larger than the picture's
  // own size.
  if (IsSvg(path)) return Get(path, IntrinsicSize(path));
  Key key{std::string(path), 0};
  if (auto it = entries_.find(key); it != entries_.end()) return Hit(it->second);
  ++loads_;
  Image img = LoadImageFile(FullPath(path));
  if (img.Empty()) return Fail(key, "cannot be decoded");
  SpriteTexture t;
  t.texture = renderer_.CreateTexture(img);
  if (!t.texture) return Fail(key, "no texture");
  t.width = img.width;
  t.height = img.height;
  return Keep(key, t);
}

SpriteTexture TextureCache::Get(std::string_view path, Vec2 drawSize) {
  if (!IsSvg(path)) return Get(path);
  Vec2 own = IntrinsicSize(path);
  if (own.x <= 0 || own.y <= 0) {
    // Without a size no bucket can be worked out, so one entry under bucket 0 serves every draw
    // size.
    Key key{std::string(path), 0};
    if (auto it = entries_.find(key); it != entries_.end()) return Hit(it->second);
    auto why = errors_.find(key.path);
    return Fail(key, why != errors_.end() && !why->second.empty() ? why->second : "unreadable");
  }
  // Scale the picture up until it covers drawSize, then round its long side to a bucket.
  float scale = std::max(drawSize.x / own.x, drawSize.y / own.y);
  // Written as a negation so that NaN falls back to 1 along with zero and negative scales.
  if (!(scale > 0)) scale = 1;
  float longSide = std::max(own.x, own.y) * scale;
  int bucket = SvgSizeBucket(longSide);
  Key key{std::string(path), bucket};
  if (auto it = entries_.find(key); it != entries_.end()) return Hit(it->second);
  // A 100x50 picture drawn at 150x100 needs scale max(1.5, 2) = 2, a long side of 200. Were the
  // bucket 256, k would be 2.56 and the texture 256x128.
  float k = bucket / std::max(own.x, own.y);
  int w = std::max(1, static_cast<int>(std::lround(own.x * k)));
  int h = std::max(1, static_cast<int>(std::lround(own.y * k)));
  ++loads_;
  Image img;
  std::string error;
  if (!RasterizeSvg(FullPath(path), w, h, img, &error)) return Fail(key, error);
  SpriteTexture t;
  t.texture = renderer_.CreateTexture(img);
  if (!t.texture) return Fail(key, "no texture");
  t.width = w;
  t.height = h;
  return Keep(key, t);
}

}  // namespace tellomi
