/*
 * Checks how anchors, pivot, offset and size become a rectangle, first as plain arithmetic in
 * LayoutRect and then through RectTransform objects under a canvas. Layout rects have y growing
 * upward from the parent's bottom-left, while ScreenRect gives pixels with y growing downward, so
 * the same element has different y values in the two. The later tests add nesting, scaling,
 * resizing and hit tests on top of that arithmetic.
 */
#include <gtest/gtest.h>

#include "platform/scene/game_object.h"
#include "ui_fixture.h"

namespace tellomi::ui {
namespace {

struct LayoutCase {
  const char* name;
  UiRect parent;
  RectLayout layout;
  UiRect want;
};

TEST(LayoutRectTest, AnchorsPivotsAndOffsets) {
  const UiRect p{0, 0, 1000, 2000};
  // The layout values are lower anchor, upper anchor, pivot, offset and size delta. The size is
  // the anchor span plus the delta, and the pivot sits at the offset from the anchors. For the top
  // bar the width is 1000 - 20 = 980 and the pivot is at (500, 2000 - 100), so the corner is at x
  // = 500 - 490 = 10 and y = 1900 - 200 = 1700.
  const LayoutCase cases[] = {
      {"centred point",
       p,
       {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}},
       {450, 975, 100, 50}},
      {"bottom-left corner", p, {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}}, {10, 20, 100, 50}},
      {"top-right corner",
       p,
       {{1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}},
       {890, 1930, 100, 50}},
      {"pivot off the anchor",
       p,
       {{.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 100}, {200, 100}},
       {600, 1100, 200, 100}},
      {"full stretch", p, {{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}}, {0, 0, 1000, 2000}},
      {"stretch with inset",
       p,
       {{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-40, -60}},
       {20, 30, 960, 1940}},
      {"top bar stretched across",
       p,
       {{0, 1}, {1, 1}, {.5f, 1}, {0, -100}, {-20, 200}},
       {10, 1700, 980, 200}},
      {"partial stretch, pivot at min",
       p,
       {{.25f, .25f}, {.75f, .75f}, {0, 0}, {5, 5}, {0, 0}},
       {255, 505, 500, 1000}},
      {"parent away from origin",
       {100, 200, 400, 400},
       {{1, 0}, {1, 0}, {1, 0}, {0, 0}, {50, 50}},
       {450, 200, 50, 50}},
  };
  for (const auto& c : cases) {
    UiRect got = LayoutRect(c.parent, c.layout);
    EXPECT_NEAR(got.x, c.want.x, 1e-3) << c.name;
    EXPECT_NEAR(got.y, c.want.y, 1e-3) << c.name;
    EXPECT_NEAR(got.w, c.want.w, 1e-3) << c.name;
    EXPECT_NEAR(got.h, c.want.h, 1e-3) << c.name;
  }
}

using RectTransformTest = UiTest;

TEST_F(RectTransformTest, ScreenRectsAreYDownAndNest) {
  // Bottom-left in layout terms is the bottom of the screen.
  RectTransform* low = Element("Low", nullptr, {0, 0}, {10, 20}, {100, 50});
  ExpectRectNear(low->ScreenRect(), {10, 1920 - 20 - 50, 100, 50});

  RectTransform* panel = Box("Panel", nullptr, 100, 200, 400, 300);
  ExpectRectNear(panel->ScreenRect(), {100, 200, 400, 300});
  GameObject* child = scene.CreateObject("Inset", &panel->Object());
  auto* inset = child->AddComponent<RectTransform>();
  inset->Stretch();
  inset->sizeDelta = {-20, -20};
  // Stretched over the 400x300 panel with a delta of -20, it loses 10 on each side.
  ExpectRectNear(inset->ScreenRect(), {110, 210, 380, 280});
  // An object without a RectTransform passes its parent's rect through.
  GameObject* plain = scene.CreateObject("Plain", child);
  RectTransform* deep = Box("Deep", plain, 5, 5, 10, 10);
  ExpectRectNear(deep->ScreenRect(), {115, 215, 10, 10});
}

TEST_F(RectTransformTest, CanvasScaleAndElementScale) {
  RectTransform* panel = Element("Panel", nullptr, {.5f, .5f}, {0, 0}, {400, 200});
  RectTransform* dot = Element("Dot", &panel->Object(), {1, 1}, {0, 0}, {20, 20});
  ExpectRectNear(panel->ScreenRect(), {340, 860, 400, 200});
  // The dot's pivot is its own top-right corner and lies on the panel's, at (740, 860), so its
  // left edge is at 740 - 20.
  ExpectRectNear(dot->ScreenRect(), {720, 860, 20, 20});

  // Doubling the panel about its (centre) pivot doubles the child's distance from it too.
  panel->Object().GetTransform().SetLocalScale({2, 2, 1});
  ExpectRectNear(panel->ScreenRect(), {140, 760, 800, 400});
  // The panel's right edge moves from 740 to 940 and the dot grows to 40, which gives 940 - 40 =
  // 900.
  ExpectRectNear(dot->ScreenRect(), {900, 760, 40, 40});
  panel->Object().GetTransform().SetLocalScale({1, 1, 1});

  // Half the reference size: everything halves.
  ScreenSize small(540, 960);
  EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 0.5f);
  ExpectRectNear(panel->ScreenRect(), {170, 430, 200, 100});
  // Size stays in canvas units, so neither the screen nor the canvas scale changes it.
  EXPECT_FLOAT_EQ(panel->Size().x, 400);
}

TEST_F(RectTransformTest, SetSizeUnderStretchAnchors) {
  RectTransform* panel = Box("Panel", nullptr, 0, 0, 600, 400);
  GameObject* o = scene.CreateObject("Bar", &panel->Object());
  auto* bar = o->AddComponent<RectTransform>();
  bar->anchorMin = {0, 0};
  bar->anchorMax = {1, 0};
  bar->SetSize({500, 40});
  EXPECT_NEAR(bar->Size().x, 500, 1e-3);
  EXPECT_NEAR(bar->Size().y, 40, 1e-3);
  // The anchors span the parent's 600 across, so a width of 500 is stored as 500 - 600 = -100.
  // They do not span any height, so there the delta is the height itself.
  EXPECT_NEAR(bar->sizeDelta.x, -100, 1e-3);
}

TEST_F(RectTransformTest, NotUnderACanvasIsNotHit) {
  GameObject* loose = scene.CreateObject("Loose");
  auto* rt = loose->AddComponent<RectTransform>();
  rt->Place({0, 1}, {0, 0}, {100, 100});
  EXPECT_FALSE(UiContains(*loose, {50, 50}));
  EXPECT_EQ(PlaceUi(*loose).canvas, nullptr);
  // The box made next would cover (50, 50), so the miss comes from the disabled canvas and not
  // from the position.
  canvas->SetEnabled(false);
  RectTransform* inside = Box("In", nullptr, 0, 0, 100, 100);
  EXPECT_FALSE(UiContains(inside->Object(), {50, 50}));
}

}  // namespace
}  // namespace tellomi::ui
