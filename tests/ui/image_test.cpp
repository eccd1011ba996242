/*
 * Checks the triangles BuildImageGeometry makes for linear fills, radial fills, aspect-fit and
 * sliced borders. Nothing is drawn and there is no scene: a call takes the image settings, a
 * target rect, a picture size, a scale and a colour, and the DrawItem it returns is measured. The
 * summed triangle area tells how much is covered, and the bounds of the vertices tell where.
 * Positions and the v texture coordinate both grow downward.
 */
#include "platform/ui/image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ui_fixture.h"

namespace tellomi::ui {
namespace {

// Sums half the cross product of each index triple, as an absolute value so that winding does not
// matter. Overlapping triangles count twice. Fewer than three indices give 0: the bound is written
// i + 2 < size because size - 2 would wrap around on an empty list.
float TriangleArea(const DrawItem& item) {
  float area = 0;
  for (size_t i = 0; i + 2 < item.indices.size(); i += 3) {
    Vec2 a = item.vertices[item.indices[i]].position;
    Vec2 b = item.vertices[item.indices[i + 1]].position;
    Vec2 c = item.vertices[item.indices[i + 2]].position;
    area += std::fabs(Vec2::Cross(b - a, c - a)) * 0.5f;
  }
  return area;
}

// Starts inside out, so the first vertex replaces all four values. With no vertices it stays
// inside out.
struct Bounds {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};
Bounds BoundsOf(const DrawItem& item) {
  Bounds b;
  for (const Vertex& v : item.vertices) {
    b.x0 = std::min(b.x0, v.position.x);
    b.y0 = std::min(b.y0, v.position.y);
    b.x1 = std::max(b.x1, v.position.x);
    b.y1 = std::max(b.y1, v.position.y);
  }
  return b;
}

// Off the origin and twice as wide as tall, so a lost offset or swapped sides changes the results.
// The area is 80000 and the centre is (300, 300).
const RectF kRect{100, 200, 400, 200};

// Components do not copy, so the settings come boxed.
std::unique_ptr<Image> Filled(FillMethod method, int origin, float amount, bool clockwise = true) {
  auto img = std::make_unique<Image>();
  img->imageType = ImageType::Filled;
  img->fillMethod = method;
  img->fillOrigin = origin;
  img->fillAmount = amount;
  img->fillClockwise = clockwise;
  return img;
}

TEST(ImageGeometryTest, LinearFillsCutTheRectAndItsTexture) {
  struct Case {
    const char* name;
    FillMethod method;
    int origin;
    Bounds want;
    float u0, u1, v0, v1;
  };
  const Case cases[] = {
      {"from the left", FillMethod::Horizontal, 0, {100, 200, 300, 400}, 0, .5f, 0, 1},
      {"from the right", FillMethod::Horizontal, 1, {300, 200, 500, 400}, .5f, 1, 0, 1},
      {"from the bottom", FillMethod::Vertical, 0, {100, 300, 500, 400}, 0, 1, .5f, 1},
      {"from the top", FillMethod::Vertical, 1, {100, 200, 500, 300}, 0, 1, 0, .5f},
  };
  for (const auto& c : cases) {
    // The image is a temporary that lives until the end of this statement, long enough for the
    // call that reads it.
    DrawItem item =
        BuildImageGeometry(*Filled(c.method, c.origin, 0.5f), kRect, {}, 1, Color::White());
    Bounds b = BoundsOf(item);
    EXPECT_FLOAT_EQ(b.x0, c.want.x0) << c.name;
    EXPECT_FLOAT_EQ(b.y0, c.want.y0) << c.name;
    EXPECT_FLOAT_EQ(b.x1, c.want.x1) << c.name;
    EXPECT_FLOAT_EQ(b.y1, c.want.y1) << c.name;
    float u0 = 2, u1 = -1, v0 = 2, v1 = -1;
    for (const Vertex& v : item.vertices) {
      u0 = std::min(u0, v.uv.x), u1 = std::max(u1, v.uv.x);
      v0 = std::min(v0, v.uv.y), v1 = std::max(v1, v.uv.y);
    }
    EXPECT_FLOAT_EQ(u0, c.u0) << c.name;
    EXPECT_FLOAT_EQ(u1, c.u1) << c.name;
    EXPECT_FLOAT_EQ(v0, c.v0) << c.name;
    EXPECT_FLOAT_EQ(v1, c.v1) << c.name;
  }
}

TEST(ImageGeometryTest, RadialFillsAFanFromTheCentre) {
  const float full = kRect.w * kRect.h;
  const Vec2 centre{300, 300};
  // A quarter from the bottom, clockwise on screen: the bottom-left quadrant.
  DrawItem quarter =
      BuildImageGeometry(*Filled(FillMethod::Radial360, 0, 0.25f), kRect, {}, 1, Color::White());
  EXPECT_NEAR(TriangleArea(quarter), full / 4, 0.5f);
  Bounds b = BoundsOf(quarter);
  EXPECT_FLOAT_EQ(b.x0, 100);
  EXPECT_FLOAT_EQ(b.x1, centre.x);
  EXPECT_FLOAT_EQ(b.y0, centre.y);
  EXPECT_FLOAT_EQ(b.y1, 400);
  // Counter-clockwise the same quarter is the bottom-right one.
  Bounds ccw = BoundsOf(BuildImageGeometry(*Filled(FillMethod::Radial360, 0, 0.25f, false), kRect,
                                           {}, 1, Color::White()));
  EXPECT_FLOAT_EQ(ccw.x0, centre.x);
  EXPECT_FLOAT_EQ(ccw.x1, 500);

  for (float amount : {0.1f, 0.375f, 0.5f, 0.8f}) {
    for (int origin = 0; origin < 4; ++origin) {
      DrawItem item = BuildImageGeometry(*Filled(FillMethod::Radial360, origin, amount), kRect, {},
                                         1, Color::White());
      // Angles are even in the square the rect is stretched from, so areas follow the amount
      // at corners and halves; elsewhere they are near.
      float want = full * amount;
      // An amount of 0.375 is 135 degrees, which ends exactly at a corner, so the area is 30000 up
      // to rounding. An amount of 0.1 ends partway along a side, where a difference of up to 6400
      // is accepted.
      float tol = (amount == 0.375f || amount == 0.5f) ? 0.5f : full * 0.08f;
      EXPECT_NEAR(TriangleArea(item), want, tol) << amount << " from " << origin;
    }
  }
  EXPECT_TRUE(BuildImageGeometry(*Filled(FillMethod::Radial360, 0, 0), kRect, {}, 1, Color::White())
                  .vertices.empty());
  EXPECT_NEAR(TriangleArea(BuildImageGeometry(*Filled(FillMethod::Radial360, 2, 1), kRect, {}, 1,
                                              Color::White())),
              full, 0.5f);
}

TEST(ImageGeometryTest, PreserveAspectAndSlicing) {
  Image img;
  img.preserveAspect = true;
  Bounds b = BoundsOf(BuildImageGeometry(img, kRect, {100, 100}, 1, Color::White()));
  EXPECT_FLOAT_EQ(b.x0, 200);  // a square picture, centred in the wide rect
  EXPECT_FLOAT_EQ(b.x1, 400);
  EXPECT_FLOAT_EQ(b.y1 - b.y0, 200);

  img.preserveAspect = false;
  img.imageType = ImageType::Sliced;
  img.sliceBorder = {20, 20};
  DrawItem sliced = BuildImageGeometry(img, kRect, {100, 80}, 2, Color::White());
  // Nine pieces with four vertices of their own. This is an assert because the checks below index
  // into the list.
  ASSERT_EQ(sliced.vertices.size(), 9u * 4);
  // The top-left corner piece keeps the border: 20 units at 2 pixels each.
  EXPECT_FLOAT_EQ(sliced.vertices[2].position.x, 140);
  EXPECT_FLOAT_EQ(sliced.vertices[2].position.y, 240);
  // Texture borders are shares of the picture size, 20 / 100 across and 20 / 80 down. The scale of
  // 2 changes only the positions.
  EXPECT_FLOAT_EQ(sliced.vertices[2].uv.x, 0.2f);
  EXPECT_FLOAT_EQ(sliced.vertices[2].uv.y, 0.25f);
  EXPECT_NEAR(TriangleArea(sliced), kRect.w * kRect.h, 0.5f);
  // Too small for its borders: they shrink to meet in the middle.
  Bounds tiny = BoundsOf(BuildImageGeometry(img, {0, 0, 30, 30}, {100, 80}, 2, Color::White()));
  // Two borders of 40 pixels would need 80 where there are 30, so each gets 15.
  EXPECT_FLOAT_EQ(tiny.x1, 30);
  // Buttons slice only their sides: three pieces, the full height each.
  img.sliceBorder = {40, 0};
  DrawItem sides = BuildImageGeometry(img, kRect, {256, 128}, 1, Color::White());
  ASSERT_EQ(sides.vertices.size(), 3u * 4);
  EXPECT_FLOAT_EQ(sides.vertices[1].position.x, 140);
  EXPECT_FLOAT_EQ(sides.vertices[2].position.y, 400);
  EXPECT_FLOAT_EQ(sides.vertices[2].uv.y, 1);
  // Vertex 5 is on the right edge of the middle piece, where the right border starts: 1 - 0.15625
  // = 0.84375.
  EXPECT_FLOAT_EQ(sides.vertices[5].uv.x, 1 - 40 / 256.0f);
  // Without a known picture size slicing draws one quad.
  EXPECT_EQ(BuildImageGeometry(img, kRect, {}, 2, Color::White()).vertices.size(), 4u);
}

}  // namespace
}  // namespace tellomi::ui
