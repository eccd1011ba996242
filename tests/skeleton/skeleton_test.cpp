/*
 * Checks how a Skeleton turns bones, slots and skins into posed geometry. The tests get shared
 * data from ArmData or parse small JSON documents, then change a skin, a bone, a slot or the flip
 * and tint settings, and look at the world transforms or at the list BuildDrawList returns. World
 * positions are read after an explicit UpdateWorldTransforms, while BuildDrawList picks up changed
 * bones by itself. The draw list comes back by reference with reused buffers, so a test finishes
 * with one result before it builds the next.
 */
#include "platform/skeleton/skeleton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/core/log.h"

namespace tellomi {
namespace {

using testing_skeleton::ArmData;
using testing_skeleton::ParseString;

void ExpectNear(Vec2 a, Vec2 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
}

TEST(Skeleton, UnknownSkinIsLoggedAndCurrentKept) {
  Skeleton sk(ArmData());
  EXPECT_EQ(sk.SkinName(), "default");
  // Leaves "default" first, so that keeping the current skin can be told apart from falling back
  // to the default one.
  ASSERT_TRUE(sk.SetSkin("blue"));
  std::vector<std::string> warnings;
  SetLogObserver([&](LogLevel level, std::string_view text) {
    if (level == LogLevel::Warn) warnings.emplace_back(text);
  });
  EXPECT_FALSE(sk.SetSkin("2_9"));
  // The observer holds a reference to the local warnings vector, so it has to be removed before
  // that vector goes out of scope.
  SetLogObserver(nullptr);
  EXPECT_EQ(sk.SkinName(), "blue");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("2_9"), std::string::npos);
  EXPECT_EQ(sk.Slot(sk.FindSlot("arm")).color, Color(0, 0, 1, 1));
}

TEST(Skeleton, SkinsLayerOverDefault) {
  Skeleton sk(ArmData());
  const int arm = sk.FindSlot("arm"), tip = sk.FindSlot("tip");
  EXPECT_EQ(sk.Slot(tip).color, Color(0, 1, 0, 1));  // from "default"
  sk.SetSkin("blue");
  EXPECT_EQ(sk.Slot(arm).color, Color(0, 0, 1, 1));
  EXPECT_EQ(sk.Slot(tip).color, Color(0, 1, 0, 1));  // "default" still under it
  sk.SetSkin("bare");
  EXPECT_EQ(sk.Slot(arm).color, Color::White());  // blue's colour is gone again
  EXPECT_EQ(sk.Slot(tip).attachment, -1);
  EXPECT_EQ(sk.BuildDrawList().primitives.size(), 1u);  // the hidden tip draws nothing
}

TEST(Skeleton, WorldTransformsChainAndFlip) {
  auto data = ParseString(R"({"format":"tellomi-skeleton","version":1,"bones":[
    {"name":"root","x":1},
    {"name":"a","parent":"root","rotation":90,"length":2},
    {"name":"b","parent":"a","x":2,"rotation":-90,"scaleX":2}],"slots":[]})");
  Skeleton sk(data);
  sk.UpdateWorldTransforms();
  // The root puts a at (1, 0). Turned by a's 90 degrees, b's local offset (2, 0) becomes (0, 2),
  // which gives (1, 2). The rotations 90 and -90 cancel, so b's own x axis points right again and
  // scaleX 2 takes (1, 0) to (1 + 2, 2).
  ExpectNear(sk.BoneWorldPosition(2), {1, 2});
  ExpectNear(sk.BoneWorld(2).Apply({1, 0}), {3, 2});  // b points right, doubled
  sk.SetFlipX(true);
  sk.UpdateWorldTransforms();
  // The flip mirrors world x about the origin, the root's own offset included: 1 becomes -1 and 3
  // becomes -3, while y stays.
  ExpectNear(sk.BoneWorldPosition(2), {-1, 2});
  ExpectNear(sk.BoneWorld(2).Apply({1, 0}), {-3, 2});
}

struct Counts {
  size_t points, indices;
};

