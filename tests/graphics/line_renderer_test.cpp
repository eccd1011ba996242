#include <gtest/gtest.h>

#include <algorithm>

#include "graphics/graphics_fixture.h"
#include "platform/graphics/renderers.h"

namespace tellomi {
namespace {

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

TEST(BuildLineStrip, SegmentQuadsSpanTheWidthAtEachEndAndKeepTheEndColours) {
  DrawItem item;
  BuildLineStrip({{0, 10}, {20, 10}}, {2, 4}, {kRed, kBlue}, false, item);
  ASSERT_EQ(item.vertices.size(), 4u);
  ASSERT_EQ(item.indices.size(), 6u);
  // Start corners 2 either side of the start, end corners 4 either side of the end.
  EXPECT_EQ(item.vertices[0].position, (Vec2{0, 12}));
  EXPECT_EQ(item.vertices[1].position, (Vec2{20, 14}));
  EXPECT_EQ(item.vertices[2].position, (Vec2{20, 6}));
  EXPECT_EQ(item.vertices[3].position, (Vec2{0, 8}));
  EXPECT_EQ(item.vertices[0].color, kRed);
  EXPECT_EQ(item.vertices[3].color, kRed);
  EXPECT_EQ(item.vertices[1].color, kBlue);
  EXPECT_EQ(item.vertices[2].color, kBlue);
}

TEST(BuildLineStrip, WidthIsAcrossTheDirectionOfEachSegment) {
  DrawItem item;
  BuildLineStrip({{0, 0}, {10, 10}}, {1, 1}, {kRed, kRed}, false, item);
  ASSERT_EQ(item.vertices.size(), 4u);
  Vec2 across = item.vertices[0].position - item.vertices[3].position;
  EXPECT_NEAR(across.Length(), 2, 1e-5);
  EXPECT_NEAR(Vec2::Dot(across, {1, 1}), 0, 1e-5);
}

TEST(BuildLineStrip, CountsOfTrianglesByShape) {
  struct Case {
    const char* what;
    std::vector<Vec2> points;
    std::vector<float> half;
    bool round;
    size_t vertices;
    size_t indices;
  };
  const int fan = 1 + 10;  // a centre and ten rim points, ten triangles
  const Case cases[] = {
      {"one point draws nothing", {{0, 0}}, {3}, true, 0, 0},
      {"a segment is one quad", {{0, 0}, {5, 0}}, {3, 3}, false, 4, 6},
      {"zero-length segments are skipped", {{0, 0}, {0, 0}, {5, 0}}, {3, 3, 3}, false, 4, 6},
      {"round joins fan at every point",
       {{0, 0}, {5, 0}, {5, 5}},
       {3, 3, 3},
       true,
       2 * 4 + 3 * fan,
       2 * 6 + 3 * 30},
      {"no fans thinner than a pixel and a half",
       {{0, 0}, {5, 0}},
       {0.5f, 2},
       true,
       4 + fan,
       6 + 30},
  };
  for (const Case& c : cases) {
    DrawItem item;
    std::vector<Color> colors(c.points.size(), kRed);
    BuildLineStrip(c.points, c.half, colors, c.round, item);
    EXPECT_EQ(item.vertices.size(), c.vertices) << c.what;
    EXPECT_EQ(item.indices.size(), c.indices) << c.what;
    for (int i : item.indices) ASSERT_LT(size_t(i), item.vertices.size()) << c.what;
  }
}

class LineRendererTest : public GraphicsTest {
 protected:
  LineRenderer* Line(std::vector<Vec3> points) {
    auto* line = Create("Line")->AddComponent<LineRenderer>();
    line->points = std::move(points);
    line->roundJoins = false;
    return line;
  }
  // Rows of column x that the line covers (anything not sky).
  static int Thickness(const Image& img, int x) {
    int n = 0;
    for (int y = 0; y < img.height; ++y) n += img.PixelColor(x, y) != kSky;
    return n;
  }
};

TEST_F(LineRendererTest, ColoursBlendFromStartToEndAlongTheLength) {
  LineRenderer* line = Line({{-3, 0, 0}, {-2, 0, 0}, {3, 0, 0}});  // uneven segments
  line->SetWidth(1);
  line->SetColors(kRed, kBlue);
  Image img = DrawnWorld();
  // Screen x = 40 + 10 * world x; the line runs from x 10 to 70.
  EXPECT_THAT(img.PixelColor(11, 30), ColorNear(kRed, 0.05f));
  EXPECT_THAT(img.PixelColor(40, 30), ColorNear((Color{0.5f, 0, 0.5f, 1}), 0.05f))
      << "half-way by length, not by point count";
  EXPECT_THAT(img.PixelColor(69, 30), ColorNear(kBlue, 0.05f));
}

TEST_F(LineRendererTest, WidthGrowsFromStartWidthToEndWidth) {
  LineRenderer* line = Line({{-3, 0, 0}, {3, 0, 0}});
  line->startWidth = 0.4f;  // 4 px
  line->endWidth = 2;       // 20 px
  Image img = DrawnWorld();
  EXPECT_NEAR(Thickness(img, 11), 4, 1);
  EXPECT_NEAR(Thickness(img, 40), 12, 1);
  EXPECT_NEAR(Thickness(img, 69), 20, 1);
}

TEST_F(LineRendererTest, LocalPointsFollowTheTransform) {
  LineRenderer* line = Line({{-1, 0, 0}, {1, 0, 0}});
  line->useWorldSpace = false;
  line->SetWidth(1);
  line->SetColors(kRed, kRed);
  line->GetTransform().SetPosition2D({0, 2});  // 20 px up
  Image img = DrawnWorld();
  EXPECT_EQ(img.PixelColor(40, 30), kSky);
  EXPECT_THAT(img.PixelColor(40, 10), ColorNear(kRed, 0.05f));
}

// A tiled line is cut at every repeat so its texture coordinates stay in 0..1, which the
// software renderer insists on. Segment ends that land on a repeat by rounding must not push
// the next piece past 1, whatever the scroll offset.
TEST_F(LineRendererTest, TiledTextureCoordinatesStayInsideOneRepeat) {
  LineRenderer* line = Line({{-3, 0, 0}, {-2.7f, 0, 0}, {-2.4f, 0, 0}, {0.3f, 0, 0}, {3, 0, 0}});
  line->texture = "white.svg";
  line->textureMode = LineTextureMode::Tile;
  line->tileLength = 0.1f;
  line->SetWidth(1);
  LogLines log;
  for (int step = 0; step < 20; ++step) {
    line->textureOffset.x = step * 0.05f;
    SubmitWorld();
    renderer_->Flush();
  }
  EXPECT_THAT(log.lines, ::testing::Not(::testing::Contains(::testing::HasSubstr("uv"))));
}

}  // namespace
}  // namespace tellomi
