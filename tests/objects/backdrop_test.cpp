// The chapter backgrounds through the game's background call, and the camera's shake.
#include "level/game_services.h"
#include "objects/backdrop.h"
#include "objects_fixture.h"
#include "platform/core/screen.h"
#include "platform/graphics/renderers.h"
#include "platform/ui/canvas.h"
#include "platform/view/camera.h"

namespace tellomi::test {
namespace {

// A bare object without the enclosing array, so a test can append sibling objects after a comma.
// References are scene paths from the root, and the overlay starts inactive so that showing it is
// a visible change.
constexpr const char* kRig = R"(
  {"name": "Rig", "components": [
     {"type": "CameraShake", "cam": "Rig/Cam"},
     {"type": "BackGroundManager", "backGroundObj": "Rig/Cam/Back", "backGroundSR": "Rig/Cam/Back",
      "layer": "Rig/Cam/Overlay", "backGroundSprites": ["one.svg", "two.svg"],
      "backSprites": ["one_top.svg", "two_top.svg"]}],
   "children": [{"name": "Cam", "tag": "MainCamera", "position": [0, 0, -10],
     "components": [{"type": "Camera", "orthographicSize": 7.5}],
     "children": [{"name": "Back", "components": [{"type": "SpriteRenderer"}]},
                  {"name": "Overlay", "active": false, "components": [{"type": "SpriteRenderer"}]}]}]})";

// There are only two pictures, so 6 lies past the end and -1 before the start; both must fall back
// to one.svg.
TEST_F(ObjectsTest, EachChapterGetsItsPictureAndAnUnknownOneTheFirst) {
  Load(kRig);
  Frames(1);
  struct Case {
    int index;
    bool premium;
    const char* picture;
    bool overlay;
  };
  // The premium case is followed by a plain one, which proves the overlay is switched off again
  // and not just on.
  const Case cases[] = {{1, false, "two.svg", false},
                        {0, true, "one.svg", true},
                        {6, false, "one.svg", false},
                        {-1, false, "one.svg", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    game_services::SetBackground(c.index, c.premium, false);
    EXPECT_EQ(c.picture, Get<SpriteRenderer>("Rig/Cam/Back").sprite);
    EXPECT_EQ(c.overlay, Obj("Rig/Cam/Overlay").ActiveSelf());
  }
  // The picture covers the view: drawn 9:16, on a taller view it is as tall as the view.
  Frames(1);
  // The orthographic size of 7.5 is half the view's height, so the picture must be at least 15
  // tall, and at 9:16 that is 8.4375 wide.
  const Vec2 size = Get<SpriteRenderer>("Rig/Cam/Back").size;
  EXPECT_GE(size.y, 15 - 1e-3f);
  EXPECT_NEAR(size.x / size.y, 9.0f / 16, 1e-3f);
  scene.Destroy(&Obj("Rig"));
  Frames(1);
  EXPECT_FALSE(Services().setBackground) << "a gone manager no longer answers";
}

// The peak is kept over 30 frames because the offset in a single frame may be close to zero.
// Distances use x and y only, so the camera's z of -10 plays no part.
TEST_F(ObjectsTest, AShakeMovesTheCameraForItsTimeThenBringsItBack) {
  Load(kRig);
  Frames(1);
  Get<CameraShake>("Rig").Shake(0.1f, 0.5f);
  float furthest = 0;
  for (int i = 0; i < 30; ++i) {
    Frames(1);
    furthest = std::max(furthest, Vec2::Distance({}, Pos("Rig/Cam")));
  }
  EXPECT_GT(furthest, 0.05f);
  EXPECT_FALSE(Get<CameraShake>("Rig").isShaking());
  Frames(30);
  EXPECT_LT(Vec2::Distance({}, Pos("Rig/Cam")), 1e-3f);
}

}  // namespace
}  // namespace tellomi::test

namespace tellomi::test {
namespace {

TEST_F(ObjectsTest, WallsStandFlushWithTheScreenEdgesInEveryWindowShape) {
  struct Case {
    int width, height;
  };
  // 540x960 is exactly 9:16 (both products are 8640), so the canvas expects 0 there; 768x1024
  // gives 12288 against 9216 and expects 1.
  const Case cases[] = {{540, 960}, {540, 1170}, {600, 1400}, {768, 1024}, {1280, 720}};
  // Screen() is shared state, so a copy is put back at the end. The checks in the loop are
  // EXPECTs, which don't leave the function early and skip that.
  const ScreenInfo saved = Screen();
  Load(std::string(kRig) + R"(,
      {"name": "Walls", "components": [{"type": "ColliderWithScreenSize"}]},
      {"name": "Ui", "components": [{"type": "Canvas"}]})");
  Obj("Rig/Cam").AddComponent<FitToScreen>();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    Screen().width = c.width;
    Screen().height = c.height;
    Frames(2);
    const auto& cam = Get<Camera>("Rig/Cam");
    // At 540x1170 a size of 7.5 would show only about 6.92 units across, so the camera must grow
    // to about 9.14 to show 8.4375. At 1280x720 the height decides and the extra width is simply
    // visible.
    const float half = cam.HalfWidth();
    EXPECT_GE(2 * half, 8.4375f - 1e-3f) << "the level's whole width shows";
    EXPECT_GE(cam.orthographicSize, 7.5f - 1e-3f) << "and its whole height";
    const Bounds2D right = Get<BoxCollider2D>("Walls/RightCollider").bounds();
    const Bounds2D left = Get<BoxCollider2D>("Walls/LeftCollider").bounds();
    // The inner faces are compared: the right wall's smallest x and the left wall's largest x must
    // meet the view's edges.
    EXPECT_NEAR(half, right.min.x, 1e-3f);
    EXPECT_NEAR(-half, left.max.x, 1e-3f);
    EXPECT_NEAR(2 * cam.orthographicSize, right.Size().y, 1e-3f);
    // Wider than a phone: the interface follows the height, so the HUD keeps its proportions.
    EXPECT_EQ(c.width * 16 > c.height * 9 ? 1.0f : 0.0f,
              Get<ui::Canvas>("Ui").matchWidthOrHeight);
  }
  Screen() = saved;
}

}  // namespace
}  // namespace tellomi::test