TEST(Skeleton, ShapesTessellate) {
  auto data = ParseString(R"({"format":"tellomi-skeleton","version":1,
    "bones":[{"name":"root","length":1}],
    "slots":[{"name":"line","bone":"root","attachment":"a"},
             {"name":"circle","bone":"root","attachment":"a"},
             {"name":"poly","bone":"root","attachment":"a"},
             {"name":"stroke","bone":"root","attachment":"a"},
             {"name":"image","bone":"root","attachment":"a"}],
    "attachments":{
      "line":{"a":{"type":"line","thickness":0.2}},
      "circle":{"a":{"type":"circle","center":[3,0],"radius":0.5}},
      "poly":{"a":{"type":"polygon","points":[[0,0],[1,0],[1,1],[0,1]]}},
      "stroke":{"a":{"type":"polygon","fill":false,"closed":false,"stroke":0.1,
                     "points":[[0,0],[1,0],[1,1]]}},
      "image":{"a":{"type":"image","path":"figures/x.svg","size":[2,1]}}}})");
  Skeleton sk(data);
  const DrawList& dl = sk.BuildDrawList();
  ASSERT_EQ(dl.primitives.size(), 5u);
  // Indices are triangles times three. A capsule has 2 + 6 + 6 = 14 triangles, and a convex 20-gon
  // has 20 - 2 = 18. The open stroke's three points make two segments, so it has twice a capsule's
  // 16 points and 14 triangles.
  const Counts expected[] = {
      {16, 14 * 3},      // a capsule: a quad and a 6-piece fan round each end
      {20, 18 * 3},      // a 20-gon
      {4, 2 * 3},        // a square, triangulated once on load
      {32, 2 * 14 * 3},  // two segments, a capsule each
      {4, 2 * 3},        // an image quad
  };
  for (size_t i = 0; i < 5; ++i) {
    const DrawPrimitive& p = dl.primitives[i];
    EXPECT_EQ(p.pointCount, expected[i].points) << i;
    EXPECT_EQ(p.indexCount, expected[i].indices) << i;
    // Indices count from the primitive's own first point, not from the start of the shared point
    // buffer, so pointCount is their bound.
    for (uint16_t index : dl.IndicesOf(p)) EXPECT_LT(index, p.pointCount) << i;
  }
  EXPECT_EQ(dl.primitives[4].kind, DrawKind::Image);
  ASSERT_NE(dl.primitives[4].imagePath, nullptr);
  EXPECT_EQ(*dl.primitives[4].imagePath, "figures/x.svg");

  // The capsule reaches the line's ends plus half the thickness, and no further.
  float minX = 1e9f, maxX = -1e9f, maxY = -1e9f;
  for (Vec2 v : dl.PointsOf(dl.primitives[0])) {
    minX = std::min(minX, v.x);
    maxX = std::max(maxX, v.x);
    maxY = std::max(maxY, v.y);
  }
  // The line attachment names no end points and spans the bone's length of 1. Half of thickness
  // 0.2 is added around it, so x runs from -0.1 to 1.1 and y reaches 0.1.
  EXPECT_NEAR(minX, -0.1f, 1e-4f);
  EXPECT_NEAR(maxX, 1.1f, 1e-4f);
  EXPECT_NEAR(maxY, 0.1f, 1e-4f);
  // Circles follow the bone, squashed bones squash them.
  sk.Bone(0).scaleY = 0.5f;
  const DrawList& squashed = sk.BuildDrawList();
  float top = -1e9f;
  for (Vec2 v : squashed.PointsOf(squashed.primitives[1])) top = std::max(top, v.y);
  // The circle's centre lies at y 0, so its top is the radius times the bone's scale: 0.5 * 0.5 =
  // 0.25.
  EXPECT_NEAR(top, 0.25f, 1e-3f);
}

