// The liquid pass: soft drops drawn off-screen and thresholded into one surface.
#include <fstream>

#include "graphics_fixture.h"
#include "platform/graphics/liquid_pass.h"
#include "platform/graphics/renderers.h"

namespace tellomi {
namespace {

constexpr int kWater = 4;
constexpr Color kLiquid{1, 0, 0, 1};

class LiquidPassTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    // Rings of alpha 0.3 (to 0.94 of the radius), 0.6 (to 0.63) and 1 (to 0.39): one drop's
    // rim stays under the threshold, two rims over each other pass it.
    std::ofstream(PictureDir() + "/drop.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 256 256">)"
           R"(<circle cx="128" cy="128" r="120" fill="#FFFFFF" fill-opacity="0.3"/>)"
           R"(<circle cx="128" cy="128" r="80" fill="#FFFFFF" fill-opacity="0.6"/>)"
           R"(<circle cx="128" cy="128" r="50" fill="#FFFFFF"/></svg>)";
    GameObject* pass = Create("Liquid");
    liquid_ = pass->AddComponent<LiquidPass>();
    liquid_->color = kLiquid;
  }

  void Drop(Vec2 at) {
    GameObject* d = Create("Drop", at);
    d->SetLayer(kWater);
    auto* sprite = d->AddComponent<SpriteRenderer>();
    sprite->sprite = "drop.svg";
    sprite->size = {2, 2};
  }

  // Pixel of world point `p` (10 pixels a unit, origin at the centre).
  static Color At(const Image& img, Vec2 p) {
    return img.PixelColor(static_cast<int>(40 + p.x * 10), static_cast<int>(30 - p.y * 10));
  }

  LiquidPass* liquid_ = nullptr;
};

TEST_F(LiquidPassTest, NeighbouringDropsJoinWhereEitherAloneWouldNotReachTheSurface) {
  struct Case {
    const char* what;
    float apart;  // 0: a single drop
    bool joined;
  };
  const Case cases[] = {{"one drop's rim", 0, false},
                        {"rims over each other", 1.6f, true},
                        {"rims apart", 2.2f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (GameObject* o : std::vector<GameObject*>(GetScene().RootObjects()))
      if (o->Name() == "Drop") o->SetActive(false);
    const Vec2 probe{0, 0};
    if (c.apart == 0) {
      Drop({-0.8f, 0});
    } else {
      Drop({-c.apart / 2, 0});
      Drop({c.apart / 2, 0});
    }
    const Image img = DrawnWorld();
    // Two rims give alpha 0.51, nearly solid at the pass's gain; the sky shows through a little.
    EXPECT_THAT(At(img, probe), ColorNear(c.joined ? kLiquid : kSky, c.joined ? 0.15f : 0.02f));
    // Each drop's core is liquid, and nothing of the white drop pictures reaches the screen.
    const Vec2 core{c.apart == 0 ? -0.8f : -c.apart / 2, 0};
    EXPECT_THAT(At(img, core), ColorNear(kLiquid, 0.02f));
    EXPECT_THAT(At(img, {3.5f, 2.5f}), ColorNear(kSky, 0.02f));
  }
}

TEST_F(LiquidPassTest, DrawablesOnOtherLayersStayInTheWorldAndNoDropsDrawNothing) {
  GameObject* block = Create("Block", {2, 0});
  auto* sprite = block->AddComponent<SpriteRenderer>();
  sprite->sprite = "white.svg";
  Image img = DrawnWorld();
  EXPECT_THAT(At(img, {2, 0}), ColorNear((Color{1, 1, 1, 1}), 0.02f));
  EXPECT_THAT(At(img, {-2, 0}), ColorNear(kSky, 0.02f));
  // The liquid's colour follows the field at once.
  Drop({-2, 0});
  liquid_->color = Color{0, 1, 0, 1};
  img = DrawnWorld();
  EXPECT_THAT(At(img, {-2, 0}), ColorNear((Color{0, 1, 0, 1}), 0.02f));
}

}  // namespace
}  // namespace tellomi
