/*
 * Builds the geometry of draw items and decides how a frame's items are ordered and grouped. Quads
 * go through AppendQuad, which adds four vertices and six indices to an item. Later
 * SortedDrawOrder gives a list of item positions, and PlanBatches takes that same list and cuts it
 * into runs that share texture, blend mode and clip. Neither moves the items: a batch points into
 * the order, and the order points into the items.
 */
#include "platform/render/draw_list.h"

#include <algorithm>
#include <cmath>

namespace tellomi {

// Right and bottom edges are exclusive, so rectangles that merely touch come out empty:
// {0,0,10,10} and {10,0,5,5} give x0 = x1 = 10 and a width of 0.
RectI Intersect(const RectI& a, const RectI& b) {
  int x0 = std::max(a.x, b.x);
  int y0 = std::max(a.y, b.y);
  int x1 = std::min(a.x + a.w, b.x + b.w);
  int y1 = std::min(a.y + a.h, b.y + b.h);
  if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

QuadCorners RectCorners(const RectF& r) {
  return {Vec2{r.x, r.y}, Vec2{r.x + r.w, r.y}, Vec2{r.x + r.w, r.y + r.h}, Vec2{r.x, r.y + r.h}};
}

void AppendQuad(DrawItem& item, const QuadCorners& corners, Color color, UvRect uv, bool flipX,
                bool flipY) {
  if (flipX) std::swap(uv.u0, uv.u1);
  if (flipY) std::swap(uv.v0, uv.v1);
  // Items built without indices are plain triangle lists; keep them that way.
  if (item.indices.empty() && !item.vertices.empty()) {
    // The old vertices get indices 0, 1, 2 and so on. Without them the item would turn into an
    // indexed one that names the new quad alone, and the earlier triangles would vanish.
    for (size_t i = 0; i < item.vertices.size(); ++i) item.indices.push_back(static_cast<int>(i));
  }
  // Taken before the corners are added, so the indices start at the new quad.
  int base = static_cast<int>(item.vertices.size());
  item.vertices.push_back({corners[0], color, {uv.u0, uv.v0}});
  item.vertices.push_back({corners[1], color, {uv.u1, uv.v0}});
  item.vertices.push_back({corners[2], color, {uv.u1, uv.v1}});
  item.vertices.push_back({corners[3], color, {uv.u0, uv.v1}});
  for (int i : {0, 1, 2, 0, 2, 3}) item.indices.push_back(base + i);
}

DrawItem MakeQuad(const QuadCorners& corners, Color color, TextureHandle texture, UvRect uv,
                  bool flipX, bool flipY) {
  DrawItem item;
  item.texture = texture;
  item.vertices.reserve(4);
  item.indices.reserve(6);
  AppendQuad(item, corners, color, uv, flipX, flipY);
  return item;
}

DrawItem MakeRect(const RectF& rect, Color color, TextureHandle texture, UvRect uv) {
  return MakeQuad(RectCorners(rect), color, texture, uv);
}

std::vector<uint32_t> SortedDrawOrder(std::span<const DrawItem> items) {
  std::vector<uint32_t> order(items.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  auto zKey = [](float z) { return std::isfinite(z) ? z : 0.0f; };
  // The sort must be stable, since items with equal keys have to keep the order in which they were
  // submitted.
  std::stable_sort(order.begin(), order.end(), [&](uint32_t ia, uint32_t ib) {
    const DrawItem& a = items[ia];
    const DrawItem& b = items[ib];
    if (a.sortingLayer != b.sortingLayer) return a.sortingLayer < b.sortingLayer;
    if (a.order != b.order) return a.order < b.order;
    return zKey(a.z) > zKey(b.z);
  });
  return order;
}

namespace {
// The clip rectangle counts only when both items are clipped; an unclipped item may carry any
// leftover value there.
bool SameState(const DrawItem& a, const DrawItem& b) {
  if (a.texture != b.texture || a.blend != b.blend || a.clipped != b.clipped) return false;
  return !a.clipped || a.clip == b.clip;
}
}  // namespace

std::vector<DrawBatch> PlanBatches(std::span<const DrawItem> items,
                                   std::span<const uint32_t> order) {
  std::vector<DrawBatch> batches;
  for (uint32_t pos = 0; pos < order.size(); ++pos) {
    const DrawItem& item = items[order[pos]];
    if (!batches.empty()) {
      // Comparing with the direct predecessor is enough: equal state carries along the run, so its
      // first item speaks for the whole batch.
      const DrawItem& prev = items[order[pos - 1]];
      if (SameState(prev, item)) {
        ++batches.back().count;
        continue;
      }
    }
    batches.push_back({pos, 1});
  }
  return batches;
}

}  // namespace tellomi