TEST(Skeleton, OutlineGroupsDrawAllOutlinesFirst) {
  auto data = ParseString(R"({"format":"tellomi-skeleton","version":1,
    "bones":[{"name":"root","length":1}],
    "slots":[{"name":"a","bone":"root","attachment":"l","outlineGroup":1,"color":"#ff0000"},
             {"name":"b","bone":"root","attachment":"l","outlineGroup":1,"color":"#00ff00"},
             {"name":"c","bone":"root","attachment":"l","color":"#0000ff"}],
    "attachments":{
      "a":{"l":{"type":"line","outline":0.05,"outlineColor":"#101010"}},
      "b":{"l":{"type":"line","outline":0.05,"outlineColor":"#101010"}},
      "c":{"l":{"type":"line","outline":0.05,"outlineColor":"#202020"}}}})");
  Skeleton sk(data);
  const DrawList& dl = sk.BuildDrawList();
  // A primitive counts as an outline when its brightest channel is below 0.2. The outline colours
  // reach at most 0x20 / 255, about 0.13, while each slot colour has one channel at full strength.
  std::vector<std::pair<int, bool>> order;  // slot, is outline
  for (const DrawPrimitive& p : dl.primitives)
    order.emplace_back(p.slot, std::max({p.color.r, p.color.g, p.color.b}) < 0.2f);
  // Slots 0 and 1 share a group, so both outlines come before either fill and neither outline cuts
  // across the other's fill. Slot 2 has no group and draws its own outline directly before its
  // fill.
  const std::vector<std::pair<int, bool>> expected = {{0, true},  {1, true}, {0, false},
                                                      {1, false}, {2, true}, {2, false}};
  EXPECT_EQ(order, expected);
  // Outlines are wider by the outline on each side.
  auto reach = [&](const DrawPrimitive& p) {
    float r = 0;
    for (Vec2 v : dl.PointsOf(p)) r = std::max(r, v.Length());
    return r;
  };
  // Primitives 0 and 2 are the outline and the fill of the same slot, so only the outline's width
  // can make the difference.
  EXPECT_GT(reach(dl.primitives[0]), reach(dl.primitives[2]));
}

TEST(Skeleton, TintAndTransparentSlots) {
  Skeleton sk(ArmData());
  sk.SetTint(Color(1, 1, 1, 0.5f));
  const DrawList& dl = sk.BuildDrawList();
  ASSERT_EQ(dl.primitives.size(), 2u);
  EXPECT_FLOAT_EQ(dl.primitives[0].color.a, 0.5f);
  sk.Slot(sk.FindSlot("arm")).color.a = 0;
  // A slot with alpha 0 is left out of the list altogether, so the count falls from 2 to 1.
  EXPECT_EQ(sk.BuildDrawList().primitives.size(), 1u);
}

TEST(Skeleton, DrawListBuffersAreReused) {
  Skeleton sk(ArmData());
  // Builds twice before the pointers are taken, so that the buffers have already grown to their
  // size. The loop then only turns a bone, which moves points without adding any.
  sk.BuildDrawList();
  const DrawList& first = sk.BuildDrawList();
  const Vec2* points = first.points.data();
  const DrawPrimitive* prims = first.primitives.data();
  for (int i = 0; i < 10; ++i) {
    sk.Bone(1).rotation = float(i) * 10;
    const DrawList& again = sk.BuildDrawList();
    EXPECT_EQ(again.points.data(), points);
    EXPECT_EQ(again.primitives.data(), prims);
  }
}

TEST(Skeleton, SetAttachmentByName) {
  Skeleton sk(ArmData());
  EXPECT_TRUE(sk.SetAttachment("tip", "big"));
  EXPECT_FALSE(sk.SetAttachment("tip", "huge"));
  EXPECT_FALSE(sk.SetAttachment("toe", "big"));
  EXPECT_TRUE(sk.SetAttachment("tip", ""));
  // An attachment of -1 means the slot shows nothing; clearing it this way still counts as
  // success.
  EXPECT_EQ(sk.Slot(sk.FindSlot("tip")).attachment, -1);
}

}  // namespace
}  // namespace tellomi
