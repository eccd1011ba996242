#pragma once

#include <string>
#include <vector>

#include "platform/geometry/triangulate.h"
#include "platform/graphics/graphics.h"

namespace tellomi {

// A picture (an SVG or PNG under assets/) on a quad. Its world size is `size` when set, else the
// picture's own size at 256 units of picture per world unit, times the transform's scale.
class SpriteRenderer : public WorldDrawable {
 public:
  std::string sprite;
  Color color = Color::White();
  bool flipX = false;
  bool flipY = false;
  Vec2 size;             // world units; zero: from the picture
  Vec2 pivot{0.5f, 0.5f};  // 0..1 of the size, from the bottom-left
  // Shifts the picture within its quad, in repeats (y up); what leaves one edge comes back in
  // at the other, so a picture can scroll for ever.
  Vec2 textureOffset;

  // World size before the transform's scale.
  Vec2 LocalSize() const;
  void SetAlpha(float a) { color.a = a; }

  void Draw(WorldDrawContext& context) override;
  void Fields(FieldVisitor& v) override {
    v("sprite", sprite);
    v("color", color);
    v("flipX", flipX);
    v("flipY", flipY);
    v("size", size);
    v("pivot", pivot);
    v("textureOffset", textureOffset);
    DrawableFields(v);
  }
};

enum class LineTextureMode { Stretch, Tile };

// A polyline with a width, colours blended from start to end along its length, and an
// optional texture that tiles along it and scrolls with textureOffset.
class LineRenderer : public WorldDrawable {
 public:
  std::vector<Vec3> points;
  bool useWorldSpace = true;
  float startWidth = 0.1f;
  float endWidth = 0.1f;
  Color startColor = Color::White();
  Color endColor = Color::White();
  std::string texture;
  LineTextureMode textureMode = LineTextureMode::Stretch;
  float tileLength = 1;  // world units per texture repeat in Tile mode
  Vec2 textureOffset;    // x scrolls along the line, in repeats
  bool roundJoins = true;

  int PositionCount() const { return static_cast<int>(points.size()); }
  void SetPositionCount(int n) { points.resize(n < 0 ? 0 : n); }
  void SetPosition(int i, Vec3 p) {
    if (i >= 0 && i < PositionCount()) points[i] = p;
  }
  Vec3 GetPosition(int i) const { return i >= 0 && i < PositionCount() ? points[i] : Vec3{}; }
  void SetColors(Color start, Color end) {
    startColor = start;
    endColor = end;
  }
  void SetWidth(float w) { startWidth = endWidth = w; }

  void Draw(WorldDrawContext& context) override;
  void Fields(FieldVisitor& v) override {
    v("points", points);
    v("useWorldSpace", useWorldSpace);
    v("startWidth", startWidth);
    v("endWidth", endWidth);
    v("startColor", startColor);
    v("endColor", endColor);
    v("texture", texture);
    v("textureMode", textureMode);
    v("tileLength", tileLength);
    v("textureOffset", textureOffset);
    v("roundJoins", roundJoins);
    DrawableFields(v);
  }
};

// A filled polygon (any simple outline, in local units), its texture stretched across its
// bounds or, in Tile mode, repeated: texture coordinate = local point * textureScale +
// textureOffset, one repeat per whole unit.
class MeshRenderer2D : public WorldDrawable {
 public:
  std::vector<Vec2> outline;
  std::string texture;
  Color color = Color::White();
  LineTextureMode textureMode = LineTextureMode::Stretch;
  Vec2 textureScale{1, 1};
  Vec2 textureOffset;

  void SetOutline(std::vector<Vec2> points);
  void Draw(WorldDrawContext& context) override;
  void Fields(FieldVisitor& v) override {
    v("outline", outline);
    v("texture", texture);
    v("color", color);
    v("textureMode", textureMode);
    v("textureScale", textureScale);
    v("textureOffset", textureOffset);
    DrawableFields(v);
  }

 private:
  void DrawTiled(WorldDrawContext& context);

  std::vector<Vec2> cachedOutline_;
  std::vector<int> indices_;
  Vec2 cachedScale_, cachedOffset_;
  std::vector<TiledVertex> tiled_;
};

// Triangles of a polyline of width `width` in screen space, with colours per point. Exposed for
// the tests and for other drawables (beams, trails).
void BuildLineStrip(const std::vector<Vec2>& screenPoints, const std::vector<float>& halfWidths,
                    const std::vector<Color>& colors, bool roundJoins, DrawItem& out);

}  // namespace tellomi
