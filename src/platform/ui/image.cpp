/*
 * Builds the triangles for an image and works out the texture size it wants. BuildImageGeometry
 * picks one path: nine patches for a sliced image, a cut quad or a fan for a filled one, otherwise
 * a single quad. Positions are in screen pixels with y down, and texture coordinates run from 0 to
 * 1 with v down as well. An empty rect gives an item with a texture but no triangles.
 */
#include "platform/ui/image.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/registry.h"

namespace tellomi::ui {

TELLOMI_REGISTER_COMPONENT(Image);

namespace {

bool KnownSize(Vec2 s) {
  return s.x > 0 && s.y > 0;
}

// Drops pieces without area, such as the outer strips of a sliced image whose border is zero on
// one axis.
void AddRect(DrawItem& item, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
             float v1, Color color) {
  if (x1 - x0 <= 0 || y1 - y0 <= 0) return;
  AppendQuad(item, RectCorners({x0, y0, x1 - x0, y1 - y0}), color, {u0, v0, u1, v1});
}

// The known size matters because Sliced divides by it.
bool IsSliced(const Image& image, Vec2 spriteSize) {
  return image.imageType == ImageType::Sliced &&
         (image.sliceBorder.x > 0 || image.sliceBorder.y > 0) && KnownSize(spriteSize);
}

void Sliced(DrawItem& item, const RectF& r, Vec2 spriteSize, Vec2 border, float ppu, Color color) {
  float bx = std::max(0.0f, border.x) * ppu, by = std::max(0.0f, border.y) * ppu;
  // Borders wider than the rect shrink together so the corners still meet.
  if (2 * bx > r.w) bx = r.w * 0.5f;
  if (2 * by > r.h) by = r.h * 0.5f;
  // Texture cuts come from the picture's own units, so a border of 10 in a width of 40 cuts at u
  // 0.25. They ignore the shrinking above: a squeezed corner still shows its whole part of the
  // picture.
  float bu = std::clamp(border.x / spriteSize.x, 0.0f, 0.5f);
  float bv = std::clamp(border.y / spriteSize.y, 0.0f, 0.5f);
  const float xs[4] = {r.x, r.x + bx, r.x + r.w - bx, r.x + r.w};
  const float ys[4] = {r.y, r.y + by, r.y + r.h - by, r.y + r.h};
  const float us[4] = {0, bu, 1 - bu, 1};
  const float vs[4] = {0, bv, 1 - bv, 1};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      AddRect(item, xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j], us[i + 1], vs[j + 1], color);
}

// A point on the edge of the square [-1, 1]^2 (y up) in the direction of `degrees`.
Vec2 SquareEdge(float degrees) {
  float r = degrees * kDeg2Rad;
  Vec2 d{std::cos(r), std::sin(r)};
  float m = std::max(std::fabs(d.x), std::fabs(d.y));
  // Scaling the larger component to 1 moves the point from the circle to the square: 30 degrees
  // goes from (0.87, 0.5) to (1, 0.58). For a unit vector the divisor can't be zero.
  return d / m;
}

void Radial(DrawItem& item, const RectF& r, float amount, int origin, bool clockwise, Color color) {
  static constexpr float kStart[4] = {-90, 0, 90, 180};  // bottom, right, top, left
  float start = kStart[std::clamp(origin, 0, 3)];
  float sweep = 360 * amount;
  float dir = clockwise ? -1.0f : 1.0f;
  // Edge points: the start, every corner passed, the end.
  std::vector<float> angles{start};
  // Degrees from the start to the first corner in the sweep direction. fmod keeps the sign of its
  // input, so a clockwise start at -90 gives -45, and adding 90 makes it 45.
  float firstCorner = std::fmod(dir > 0 ? 45 - start : start - 45, 90.0f);
  if (firstCorner <= 0) firstCorner += 90;
  for (float t = firstCorner; t < sweep; t += 90) angles.push_back(start + dir * t);
  angles.push_back(start + dir * sweep);

  auto toScreen = [&](Vec2 p) -> Vertex {
    return {{r.x + (p.x + 1) * 0.5f * r.w, r.y + (1 - p.y) * 0.5f * r.h},
            color,
            {(p.x + 1) * 0.5f, (1 - p.y) * 0.5f}};
  };
  // The centre is vertex 0 of a fan, so the item must be empty on entry. Half a turn from the
  // bottom has four edge points, at 0, 45, 135 and 180 degrees of sweep, and makes three
  // triangles.
  item.vertices.push_back(toScreen({0, 0}));
  for (float a : angles) item.vertices.push_back(toScreen(SquareEdge(a)));
  for (int i = 1; i + 1 < static_cast<int>(item.vertices.size()); ++i) {
    item.indices.push_back(0);
    item.indices.push_back(i);
    item.indices.push_back(i + 1);
  }
}

void Filled(DrawItem& item, const Image& image, const RectF& r, Color color) {
  float a = Clamp01(image.fillAmount);
  if (a <= 0) return;
  if (a >= 1) {
    AppendQuad(item, RectCorners(r), color);
    return;
  }
  switch (image.fillMethod) {
    case FillMethod::Horizontal:
      // Texture coordinates are cut with the rect, so the picture is uncovered, not squeezed. An
      // amount of 0.25 from the right draws x and u from 0.75 to 1.
      if (image.fillOrigin == 1)
        AddRect(item, r.x + r.w * (1 - a), r.y, r.x + r.w, r.y + r.h, 1 - a, 0, 1, 1, color);
      else
        AddRect(item, r.x, r.y, r.x + r.w * a, r.y + r.h, 0, 0, a, 1, color);
      break;
    case FillMethod::Vertical:
      if (image.fillOrigin == 1)
        AddRect(item, r.x, r.y, r.x + r.w, r.y + r.h * a, 0, 0, 1, a, color);
      else
        AddRect(item, r.x, r.y + r.h * (1 - a), r.x + r.w, r.y + r.h, 0, 1 - a, 1, 1, color);
      break;
    case FillMethod::Radial360:
      Radial(item, r, a, image.fillOrigin, image.fillClockwise, color);
      break;
  }
}

}  // namespace

