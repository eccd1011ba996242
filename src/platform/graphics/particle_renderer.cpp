#include "platform/graphics/particle_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/render/renderer.h"
#include "platform/render/texture_cache.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(ParticleRenderer);

namespace {

constexpr int kDotSides = 10;

// Unit circle once, instead of sin/cos per particle and vertex.
const std::array<Vec2, kDotSides>& DotRing() {
  static const std::array<Vec2, kDotSides> ring = [] {
    std::array<Vec2, kDotSides> r;
    for (int k = 0; k < kDotSides; ++k) {
      float a = 2 * kPi * static_cast<float>(k) / kDotSides;
      r[static_cast<size_t>(k)] = {std::cos(a), std::sin(a)};
    }
    return r;
  }();
  return ring;
}

// A bright core that fades out to the rim: a centre, a ring at half the radius and a clear rim.
void AppendSoftDot(DrawItem& item, Vec2 centre, float radius, Color color) {
  const auto& ring = DotRing();
  int base = static_cast<int>(item.vertices.size());
  Color mid{color.r, color.g, color.b, color.a * 0.7f};
  Color rim{color.r, color.g, color.b, 0};
  item.vertices.push_back({centre, color, {0.5f, 0.5f}});
  for (Vec2 d : ring) item.vertices.push_back({centre + d * (radius * 0.5f), mid, {0.5f, 0.5f}});
  for (Vec2 d : ring) item.vertices.push_back({centre + d * radius, rim, {0.5f, 0.5f}});
  for (int k = 0; k < kDotSides; ++k) {
    int a = base + 1 + k, b = base + 1 + (k + 1) % kDotSides;
    int oa = a + kDotSides, ob = b + kDotSides;
    item.indices.insert(item.indices.end(), {base, a, b, a, oa, ob, a, ob, b});
  }
}

}  // namespace

void ParticleRenderer::Draw(WorldDrawContext& ctx) {
  const ParticleSystem* system = GetComponent<ParticleSystem>();
  if (!system || system->ParticleCount() == 0) return;
  const ParticleSettings& s = system->settings;
  DrawKeys keys = Keys();
  keys.order += s.sortingOrder;
  const float ppu = ctx.pixelsPerUnit;
  // The largest a particle gets, so one texture size serves the whole system.
  const float maxSize = std::max(s.size.x, s.size.y) * std::max(s.sizeOverLife.x, s.sizeOverLife.y);

  std::vector<DrawItem> items;  // one per picture
  struct Look {
    std::string_view path;  // empty: the dot
    float aspect = 1;       // width over height of the picture
  };
  std::vector<Look> looks;
  for (const Particle& p : system->Particles()) {
    if (p.color.a <= 0 || p.size <= 0) continue;
    std::string_view path = system->SpritePath(p);
    size_t slot = 0;
    while (slot < looks.size() && looks[slot].path != path) ++slot;
    if (slot == looks.size()) {
      Look look{path};
      TextureHandle texture;
      std::string_view picture = path.empty() ? std::string_view(dotSprite) : path;
      if (!picture.empty() && ctx.graphics.textures) {
        float px = std::max(maxSize * ppu, 4.0f);
        SpriteTexture t = ctx.graphics.textures->Get(picture, {px, px});
        // A missing dot picture falls back to the fan rather than the placeholder.
        if (!(path.empty() && t.placeholder)) texture = t.texture;
        if (!path.empty()) look.aspect = ctx.graphics.textures->Aspect(picture);
      }
      looks.push_back(look);
      DrawItem item;
      ApplyKeys(item, keys);
      item.texture = texture;
      item.blend = blend;
      size_t perParticle = !texture ? 1 + 2 * kDotSides : path.empty() ? 8 : 4;
      item.vertices.reserve(system->ParticleCount() * perParticle);
      items.push_back(std::move(item));
    }
    DrawItem& item = items[slot];
    Vec2 centre = ctx.ToScreen(p.position);
    float half = p.size * 0.5f * ppu;
    if (!item.texture) {
      AppendSoftDot(item, centre, half, p.color);
      continue;
    }
    if (path.empty()) {
      // Halo, then core; a dot looks the same at any angle, so it stays upright.
      Color halo{p.color.r, p.color.g, p.color.b, p.color.a * 0.4f};
      Color core{p.color.r, p.color.g, p.color.b, p.color.a * 0.75f};
      for (auto [r, c] : {std::pair{half, halo}, std::pair{half * 0.6f, core}}) {
        AppendQuad(item,
                   {centre + Vec2{-r, -r}, centre + Vec2{r, -r}, centre + Vec2{r, r},
                    centre + Vec2{-r, r}},
                   c);
      }
      continue;
    }
    // `size` is the picture's longer side.
    float aspect = looks[slot].aspect > 0 ? looks[slot].aspect : 1;
    float halfW = half, halfH = half;
    if (aspect >= 1)
      halfH /= aspect;
    else
      halfW *= aspect;
    // World angles turn anticlockwise; the screen's y points down.
    float rad = p.rotation * kPi / 180.0f;
    float c = std::cos(rad), sn = std::sin(rad);
    Vec2 right{c * halfW, -sn * halfW};
    Vec2 up{-sn * halfH, -c * halfH};
    AppendQuad(item,
               {centre - right + up, centre + right + up, centre + right - up, centre - right - up},
               p.color);
  }
  for (DrawItem& item : items) ctx.graphics.renderer->Submit(std::move(item));
}

}  // namespace tellomi
