#include "platform/render/camera.h"

#include <gtest/gtest.h>

namespace tellomi {
namespace {

struct CameraCase {
  Vec2 position;
  float size;
  Vec2 screen;
  Vec2 world;
  Vec2 expectedScreen;
};

TEST(Camera, WorldToScreenTable) {
  const CameraCase cases[] = {
      // Camera centre lands in the screen centre.
      {{0, 0}, 5, {540, 960}, {0, 0}, {270, 480}},
      // 960 px over 10 units: 96 px per unit; world up is screen up.
      {{0, 0}, 5, {540, 960}, {1, 1}, {366, 384}},
      {{0, 0}, 5, {540, 960}, {0, 5}, {270, 0}},
      {{0, 0}, 5, {540, 960}, {0, -5}, {270, 960}},
      // Moving the camera right moves the world left on screen.
      {{2, -1}, 5, {540, 960}, {2, -1}, {270, 480}},
      {{2, -1}, 5, {540, 960}, {0, 0}, {78, 384}},
      // Same camera on a bigger screen: same picture, twice the pixels.
      {{0, 0}, 5, {1080, 1920}, {1, 1}, {732, 768}},
      // Landscape: width does not change the scale.
      {{0, 0}, 2, {800, 400}, {1, 0}, {500, 200}},
  };
  for (const CameraCase& c : cases) {
    CameraView view{{c.position, c.size, {}}, c.screen};
    Vec2 s = view.WorldToScreen(c.world);
    EXPECT_NEAR(s.x, c.expectedScreen.x, 1e-3) << c.world.x << "," << c.world.y;
    EXPECT_NEAR(s.y, c.expectedScreen.y, 1e-3) << c.world.x << "," << c.world.y;
    Vec2 back = view.ScreenToWorld(s);
    EXPECT_NEAR(back.x, c.world.x, 1e-4);
    EXPECT_NEAR(back.y, c.world.y, 1e-4);
  }
}

TEST(Camera, RoundTripsOverTheScreen) {
  CameraView view{{{3.5f, -12.25f}, 7.3f, {}}, {1080, 1920}};
  for (float x = -50; x <= 1130; x += 97) {
    for (float y = -50; y <= 1970; y += 131) {
      Vec2 back = view.WorldToScreen(view.ScreenToWorld({x, y}));
      EXPECT_NEAR(back.x, x, 2e-3);
      EXPECT_NEAR(back.y, y, 2e-3);
    }
  }
}

TEST(Camera, UnitsPerPixelAndVisibleArea) {
  CameraView view{{{1, 2}, 5, {}}, {540, 960}};
  EXPECT_FLOAT_EQ(view.PixelsPerUnit(), 96);
  EXPECT_FLOAT_EQ(view.UnitsPerPixel(), 1.0f / 96);
  EXPECT_FLOAT_EQ(WorldUnitsPerPixel(view.camera, view.screenSize), 1.0f / 96);
  EXPECT_FLOAT_EQ(view.PixelsToWorld(view.WorldToPixels(2.5f)), 2.5f);
  // Half width follows the aspect: 5 * 540/960.
  EXPECT_FLOAT_EQ(view.HalfExtents().x, 2.8125f);
  EXPECT_FLOAT_EQ(view.WorldMin().y, -3);
  EXPECT_FLOAT_EQ(view.WorldMax().x, 3.8125f);
  // The screen's top-left corner is the visible area's top-left (min x, max y).
  Vec2 tl = view.ScreenToWorld({0, 0});
  EXPECT_FLOAT_EQ(tl.x, view.WorldMin().x);
  EXPECT_FLOAT_EQ(tl.y, view.WorldMax().y);
}

TEST(Camera, ZeroSizeDoesNotDivideByZero) {
  CameraView view{{{0, 0}, 0, {}}, {540, 960}};
  Vec2 s = view.WorldToScreen({1, 1});
  EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y));
  Vec2 w = view.ScreenToWorld({10, 10});
  EXPECT_TRUE(std::isfinite(w.x) && std::isfinite(w.y));
}

}  // namespace
}  // namespace tellomi
