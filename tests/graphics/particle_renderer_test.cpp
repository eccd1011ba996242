/*
 * Turns particles into draw items and pixels and checks the result, either by counting what was
 * submitted or by reading the 80 x 60 picture back. System() gives a motionless emitter, so a
 * picture taken straight after Emit is predictable without running the scene. Tests adjust its
 * settings, call Emit, then SubmitWorld for counts or DrawnWorld for colours. Loops that build one
 * system per case destroy it and run a frame before the next, so old particles cannot add to the
 * new case.
 */
#include "platform/graphics/particle_renderer.h"

#include <gtest/gtest.h>

#include "graphics/graphics_fixture.h"
#include "platform/graphics/renderers.h"

namespace tellomi {
namespace {

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kGreen{0, 1, 0, 1};

class ParticleRendererTest : public GraphicsTest {
 protected:
  // A still emitter: particles stay where they are born, keep their size, colour and angle.
  ParticleSystem* System(const std::string& name, Vec2 at = {}) {
    GameObject* o = Create(name, at);
    auto* ps = o->AddComponent<ParticleSystem>();
    ParticleSettings& s = ps->settings;
    // With no start on wake and a rate of 0, Emit is the sole source of particles, which keeps the
    // expected counts exact.
    s.playOnAwake = false;
    s.rate = 0;
    s.lifetime = {100, 100};
    s.speed = {0, 0};
    s.size = {2, 2};
    s.startColor = s.endColor = kRed;
    ps->Seed(7);
    o->AddComponent<ParticleRenderer>()->dotSprite = "white.svg";
    return ps;
  }
  static ParticleRenderer* RendererOf(ParticleSystem* ps) {
    return ps->GetComponent<ParticleRenderer>();
  }
};

TEST_F(ParticleRendererTest, OneItemAndOneDrawCallPerSystem) {
  ParticleSystem* a = System("A", {-2, 0});
  a->Emit(60);
  SubmitWorld();
  // Items are known once submitted, but draw calls are read after Flush, when the queued items
  // have been drawn.
  EXPECT_EQ(Submitted().items, 1);
  renderer_->Flush();
  EXPECT_EQ(renderer_->CurrentStats().drawCalls, 1);

  ParticleSystem* b = System("B", {2, 0});
  b->settings.sprites = {"wide.svg"};
  b->Emit(40);
  // A has not been stepped, so its 60 dots are still there: one item for A plus one for B.
  SubmitWorld();
  EXPECT_EQ(Submitted().items, 2) << "a sprite system is one item too";
}

TEST_F(ParticleRendererTest, ItemsByPictureAndNoneWhenEmpty) {
  struct Case {
    const char* what;
    std::vector<std::string> sprites;
    std::string dotSprite;
    int emitted;
    int items;
  };
  const Case cases[] = {
      {"no particles", {}, "white.svg", 0, 0},
      {"dots without their picture fall back to fans", {}, "", 30, 1},
      {"a missing dot picture falls back too", {}, "none.svg", 30, 1},
      {"two pictures, two items", {"wide.svg", "tall.svg"}, "white.svg", 30, 2},
  };
  for (const Case& c : cases) {
    ParticleSystem* ps = System("P");
    ps->settings.sprites = c.sprites;
    RendererOf(ps)->dotSprite = c.dotSprite;
    ps->Emit(c.emitted);
    SubmitWorld();
    EXPECT_EQ(Submitted().items, c.items) << c.what;
    GetScene().Destroy(&ps->Object());
    GetScene().RunFrame(1.0 / 60);
  }
}

TEST_F(ParticleRendererTest, DotsSitAtTheParticleInItsColour) {
  for (std::string dot : {"white.svg", ""}) {
    ParticleSystem* ps = System("P", {1, 1});
    RendererOf(ps)->dotSprite = dot;
    ps->Emit(1);
    Image img = DrawnWorld();
    // World (1, 1) is pixel (50, 20); a 2-unit dot reaches 10 px out.
    Color centre = img.PixelColor(50, 20);
    EXPECT_GT(centre.r, 0.7f) << dot;
    EXPECT_LT(centre.g, 0.2f) << dot;
    EXPECT_EQ(img.PixelColor(50, 5), kSky) << dot;
    // Pixel (40, 30) is the world origin, where the dot would show if the emitter's position were
    // ignored.
    EXPECT_EQ(img.PixelColor(40, 30), kSky) << dot;
    GetScene().Destroy(&ps->Object());
    GetScene().RunFrame(1.0 / 60);
  }
}

TEST_F(ParticleRendererTest, SpriteQuadsTakeTheSizeAndAngleOfTheParticle) {
  struct Case {
    float angle;
    // Both probes are 8 px from the centre: inside the half-length of 10 px but beyond the
    // half-height of 5 px, so a quarter turn swaps them.
    Vec2 inside, outside;
  };
  // wide.svg is 2:1, so a size-2 particle is 20 x 10 px; turned a quarter it is 10 x 20.
  const Case cases[] = {
      {0, {40 + 8, 30}, {40, 30 + 8}},
      {90, {40, 30 + 8}, {40 + 8, 30}},
  };
  for (const Case& c : cases) {
    ParticleSystem* ps = System("P");
    ps->settings.sprites = {"wide.svg"};
    ps->settings.startColor = ps->settings.endColor = Color::White();
    ps->settings.rotation = {c.angle, c.angle};
    ps->Emit(1);
    Image img = DrawnWorld();
    EXPECT_THAT(img.PixelColor(int(c.inside.x), int(c.inside.y)), ColorNear(kGreen, 0.05f))
        << c.angle;
    EXPECT_EQ(img.PixelColor(int(c.outside.x), int(c.outside.y)), kSky) << c.angle;
    GetScene().Destroy(&ps->Object());
    GetScene().RunFrame(1.0 / 60);
  }
}

TEST_F(ParticleRendererTest, PresetSortingOrderAddsToTheRenderers) {
  ParticleSystem* ps = System("P");
  ps->Emit(1);
  auto* over = Create("Over")->AddComponent<SpriteRenderer>();
  // Twice the particle's size and centred on it, so the sprite hides it completely while order 1
  // beats the particles' 0.
  over->size = {4, 4};
  over->color = kGreen;
  over->sortingOrder = 1;
  EXPECT_THAT(DrawnWorld().PixelColor(40, 30), ColorNear(kGreen, 0.02f));
  ps->settings.sortingOrder = 2;  // 0 + 2 puts the particles above the sprite
  EXPECT_GT(DrawnWorld().PixelColor(40, 30).r, 0.7f);
}

TEST_F(ParticleRendererTest, FadedOutParticlesAreLeftOut) {
  ParticleSystem* ps = System("P");
  ps->settings.startColor = ps->settings.endColor = Color{1, 0, 0, 0};
  ps->Emit(10);
  SubmitWorld();
  renderer_->Flush();
  // Invisible particles would leave the same picture whether drawn or not, so the triangle count
  // is what tells them apart.
  EXPECT_EQ(renderer_->CurrentStats().triangles, 0);
}

}  // namespace
}  // namespace tellomi
