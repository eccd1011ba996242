/*
 * Turns sprites, polylines and polygons into draw items in screen space. Each Draw works out its
 * shape in local or world units, maps the points through the transform and ctx.ToScreen, asks the
 * texture cache for a picture of about the drawn size, and submits a single item with the
 * drawable's sorting keys. Scrolling and repeating pictures are handled by cutting the geometry,
 * so that texture coordinates stay within one repeat. The polygon renderer also keeps its
 * triangles between frames, in local units, and rebuilds them only when the shape or tiling
 * changes.
 */
#include "platform/graphics/renderers.h"

#include <array>
#include <cmath>

#include "platform/geometry/triangulate.h"
#include "platform/render/renderer.h"
#include "platform/render/texture_cache.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/view/camera.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(SpriteRenderer);
TELLOMI_REGISTER_COMPONENT(LineRenderer);
TELLOMI_REGISTER_COMPONENT(MeshRenderer2D);

namespace {

constexpr float kPictureUnitsPerWorldUnit = 256;  // the art is drawn 256 units to a world unit

Color LerpColor(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

// Where a shifted picture repeats across a quad: pieces of the quad (fractions 0..1 along it)
// and the texture coordinates each shows, all within 0..1 so an atlas part never bleeds into
// its neighbours.
struct WrapPiece {
  float from, to;  // along the quad
  float t0, t1;    // along the texture
};

// Returns how many pieces were written, 1 or 2. An offset of 0.25 gives quad 0..0.75 showing
// texture 0.25..1, then quad 0.75..1 showing 0..0.25. Taking the floor away brings any offset into
// one repeat, so -0.25 acts as 0.75.
int WrapPieces(float offset, bool flip, WrapPiece out[2]) {
  const float o = offset - std::floor(offset);
  int n = 0;
  if (o == 0) {
    out[n++] = {0, 1, 0, 1};
  } else {
    out[n++] = {0, 1 - o, o, 1};
    out[n++] = {1 - o, 1, 0, o};
  }
  // Flipping mirrors each piece's place on the quad and swaps its texture ends. With offset 0.25
  // the first piece becomes quad 0.25..1 showing texture 1 down to 0.25, so the scrolled picture
  // is mirrored as a whole.
  if (flip) {
    for (int i = 0; i < n; ++i) out[i] = {1 - out[i].to, 1 - out[i].from, out[i].t1, out[i].t0};
  }
  return n;
}

// `box` is x0, y0, x1, y1 in the sprite's local units; texture v runs down the picture.
void AppendWrappedQuad(DrawItem& item, const Affine2D& m, WorldDrawContext& ctx,
                       const std::array<float, 4>& box, Vec2 offset, Color color, bool flipX,
                       bool flipY) {
  WrapPiece across[2], up[2];
  const int nx = WrapPieces(offset.x, flipX, across);
  const int ny = WrapPieces(offset.y, flipY, up);
  const float w = box[2] - box[0], h = box[3] - box[1];
  // One quad for each pair of pieces: one when neither axis is shifted, two when one is, four when
  // both are.
  for (int i = 0; i < nx; ++i) {
    for (int j = 0; j < ny; ++j) {
      const float xa = box[0] + across[i].from * w, xb = box[0] + across[i].to * w;
      const float ya = box[1] + up[j].from * h, yb = box[1] + up[j].to * h;
      const QuadCorners c = {ctx.ToScreen(m.Apply({xa, yb})), ctx.ToScreen(m.Apply({xb, yb})),
                             ctx.ToScreen(m.Apply({xb, ya})), ctx.ToScreen(m.Apply({xa, ya}))};
      // Offsets count up the picture; texture rows count down it.
      AppendQuad(item, c, color, {across[i].t0, 1 - up[j].t1, across[i].t1, 1 - up[j].t0});
    }
  }
}

}  // namespace

Vec2 SpriteRenderer::LocalSize() const {
  // One non-zero component is enough for `size` to be taken as it stands, so the other is then not
  // filled in from the picture.
  if (size.x != 0 || size.y != 0) return size;
  Graphics* g = ActiveGraphics();
  if (!g || !g->textures || sprite.empty()) return {1, 1};
  Vec2 px = g->textures->IntrinsicSize(sprite);
  if (px.x <= 0 || px.y <= 0) return {1, 1};
  // A picture of 512 by 256 units comes out as 2 by 1 world units.
  return px / kPictureUnitsPerWorldUnit;
}

void SpriteRenderer::Draw(WorldDrawContext& ctx) {
  if (color.a <= 0) return;
  Vec2 s = LocalSize();
  const Affine2D& m = GetTransform().WorldMatrix();
  // The pivot lands on the local origin: with a width of 2, pivot 0.5 spans -1..1 and pivot 0
  // spans 0..2.
  float x0 = -pivot.x * s.x, x1 = (1 - pivot.x) * s.x;
  float y0 = -pivot.y * s.y, y1 = (1 - pivot.y) * s.y;
  QuadCorners corners = {ctx.ToScreen(m.Apply({x0, y1})), ctx.ToScreen(m.Apply({x1, y1})),
                         ctx.ToScreen(m.Apply({x1, y0})), ctx.ToScreen(m.Apply({x0, y0}))};
  // Measured along the top and right edges after the transform, so scale counts and rotation does
  // not distort the size asked of the texture cache.
  Vec2 drawPx{Vec2::Distance(corners[0], corners[1]), Vec2::Distance(corners[1], corners[2])};
  TextureHandle tex;
  if (!sprite.empty() && ctx.graphics.textures) tex = ctx.graphics.textures->Get(sprite, drawPx).texture;
  DrawItem item;
  if (textureOffset.x == 0 && textureOffset.y == 0) {
    item = MakeQuad(corners, color, tex, {}, flipX, flipY);
  } else {
    item.texture = tex;
    AppendWrappedQuad(item, m, ctx, {x0, y0, x1, y1}, textureOffset, color, flipX, flipY);
  }
  ApplyKeys(item, Keys());
  ctx.graphics.renderer->Submit(std::move(item));
}

// `half` and `colors` are indexed in step with `pts`, so each needs at least as many entries. New
// vertices are numbered from the current end of `out`, which lets several strips share an item.
void BuildLineStrip(const std::vector<Vec2>& pts, const std::vector<float>& half,
                    const std::vector<Color>& colors, bool roundJoins, DrawItem& out) {
  size_t n = pts.size();
  if (n < 2) return;
  // Each segment is its own quad; joins are filled with a fan so bends stay smooth.
  for (size_t i = 0; i + 1 < n; ++i) {
    Vec2 a = pts[i], b = pts[i + 1];
    Vec2 dir = (b - a).Normalized();
    // Coincident points have no direction and so no normal to widen along; the segment is left
    // out.
    if (dir.SqrLength() == 0) continue;
    Vec2 nrm{-dir.y, dir.x};
    int base = static_cast<int>(out.vertices.size());
    out.vertices.push_back({a + nrm * half[i], colors[i], {0, 0}});
    out.vertices.push_back({b + nrm * half[i + 1], colors[i + 1], {1, 0}});
    out.vertices.push_back({b - nrm * half[i + 1], colors[i + 1], {1, 1}});
    out.vertices.push_back({a - nrm * half[i], colors[i], {0, 1}});
    out.indices.insert(out.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  if (!roundJoins) return;
  // Round caps and joins: a small fan at every point.
  constexpr int kSides = 10;
  for (size_t i = 0; i < n; ++i) {
    float r = half[i];
    if (r < 0.75f) continue;  // thinner than a pixel and a half: not worth it
    int centre = static_cast<int>(out.vertices.size());
    out.vertices.push_back({pts[i], colors[i], {0.5f, 0.5f}});
    for (int k = 0; k < kSides; ++k) {
      float ang = 2 * kPi * k / kSides;
      out.vertices.push_back({pts[i] + Vec2{std::cos(ang), std::sin(ang)} * r, colors[i], {0.5f, 0.5f}});
    }
    // The modulo joins the last rim vertex back to the first and closes the fan.
    for (int k = 0; k < kSides; ++k)
      out.indices.insert(out.indices.end(),
                         {centre, centre + 1 + k, centre + 1 + (k + 1) % kSides});
  }
}

void LineRenderer::Draw(WorldDrawContext& ctx) {
  if (points.size() < 2) return;
  const Affine2D& m = GetTransform().WorldMatrix();
  std::vector<Vec2> world;
  world.reserve(points.size());
  for (const Vec3& p : points) world.push_back(useWorldSpace ? p.xy() : m.Apply(p.xy()));
  // Distance travelled up to each point, in world units. Points at x = 0, 1 and 4 give 0, 1 and 4,
  // so the middle one is blended at 0.25 by length, not at 0.5 by index.
  std::vector<float> along(world.size(), 0);
  for (size_t i = 1; i < world.size(); ++i)
    along[i] = along[i - 1] + Vec2::Distance(world[i - 1], world[i]);
  // When all points coincide the length is zero, and 1 stands in to avoid dividing by it.
  float total = along.back() > 0 ? along.back() : 1;
  std::vector<Vec2> screen;
  std::vector<float> half;
  std::vector<Color> colors;
  for (size_t i = 0; i < world.size(); ++i) {
    float t = along[i] / total;
    screen.push_back(ctx.ToScreen(world[i]));
    half.push_back((startWidth + (endWidth - startWidth) * t) * 0.5f * ctx.pixelsPerUnit);
    colors.push_back(LerpColor(startColor, endColor, t));
  }
  DrawItem item;
  ApplyKeys(item, Keys());
  TextureHandle tex;
  if (!texture.empty() && ctx.graphics.textures) {
    float w = std::max(startWidth, endWidth) * ctx.pixelsPerUnit;
    tex = ctx.graphics.textures->Get(texture, {w * 4, w}).texture;
  }
  if (!tex || textureMode == LineTextureMode::Stretch) {
    // Fan vertices all carry the centre texture coordinate and would show as flat discs on a
    // textured line, so joins are filled only without a picture.
    BuildLineStrip(screen, half, colors, roundJoins && !tex, item);
    if (tex)  // stretch: u runs once along the whole line
      for (size_t v = 0; v < item.vertices.size(); ++v) item.vertices[v].uv.x = 0;
    item.texture = tex;
    ctx.graphics.renderer->Submit(std::move(item));
    return;
  }
  // Tiled: cut the line at every repeat so texture coordinates stay within 0..1.
  float tile = tileLength > 0 ? tileLength : 1;
  // Brought into 0..1 because fmod keeps the sign of its input, and a negative offset would give a
  // negative u0.
  float offset = textureOffset.x - std::floor(textureOffset.x);
  for (size_t i = 0; i + 1 < world.size(); ++i) {
    float segLen = along[i + 1] - along[i];
    if (segLen <= 0) continue;
    float d = 0;
    // Each pass emits one quad that ends at the next repeat or at the segment's end. With tile 1,
    // offset 0.25 and a first segment of 1.5, the first quad covers 0..0.75 with u 0.25..1, and
    // the second covers 0.75..1.5 with u 0..0.75. Width and colour are interpolated at both cuts,
    // so the taper runs on unbroken.
    while (d < segLen) {
      float u0 = std::fmod((along[i] + d) / tile + offset, 1.0f);
      // A cut that lands a hair short of a repeat is the start of the next one.
      if (1 - u0 < 1e-4f) u0 = 0;
      float step = std::min(segLen - d, (1 - u0) * tile);
      float ta = d / segLen, tb = (d + step) / segLen;
      Vec2 a = Vec2::Lerp(screen[i], screen[i + 1], ta), b = Vec2::Lerp(screen[i], screen[i + 1], tb);
      float ha = half[i] + (half[i + 1] - half[i]) * ta, hb = half[i] + (half[i + 1] - half[i]) * tb;
      Color ca = LerpColor(colors[i], colors[i + 1], ta), cb = LerpColor(colors[i], colors[i + 1], tb);
      Vec2 dir = (b - a).Normalized();
      Vec2 nrm{-dir.y, dir.x};
      float u1 = std::min(u0 + step / tile, 1.0f);
      int base = static_cast<int>(item.vertices.size());
      item.vertices.push_back({a + nrm * ha, ca, {u0, 0}});
      item.vertices.push_back({b + nrm * hb, cb, {u1, 0}});
      item.vertices.push_back({b - nrm * hb, cb, {u1, 1}});
      item.vertices.push_back({a - nrm * ha, ca, {u0, 1}});
      item.indices.insert(item.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
      d += step;
    }
  }
  item.texture = tex;
  ctx.graphics.renderer->Submit(std::move(item));
}

void MeshRenderer2D::SetOutline(std::vector<Vec2> points) { outline = std::move(points); }

void MeshRenderer2D::DrawTiled(WorldDrawContext& ctx) {
  // The triangles are in local units, so moving or turning the object does not rebuild them; only
  // a new outline, scale or offset does.
  if (outline != cachedOutline_ || !(textureScale == cachedScale_) ||
      !(textureOffset == cachedOffset_)) {
    cachedOutline_ = outline;
    cachedScale_ = textureScale;
    cachedOffset_ = textureOffset;
    indices_.clear();
    tiled_ = TileTriangles(outline, textureScale, textureOffset);
  }
  if (tiled_.empty()) return;
  const Affine2D& m = GetTransform().WorldMatrix();
  DrawItem item;
  ApplyKeys(item, Keys());
  item.vertices.reserve(tiled_.size());
  // Pictures are stored top row first: v runs down.
  for (const TiledVertex& t : tiled_)
    item.vertices.push_back({ctx.ToScreen(m.Apply(t.position)), color, {t.uv.x, 1 - t.uv.y}});
  if (!texture.empty() && ctx.graphics.textures) {
    // One repeat covers 1 / textureScale local units: a scale of 2 repeats every 0.5 units, which
    // is 50 pixels at 100 pixels per unit.
    const Vec2 repeat{1 / textureScale.x, 1 / textureScale.y};
    item.texture = ctx.graphics.textures->Get(texture, repeat * ctx.pixelsPerUnit).texture;
  }
  ctx.graphics.renderer->Submit(std::move(item));
}

void MeshRenderer2D::Draw(WorldDrawContext& ctx) {
  if (outline.size() < 3) return;
  if (textureMode == LineTextureMode::Tile) {
    DrawTiled(ctx);
    return;
  }
  // Both modes share cachedOutline_. Emptying it makes the comparison below fail, since the
  // outline has at least three points here, and so the indices dropped by the tiled path are built
  // again.
  if (!tiled_.empty()) {
    tiled_.clear();
    cachedOutline_.clear();
    cachedScale_ = {};  // never a valid tiling scale, so the next tiled draw rebuilds
  }
  if (outline != cachedOutline_) {
    cachedOutline_ = outline;
    indices_.clear();
    for (auto& tri : Triangulate(outline)) indices_.insert(indices_.end(), tri.begin(), tri.end());
  }
  if (indices_.empty()) return;
  Vec2 lo = outline[0], hi = outline[0];
  for (Vec2 p : outline) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  // The floor keeps the division below defined for an outline with no width or no height.
  Vec2 span{std::max(hi.x - lo.x, 1e-6f), std::max(hi.y - lo.y, 1e-6f)};
  const Affine2D& m = GetTransform().WorldMatrix();
  DrawItem item;
  ApplyKeys(item, Keys());
  // Vertices go in outline order because the cached indices refer to positions in it. With x
  // running from -1 to 3, a point at x = 1 gets u 0.5, and the highest point gets v 0.
  for (Vec2 p : outline)
    item.vertices.push_back(
        {ctx.ToScreen(m.Apply(p)), color, {(p.x - lo.x) / span.x, 1 - (p.y - lo.y) / span.y}});
  item.indices = indices_;
  if (!texture.empty() && ctx.graphics.textures)
    item.texture = ctx.graphics.textures->Get(texture, span * ctx.pixelsPerUnit).texture;
  ctx.graphics.renderer->Submit(std::move(item));
}

}  // namespace tellomi