RectF FitAspect(const RectF& rect, Vec2 spriteSize) {
  if (!KnownSize(spriteSize) || rect.w <= 0 || rect.h <= 0) return rect;
  float aspect = spriteSize.x / spriteSize.y;
  float w = rect.w, h = rect.h;
  // A 200x100 rect with a square picture has ratio 2 against 1, so the width becomes 100 and the
  // offset below centres it with 50 on each side.
  if (w / h > aspect)
    w = h * aspect;
  else
    h = w / aspect;
  return {rect.x + (rect.w - w) * 0.5f, rect.y + (rect.h - h) * 0.5f, w, h};
}

DrawItem BuildImageGeometry(const Image& image, const RectF& rect, Vec2 spriteSize,
                            float pixelsPerUnit, Color color, TextureHandle texture) {
  DrawItem item;
  item.texture = texture;
  if (rect.w <= 0 || rect.h <= 0) return item;
  // Tested before preserveAspect, which therefore has no effect on a sliced image.
  if (IsSliced(image, spriteSize)) {
    Sliced(item, rect, spriteSize, image.sliceBorder, pixelsPerUnit, color);
    return item;
  }
  RectF r = image.preserveAspect ? FitAspect(rect, spriteSize) : rect;
  if (image.imageType == ImageType::Filled)
    Filled(item, image, r, color);
  else
    AppendQuad(item, RectCorners(r), color);
  return item;
}

Vec2 ImageTextureSize(const Image& image, const RectF& rect, Vec2 spriteSize, float pixelsPerUnit) {
  // Sliced corners are drawn at pixelsPerUnit however large the rect is, so a 40x40 picture at 2
  // pixels per unit wants 80x80.
  if (IsSliced(image, spriteSize)) return spriteSize * pixelsPerUnit;
  RectF r = image.preserveAspect ? FitAspect(rect, spriteSize) : rect;
  return {r.w, r.h};
}

}  // namespace tellomi::ui
