/*
 * Checks the steps that turn queued draw items into draw calls, on plain data and with no
 * renderer. Items are first ranked into a list of indices by their sort keys, then that order is
 * cut into batches wherever the drawing state changes, so the batching test feeds the output of
 * SortedDrawOrder into PlanBatches. The remaining tests pin the geometry those items are made of:
 * quad corners, texture coordinates, index lists and the rectangle intersection.
 */
#include "platform/render/draw_list.h"

#include <gtest/gtest.h>

#include <limits>

namespace tellomi {
namespace {

// The quad and its colour are the same for every item, so the sort keys and the texture are what
// tells items apart. Texture 0 gives the untextured handle.
DrawItem Keyed(int layer, int order, float z, uint32_t texture = 0) {
  DrawItem item = MakeRect({0, 0, 1, 1}, Color::White(), TextureHandle{texture});
  item.sortingLayer = layer;
  item.order = order;
  item.z = z;
  return item;
}

std::vector<uint32_t> Order(const std::vector<DrawItem>& items) {
  return SortedDrawOrder(items);
}

TEST(DrawOrder, KeysRankLayerThenOrderThenFarthestZ) {
  std::vector<DrawItem> items = {
      Keyed(1, 0, 0),       // 0
      Keyed(0, 5, 0),       // 1
      Keyed(0, -2, 0),      // 2
      Keyed(0, 5, 3),       // 3: same layer/order as 1 but farther away, so earlier
      Keyed(-1, 99, -100),  // 4: lowest layer wins whatever its order and z
      Keyed(0, 5, -1),      // 5: nearest of the (0, 5) group
  };
  EXPECT_EQ(Order(items), (std::vector<uint32_t>{4, 2, 3, 1, 5, 0}));
}

TEST(DrawOrder, FullTiesKeepSubmissionOrder) {
  std::vector<DrawItem> items;
  // The two layers alternate while order and z stay equal, so within a layer only a stable sort
  // gives this result. Item 6 is the fourth even one and must come out at position 3.
  for (int i = 0; i < 40; ++i) items.push_back(Keyed(i % 2, 0, 1.5f));
  std::vector<uint32_t> order = Order(items);
  // All even items (layer 0) in submission order, then all odd ones.
  for (uint32_t k = 0; k < 20; ++k) {
    EXPECT_EQ(order[k], 2 * k);
    EXPECT_EQ(order[20 + k], 2 * k + 1);
  }
}

TEST(DrawOrder, NonFiniteZCountsAsZero) {
  // NaN compares false with everything, which would break the ordering a sort relies on, and a raw
  // infinity would rank as farthest. Both are ranked as z = 0 instead, so items 0, 2 and 4 tie.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<DrawItem> items = {Keyed(0, 0, nan), Keyed(0, 0, 1), Keyed(0, 0, inf),
                                 Keyed(0, 0, -1), Keyed(0, 0, 0)};
  // z = 1 first, then the three "zero" items in submission order, then z = -1.
  EXPECT_EQ(Order(items), (std::vector<uint32_t>{1, 0, 2, 4, 3}));
}

struct BatchCase {
  const char* name;
  std::vector<DrawItem> items;
  size_t batches;
};

TEST(Batching, SplitsWhereStateChanges) {
  auto withBlend = [](DrawItem item, BlendMode b) {
    item.blend = b;
    return item;
  };
  auto withClip = [](DrawItem item, RectI clip) {
    item.clipped = true;
    item.clip = clip;
    return item;
  };
  std::vector<BatchCase> cases;
  cases.push_back({"SameTexture", std::vector<DrawItem>(10, Keyed(0, 0, 0, 7)), 1});
  {
    std::vector<DrawItem> alternating;
    // All keys are equal here, so submission order binds and the textures may not be regrouped:
    // ten items give ten batches.
    for (int i = 0; i < 10; ++i) alternating.push_back(Keyed(0, 0, 0, i % 2 ? 7 : 8));
    cases.push_back({"AlternatingTextures", alternating, 10});
  }
  cases.push_back({"Untextured", std::vector<DrawItem>(5, Keyed(0, 0, 0)), 1});
  cases.push_back(
      {"BlendChange",
       {Keyed(0, 0, 0, 7), withBlend(Keyed(0, 0, 0, 7), BlendMode::Additive), Keyed(0, 0, 0, 7)},
       3});
  // The first two clips are equal and share a batch, the third is one pixel taller, and the last
  // has no clip at all, which makes three batches.
  cases.push_back(
      {"ClipChange",
       {withClip(Keyed(0, 0, 0, 7), {0, 0, 10, 10}), withClip(Keyed(0, 0, 0, 7), {0, 0, 10, 10}),
        withClip(Keyed(0, 0, 0, 7), {0, 0, 10, 11}), Keyed(0, 0, 0, 7)},
       3});
  // Sorting brings same-texture items together when their keys allow it.
  cases.push_back({"SortedTogether",
                   {Keyed(0, 0, 0, 7), Keyed(1, 0, 0, 8), Keyed(0, 0, 0, 7), Keyed(1, 0, 0, 8)},
                   2});
  for (const BatchCase& c : cases) {
    std::vector<uint32_t> order = SortedDrawOrder(c.items);
    std::vector<DrawBatch> batches = PlanBatches(c.items, order);
    EXPECT_EQ(batches.size(), c.batches) << c.name;
    uint32_t covered = 0;
    // Batches must tile the sorted order without gap or overlap: each starts where the previous
    // one ended, and the counts add up to the number of items.
    for (const DrawBatch& b : batches) {
      EXPECT_EQ(b.first, covered) << c.name;
      covered += b.count;
    }
    EXPECT_EQ(covered, c.items.size()) << c.name;
  }
}

TEST(Quad, CornersGetUvAndFlipsSwapThem) {
  QuadCorners corners = RectCorners({10, 20, 30, 40});
  EXPECT_EQ(corners[0], (Vec2{10, 20}));
  EXPECT_EQ(corners[2], (Vec2{40, 60}));
  UvRect uv{0.25f, 0.5f, 0.75f, 1.0f};
  DrawItem plain = MakeQuad(corners, Color::Red(), {}, uv);
  ASSERT_EQ(plain.vertices.size(), 4u);
  ASSERT_EQ(plain.indices.size(), 6u);
  EXPECT_EQ(plain.vertices[0].uv, (Vec2{0.25f, 0.5f}));
  EXPECT_EQ(plain.vertices[2].uv, (Vec2{0.75f, 1.0f}));
  EXPECT_EQ(plain.vertices[1].color, Color::Red());
  // Flipping swaps texture coordinates and leaves positions alone. With both flips corner 0 takes
  // (0.75, 1.0), which was corner 2's, and corner 1 goes from the top right of the range to (0.25,
  // 1.0).
  DrawItem flipped = MakeQuad(corners, Color::Red(), {}, uv, true, true);
  EXPECT_EQ(flipped.vertices[0].position, plain.vertices[0].position);
  EXPECT_EQ(flipped.vertices[0].uv, (Vec2{0.75f, 1.0f}));
  EXPECT_EQ(flipped.vertices[1].uv, (Vec2{0.25f, 1.0f}));
}

TEST(Quad, AppendingToATriangleListKeepsItsTriangles) {
  DrawItem item;
  item.vertices = {{{0, 0}, {}, {}}, {{1, 0}, {}, {}}, {{0, 1}, {}, {}}};  // no indices
  // A list without indices means vertices 0, 1, 2 in turn. Adding an indexed quad must first write
  // those three out, or the old triangle would vanish: 3 + 6 = 9 indices.
  AppendQuad(item, RectCorners({5, 5, 1, 1}), Color::White());
  ASSERT_EQ(item.vertices.size(), 7u);
  ASSERT_EQ(item.indices.size(), 9u);
  EXPECT_EQ(item.indices[0], 0);
  EXPECT_EQ(item.indices[2], 2);
  EXPECT_EQ(item.indices[3], 3);  // the quad's first corner
  EXPECT_EQ(item.indices[8], 6);
}

TEST(Rect, IntersectTable) {
  struct Case {
    RectI a, b, expected;
  };
  for (const Case& c : {Case{{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
                        Case{{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
                        Case{{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 0}},
                        Case{{0, 0, 10, 10}, {20, 20, 5, 5}, {20, 20, 0, 0}}}) {
    // An empty result has both sizes at 0. The third pair still shares five rows but no column,
    // and its height is expected as 0 too.
    RectI r = Intersect(c.a, c.b);
    EXPECT_EQ(r, c.expected);
    EXPECT_EQ(r, Intersect(c.b, c.a));
  }
  EXPECT_TRUE(Intersect({0, 0, 4, 4}, {4, 4, 1, 1}).Empty());
}

}  // namespace
}  // namespace tellomi
