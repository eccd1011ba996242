#include "platform/ui/scroll_list.h"

#include <gtest/gtest.h>

#include "platform/scene/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/selectable.h"
#include "ui_fixture.h"

namespace tellomi::ui {
namespace {

// A 500x400 viewport at (0, 100) over a 1000 tall content with a button at its top.
class ScrollListTest : public UiTest {
 protected:
  ScrollListTest() {
    viewport = Box("List", nullptr, 0, 100, 500, 400);
    viewport->Object().AddComponent<Image>();
    list = viewport->Object().AddComponent<ScrollList>();
    GameObject* c = scene.CreateObject("Content", &viewport->Object());
    content = c->AddComponent<RectTransform>();
    content->anchorMin = {0, 1};
    content->anchorMax = {1, 1};
    content->pivot = {.5f, 1};
    content->sizeDelta = {0, 1000};
    list->content = content;
    item = Box("Item", c, 0, 0, 500, 100);
    item->Object().AddComponent<Image>();
    button = item->Object().AddComponent<Button>();
    button->AddClickListener([this] { ++clicks; });
  }
  float Offset() const { return content->anchoredPosition.y; }

  RectTransform* viewport = nullptr;
  ScrollList* list = nullptr;
  RectTransform* content = nullptr;
  RectTransform* item = nullptr;
  Button* button = nullptr;
  int clicks = 0;
};

TEST_F(ScrollListTest, ContentStaysInsideTheViewport) {
  list->ScrollBy({0, 5000});
  EXPECT_FLOAT_EQ(Offset(), 600) << "the bottom edge stops at the viewport's";
  EXPECT_FLOAT_EQ(list->NormalizedPosition().y, 1);
  list->ScrollBy({0, -5000});
  EXPECT_FLOAT_EQ(Offset(), 0) << "the top edge stops at the viewport's";
  list->SetNormalizedPosition({0, 0.5f});
  EXPECT_FLOAT_EQ(Offset(), 300);
  list->ScrollBy({300, 0});
  EXPECT_FLOAT_EQ(content->anchoredPosition.x, 0) << "not a horizontal list";

  // Shorter than the viewport: it sticks to the top.
  content->sizeDelta.y = 200;
  list->ScrollBy({0, 50});
  EXPECT_FLOAT_EQ(Offset(), 0);
  content->anchoredPosition.y = -80;
  scene.RunFrame(1.0 / 60);
  EXPECT_FLOAT_EQ(Offset(), 0) << "clamped every frame";

  // Horizontal, content wider than the viewport, pinned left.
  list->vertical = false;
  list->horizontal = true;
  content->anchorMin = content->anchorMax = content->pivot = {0, 1};
  content->sizeDelta = {800, 400};
  list->ScrollBy({-1000, 0});
  EXPECT_FLOAT_EQ(content->anchoredPosition.x, -300);
  list->ScrollBy({1000, 0});
  EXPECT_FLOAT_EQ(content->anchoredPosition.x, 0);
}

TEST_F(ScrollListTest, DragScrollsGlidesAndCancelsTheClick) {
  Tap({250, 150});
  EXPECT_EQ(clicks, 1) << "a tap without moving clicks";

  Press({250, 350});
  MoveTo({250, 300});
  MoveTo({250, 250});
  EXPECT_TRUE(list->IsDragging());
  EXPECT_FLOAT_EQ(Offset(), 100) << "the content follows the finger";
  Release({250, 250});
  EXPECT_EQ(clicks, 1) << "a drag is no click";
  float afterRelease = Offset();
  EXPECT_GT(afterRelease, 100) << "glides on";
  for (int i = 0; i < 240; ++i) scene.RunFrame(1.0 / 60);
  EXPECT_GT(Offset(), afterRelease);
  EXPECT_LE(Offset(), 600);
  EXPECT_EQ(list->Velocity(), (Vec2{})) << "and comes to rest";

  // Dragging far past the end holds at the edge, and pulling back moves at once.
  Press({250, 450});
  MoveTo({250, -2000});
  EXPECT_FLOAT_EQ(Offset(), 600);
  MoveTo({250, -1950});
  EXPECT_FLOAT_EQ(Offset(), 550);
  Release({250, -1950});
  EXPECT_FALSE(list->IsDragging());
}

TEST_F(ScrollListTest, ClipsChildrenAndTheirPresses) {
  list->ScrollBy({0, 150});  // the item is now above the viewport
  // Inside the item's rect (y -50..50) but outside the viewport.
  EXPECT_TRUE(RectContains(item->ScreenRect(), {250, 20}));
  Tap({250, 20});
  EXPECT_EQ(clicks, 0) << "clipped away, so not hit";
  EXPECT_FALSE(UiContains(item->Object(), {250, 20}));

  list->ScrollBy({0, -100});  // half visible: y 50..150 of which 100..150 shows
  UiDrawList out;
  BuildUi(scene, out);
  ASSERT_EQ(out.items.size(), 2u);  // the list's background and the item
  EXPECT_FALSE(out.items[0].clipped);
  ASSERT_TRUE(out.items[1].clipped);
  EXPECT_EQ(out.items[1].clip, (RectI{0, 100, 500, 400}));
  EXPECT_GT(out.items[1].order, out.items[0].order);
}

}  // namespace
}  // namespace tellomi::ui
