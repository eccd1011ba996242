#include <gtest/gtest.h>

#include "graphics/graphics_fixture.h"
#include "platform/graphics/text_mesh.h"

namespace tellomi {
namespace {

// Bounds of the pixels that are not sky.
struct Box {
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
  float Cx() const { return (x0 + x1) / 2.0f; }
  float Cy() const { return (y0 + y1) / 2.0f; }
  int H() const { return y1 - y0 + 1; }
};
Box Drawn(const Image& img, Color sky) {
  Box b;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.PixelColor(x, y) != sky)
        b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
  return b;
}

class TextMeshTest : public GraphicsTest {};

// The map's boards are world text: it must follow its object and the camera, and size with both.
TEST_F(TextMeshTest, StandsCentredOnItsObjectAndSizesInWorldUnits) {
  auto* label = Create("Board", {1, 0})->AddComponent<TextMesh>();
  label->text = "00";
  label->characterSize = 1.5f;
  Box small = Drawn(DrawnWorld(), kSky);
  ASSERT_GE(small.x1, 0) << "nothing drawn";
  EXPECT_NEAR(small.Cx(), 50, 3);  // 10 px per unit, origin at (40, 30)
  EXPECT_NEAR(small.Cy(), 30, 3);

  label->characterSize = 3;
  Box big = Drawn(DrawnWorld(), kSky);
  EXPECT_GT(big.H(), small.H() * 3 / 2);

  // The camera moving up by one unit moves the text down by ten pixels.
  label->characterSize = 1.5f;
  camera_->Object().GetTransform().SetPosition2D({0, 1});
  Box moved = Drawn(DrawnWorld(), kSky);
  EXPECT_NEAR(moved.Cy(), small.Cy() + 10, 1.5f);

  label->text.clear();
  EXPECT_LT(Drawn(DrawnWorld(), kSky).x1, 0);
}

}  // namespace
}  // namespace tellomi
