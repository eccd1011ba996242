#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/math.h"

namespace tellomi {

// A texture owned by a Renderer. Id 0 means "no texture": the geometry is drawn in plain colour.
struct TextureHandle {
  uint32_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const TextureHandle&) const = default;
};

enum class BlendMode : uint8_t { Alpha, Additive, Multiply, None };

struct RectF {
  float x = 0, y = 0, w = 0, h = 0;
  bool operator==(const RectF&) const = default;
};

struct RectI {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const RectI&) const = default;
  bool Empty() const { return w <= 0 || h <= 0; }
};

// Overlap of two rects; empty (w = h = 0) when they do not meet.
RectI Intersect(const RectI& a, const RectI& b);

// Part of a texture in 0..1 texture coordinates, v down.
struct UvRect {
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

struct Vertex {
  Vec2 position;  // screen pixels, y down
  Color color;
  Vec2 uv;
};

// One thing to draw: triangles plus the keys that order it against everything else this frame.
struct DrawItem {
  int sortingLayer = 0;
  int order = 0;
  // Within the same layer and order, larger z is drawn first: smaller z is nearer the viewer.
  float z = 0;
  TextureHandle texture;
  BlendMode blend = BlendMode::Alpha;
  bool clipped = false;
  RectI clip;  // pixels of the current target, used when clipped
  std::vector<Vertex> vertices;
  // Triangle list into vertices; empty means the vertices themselves are the triangle list.
  std::vector<int> indices;
};

// The sort keys of a DrawItem, for APIs that build the item themselves.
struct DrawKeys {
  int sortingLayer = 0;
  int order = 0;
  float z = 0;
};

inline void ApplyKeys(DrawItem& item, const DrawKeys& keys) {
  item.sortingLayer = keys.sortingLayer;
  item.order = keys.order;
  item.z = keys.z;
}

// Corners in the order top-left, top-right, bottom-right, bottom-left (as seen on screen).
using QuadCorners = std::array<Vec2, 4>;

QuadCorners RectCorners(const RectF& r);
// Appends two triangles. Flipping swaps the texture coordinates, not the corners.
void AppendQuad(DrawItem& item, const QuadCorners& corners, Color color, UvRect uv = {},
                bool flipX = false, bool flipY = false);
DrawItem MakeQuad(const QuadCorners& corners, Color color, TextureHandle texture = {},
                  UvRect uv = {}, bool flipX = false, bool flipY = false);
DrawItem MakeRect(const RectF& rect, Color color, TextureHandle texture = {}, UvRect uv = {});

// Indices of items in drawing order: layer ascending, then order ascending, then z descending,
// then submission order. Non-finite z counts as 0 so the ordering stays strict.
std::vector<uint32_t> SortedDrawOrder(std::span<const DrawItem> items);

// A run of consecutive items (in drawing order) that can go to the GPU as one call.
struct DrawBatch {
  uint32_t first = 0;  // position in the order, not an item index
  uint32_t count = 0;
};

// Splits the drawing order wherever texture, blend mode or clip changes.
std::vector<DrawBatch> PlanBatches(std::span<const DrawItem> items,
                                   std::span<const uint32_t> order);

}  // namespace tellomi
