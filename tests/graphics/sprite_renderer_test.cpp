#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "graphics/graphics_fixture.h"
#include "platform/graphics/renderers.h"

namespace tellomi {
namespace {

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kGreen{0, 1, 0, 1};

class SpriteRendererTest : public GraphicsTest {
 protected:
  SpriteRenderer* Sprite(const std::string& name, const std::string& picture, Vec2 at = {}) {
    auto* s = Create(name, at)->AddComponent<SpriteRenderer>();
    s->sprite = picture;
    return s;
  }
  // Columns of row y that are not sky.
  static int Span(const Image& img, int y) {
    int n = 0;
    for (int x = 0; x < img.width; ++x) n += img.PixelColor(x, y) != kSky;
    return n;
  }
  static int Height(const Image& img, int x) {
    int n = 0;
    for (int y = 0; y < img.height; ++y) n += img.PixelColor(x, y) != kSky;
    return n;
  }
};

TEST_F(SpriteRendererTest, LocalSizeComesFromThePictureAt256UnitsPerWorldUnit) {
  struct Case {
    const char* picture;
    Vec2 size;
    Vec2 expected;
  };
  const Case cases[] = {
      {"wide.svg", {}, {2, 1}},            // viewBox 512 x 256 (width/height say 64 x 64)
      {"tall.svg", {}, {0.5f, 1.5f}},      // no viewBox: width 128, height 384
      {"wide.svg", {3, 0.5f}, {3, 0.5f}},  // an explicit size wins
      {"missing.svg", {}, {1, 1}},         // unreadable: a unit square
      {"", {}, {1, 1}},
  };
  for (const Case& c : cases) {
    SpriteRenderer* s = Sprite("S", c.picture);
    s->size = c.size;
    EXPECT_EQ(s->LocalSize(), c.expected) << c.picture;
  }
}

TEST_F(SpriteRendererTest, WithoutDrawingServicesOnlyAnExplicitSizeIsKnown) {
  SpriteRenderer* s = Sprite("S", "wide.svg");
  SetActiveGraphics(nullptr);
  EXPECT_EQ(s->LocalSize(), (Vec2{1, 1}));
  s->size = {4, 2};
  EXPECT_EQ(s->LocalSize(), (Vec2{4, 2}));
  SetActiveGraphics(&graphics_);
}

TEST_F(SpriteRendererTest, DrawnAtItsWorldSizeTimesTheScale) {
  SpriteRenderer* s = Sprite("S", "wide.svg");
  s->GetTransform().SetLocalScale({2, 1.5f, 1});
  Image img = DrawnWorld();
  // 2 x 1 units, scaled to 4 x 1.5, at 10 px per unit.
  EXPECT_NEAR(Span(img, 30), 40, 1);
  EXPECT_NEAR(Height(img, 40), 15, 1);
  EXPECT_THAT(img.PixelColor(40, 30), ColorNear(kGreen, 0.02f));
}

TEST_F(SpriteRendererTest, ExplicitSizeAndPivotPlaceTheQuad) {
  SpriteRenderer* s = Sprite("S", "wide.svg", {0, 0});
  s->size = {1, 2};
  s->pivot = {0, 0};  // bottom-left corner on the object
  Image img = DrawnWorld();
  EXPECT_THAT(img.PixelColor(45, 20), ColorNear(kGreen, 0.02f));  // inside x 40..50, y 10..30
  EXPECT_EQ(img.PixelColor(35, 20), kSky);
  EXPECT_EQ(img.PixelColor(45, 35), kSky);
  EXPECT_NEAR(Span(img, 20), 10, 1);
  EXPECT_NEAR(Height(img, 45), 20, 1);
}

// Two plain quads over the centre; which one shows says which was drawn last.
TEST_F(SpriteRendererTest, SortingLayerThenOrderThenZReachTheRenderer) {
  struct Keys {
    int layer, order;
    float z;
  };
  struct Case {
    const char* what;
    Keys red, green;  // red is enabled first
    Color top;
  };
  const Case cases[] = {
      {"higher order on top", {0, 1, 0}, {0, 0, 0}, kRed},
      {"lower order below", {0, 0, 0}, {0, 1, 0}, kGreen},
      {"layer beats order", {1, -5, 0}, {0, 5, 0}, kRed},
      {"order beats z", {0, 1, 5}, {0, 0, -5}, kRed},
      {"smaller z is nearer", {0, 0, -1}, {0, 0, 1}, kRed},
      {"ties keep the enabling order", {0, 0, 0}, {0, 0, 0}, kGreen},
  };
  for (const Case& c : cases) {
    SpriteRenderer* red = Sprite("Red", "");
    SpriteRenderer* green = Sprite("Green", "");
    auto apply = [](SpriteRenderer* s, const Keys& k, Color color) {
      s->color = color;
      s->size = {2, 2};
      s->sortingLayer = k.layer;
      s->sortingOrder = k.order;
      s->GetTransform().SetPosition({0, 0, k.z});
    };
    apply(red, c.red, kRed);
    apply(green, c.green, kGreen);
    EXPECT_EQ(DrawnWorld().PixelColor(40, 30), c.top) << c.what;
    GetScene().Destroy(&red->Object());
    GetScene().Destroy(&green->Object());
    GetScene().RunFrame(1.0 / 60);
  }
}

TEST_F(SpriteRendererTest, TransparentOrDisabledSpritesSubmitNothing) {
  SpriteRenderer* s = Sprite("S", "wide.svg");
  s->SetAlpha(0);
  SubmitWorld();
  EXPECT_EQ(Submitted().items, 0);
  s->SetAlpha(1);
  s->SetEnabled(false);
  SubmitWorld();
  EXPECT_EQ(Submitted().items, 0);
  s->SetEnabled(true);
  SubmitWorld();
  EXPECT_EQ(Submitted().items, 1);
}

// A shifted picture wraps round inside its quad instead of smearing its edge texels over the
// rest (the block's flying look scrolls its texture for ever, negative offsets included).
TEST_F(SpriteRendererTest, ATextureOffsetWrapsThePictureRoundInsideItsQuad) {
  auto write = [](const char* name, const char* body) {
    std::ofstream(std::filesystem::path(PictureDir()) / name)
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256">)" << body
        << "</svg>";
  };
  // Red on the left / top half, green on the other.
  write("halves_x.svg", R"(<rect width="256" height="256" fill="#00FF00"/>)"
                        R"(<rect width="128" height="256" fill="#FF0000"/>)");
  write("halves_y.svg", R"(<rect width="256" height="256" fill="#00FF00"/>)"
                        R"(<rect width="256" height="128" fill="#FF0000"/>)");
  struct Case {
    const char* picture;
    Vec2 offset;
    // Colours a fifth, three fifths and four fifths of the way along (left to right, bottom to
    // top), on the quad 40 px square centred at (40, 30).
    Color near, middle, far;
  };
  const Case cases[] = {
      {"halves_x.svg", {0, 0}, kRed, kGreen, kGreen},
      {"halves_x.svg", {0.25f, 0}, kRed, kGreen, kRed},
      {"halves_x.svg", {-1.75f, 0}, kRed, kGreen, kRed},
      {"halves_x.svg", {0.5f, 0}, kGreen, kRed, kRed},
      {"halves_y.svg", {0, 0}, kGreen, kRed, kRed},
      {"halves_y.svg", {0, 0.25f}, kGreen, kRed, kGreen},
      {"halves_y.svg", {0, -0.75f}, kGreen, kRed, kGreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " offset " + std::to_string(c.offset.x) + ", " +
                 std::to_string(c.offset.y));
    SpriteRenderer* s = Sprite("S", c.picture);
    s->size = {4, 4};
    s->textureOffset = c.offset;
    const Image img = DrawnWorld();
    const bool across = c.offset.y == 0 && std::string(c.picture) == "halves_x.svg";
    auto at = [&](float f) {
      return across ? img.PixelColor(20 + static_cast<int>(f * 40), 30)
                    : img.PixelColor(40, 50 - static_cast<int>(f * 40));
    };
    EXPECT_THAT(at(0.2f), ColorNear(c.near, 0.02f));
    EXPECT_THAT(at(0.6f), ColorNear(c.middle, 0.02f));
    EXPECT_THAT(at(0.8f), ColorNear(c.far, 0.02f));
    GetScene().Destroy(&s->Object());
    GetScene().RunFrame(1.0 / 60);
  }
}

}  // namespace
}  // namespace tellomi
