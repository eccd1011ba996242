/*
 * Checks the way from a scene of UI components to what is drawn. The first tests stop at the draw
 * list: BuildUi walks the canvases and fills a UiDrawList, whose order, textures, positions and
 * colours are inspected, with FakeAssets standing in for pictures and fonts where they matter.
 * Another asks UiRoot for the points where controls can be tapped. The last tests use UiPass with
 * a headless window and a real renderer, and read pixels back to see layering, clipping, sprites
 * and label colours.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/scroll_list.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_root.h"
#include "platform/window/window.h"
#include "ui_fixture.h"

namespace tellomi::ui {
namespace {

using UiPassTest = UiTest;

// Only red varies, so it works as an id that travels from the image's colour to its vertices.
Color Tagged(float r) {
  return {r, 1, 1, 1};
}

TEST_F(UiPassTest, DrawsCanvasesBySortOrderAndTreesInOrder) {
  // Tagged by red channel so the drawing order can be read back.
  auto tag = [&](RectTransform* rt, float r) {
    rt->Object().AddComponent<Image>()->color = Tagged(r);
  };
  RectTransform* back = Box("Back", nullptr, 0, 0, 100, 100);
  tag(back, 0.1f);
  RectTransform* child = Box("Child", &back->Object(), 0, 0, 50, 50);
  tag(child, 0.2f);
  RectTransform* front = Box("Front", nullptr, 0, 0, 100, 100);
  tag(front, 0.3f);
  RectTransform* hidden = Box("Hidden", nullptr, 0, 0, 100, 100);
  tag(hidden, 0.9f);
  hidden->Object().SetActive(false);

  GameObject* top = scene.CreateObject("Top");
  // Placed ahead of the fixture's canvas in the scene, so only its higher sortOrder can make the
  // dialog draw last.
  top->SetAsFirstSibling();
  top->AddComponent<Canvas>()->sortOrder = 2;
  tag(Box("Dialog", top, 0, 0, 10, 10), 0.4f);
  GameObject* off = scene.CreateObject("Off");
  // The highest sortOrder of all, on a canvas that is switched off below: it must add nothing to
  // the list.
  off->AddComponent<Canvas>()->sortOrder = 9;
  tag(Box("Gone", off, 0, 0, 10, 10), 0.8f);
  off->SetActive(false);

  UiDrawList out;
  BuildUi(scene, out);
  // Six images exist, but the hidden one and the one on the inactive canvas are left out.
  ASSERT_EQ(out.items.size(), 4u);
  std::vector<uint32_t> order = SortedDrawOrder(out.items);
  std::vector<float> reds;
  for (uint32_t i : order) reds.push_back(out.items[i].vertices[0].color.r);
  EXPECT_EQ(reds, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  for (const DrawItem& item : out.items) EXPECT_EQ(item.sortingLayer, kUiSortingLayer);
  // Press order is drawing order.
  EXPECT_EQ(out.items[2].order, front->GetComponent<Image>()->PointerOrder());
  // A child is drawn after its parent, so it also comes later in press order and lies on top for
  // both.
  EXPECT_LT(back->GetComponent<Image>()->PointerOrder(),
            child->GetComponent<Image>()->PointerOrder());
}

TEST_F(UiPassTest, ImagesAndTextGoThroughTheAssets) {
  // Replaces the fixture's 1080x1920 for this test and puts it back at the end of the scope.
  ScreenSize half(540, 960);  // half a pixel per canvas unit
  FakeAssets assets;
  assets.sizes["art/ui/panel.svg"] = {200, 100};
  RectTransform* panel = Box("Panel", nullptr, 100, 100, 400, 400);
  auto* image = panel->Object().AddComponent<Image>();
  image->sprite = "art/ui/panel.svg";
  image->preserveAspect = true;
  image->color = {1, 1, 1, 0.5f};
  RectTransform* caption = Box("Caption", &panel->Object(), 0, 0, 400, 100);
  auto* text = caption->Object().AddComponent<Label>();
  text->text = "Hello";
  text->fontSize = 40;
  text->alignment = TextAnchor::MiddleRight;
  text->color = {0, 0, 1, 0.5f};

  UiDrawList out;
  BuildUi(scene, out, &assets);
  ASSERT_EQ(out.items.size(), 2u);
  EXPECT_EQ(out.items[0].texture, TextureHandle{7});
  // The 400x400 panel is 200x200 pixels here, and a 200x100 picture fits into that at its own
  // size.
  EXPECT_EQ(assets.lastDrawSize, (Vec2{200, 100})) << "asked at the aspect-fit size in pixels";
  EXPECT_FLOAT_EQ(out.items[0].vertices[0].color.a, 0.5f);
  // 40 units at half a pixel each; the text box is 200x50 pixels at (50, 50).
  EXPECT_FLOAT_EQ(assets.lastStyle.size, 20);
  EXPECT_FLOAT_EQ(assets.lastStyle.wrapWidth, 200);
  // The label's alpha is 0.5, yet the text is asked for in opaque blue, so fading a label does not
  // change the style passed to the assets.
  EXPECT_EQ(assets.lastStyle.color, (Color{0, 0, 1, 1}));
  const DrawItem& label = out.items[1];
  EXPECT_EQ(label.texture, TextureHandle{9});
  // FakeAssets makes "Hello" 5 * 20 * 0.5 = 50 wide and 20 tall. Right-aligned it starts at 50 +
  // 200 - 50 = 200, and centred in height at 50 + (50 - 20) / 2 = 65.
  RectF want = PlaceText({50, 50, 200, 50}, {50, 20}, TextAnchor::MiddleRight);
  EXPECT_EQ(want, (RectF{200, 65, 50, 20}));
  EXPECT_EQ(label.vertices[0].position, (Vec2{want.x, want.y}));
  EXPECT_FLOAT_EQ(label.vertices[0].color.a, 0.5f) << "fades on the vertices";

  // Fully transparent pictures and empty labels make nothing.
  image->color.a = 0;
  text->text.clear();
  UiDrawList none;
  BuildUi(scene, none, &assets);
  EXPECT_TRUE(none.items.empty());
}

TEST_F(UiPassTest, TapPointsFindTheVisiblePartOfEachControl) {
  RectTransform* play = Box("Play", nullptr, 100, 200, 300, 100);
  play->Object().AddComponent<Image>();
  play->Object().AddComponent<Button>();
  RectTransform* list = Box("List", nullptr, 0, 1000, 1080, 200);
  list->Object().AddComponent<ScrollList>();
  RectTransform* row = Box("Row", &list->Object(), 0, 150, 200, 100);  // half below the list
  row->Object().AddComponent<Image>();
  RectTransform* gone = Box("Gone", &list->Object(), 0, 400, 200, 100);
  gone->Object().AddComponent<Image>();

  EXPECT_EQ(UiRoot::ScreenCenter(play->Object()), (Vec2{250, 250}));
  // The row spans y 1150 to 1250 and the list ends at 1200, so the visible part is 1150 to 1200
  // with its middle at 1175.
  EXPECT_EQ(UiRoot::ScreenCenter(row->Object()), (Vec2{100, 1175}));
  // This one starts at y 1400, wholly below the list, so there is no point to give.
  EXPECT_FALSE(UiRoot::ScreenCenter(gone->Object()).has_value());
  std::vector<UiTapPoint> points = UiRoot::TapPoints(scene);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].path, "/Canvas/Play");
  EXPECT_EQ(points[1].path, "/Canvas/List/Row");
  play->Object().SetActive(false);
  EXPECT_FALSE(UiRoot::ScreenCenter(play->Object()).has_value());
}

// Drawn for real in a small off-screen window.
class UiDrawTest : public ::testing::Test {
 protected:
  // Done here and not in a constructor because a failed ASSERT in SetUp keeps the test body from
  // running. The window is checked first, since creating the renderer dereferences it.
  void SetUp() override {
    WindowOptions options;
    options.headless = true;
    options.width = 64;
    options.height = 48;
    window = Window::Create(options);
    ASSERT_NE(window, nullptr);
    renderer = Renderer::Create(*window);
    ASSERT_NE(renderer, nullptr);
    root = scene.CreateObject("Canvas");
    // The same size as the screen, so one canvas unit is one pixel and the tests can use pixel
    // positions directly.
    root->AddComponent<Canvas>()->referenceResolution = {64, 48};
  }
  void TearDown() override {
    // The renderer was created from the window, so it goes first.
    renderer.reset();
    window.reset();
  }
  RectTransform* Box(const char* name, GameObject* parent, Vec2 topLeft, Vec2 size) {
    GameObject* o = scene.CreateObject(name, parent ? parent : root);
    auto* rt = o->AddComponent<RectTransform>();
    // Anchored at the parent's top-left. The y is negated because layout offsets grow upward while
    // callers pass a distance down from the top.
    rt->Place({0, 1}, {topLeft.x, -topLeft.y}, size);
    return rt;
  }
  // Draws the interface over a green world and reads the screen back.
  tellomi::Image Frame() {
    UiPass pass(*renderer);
    renderer->BeginFrame(Color::Black());
    // A world item on a high layer of its own is still under the interface.
    DrawItem world = MakeRect({0, 0, 64, 48}, Color::Green());
    world.sortingLayer = 1000;
    renderer->Submit(world);
    pass.Draw(scene);
    // Read after the interface is drawn and before the frame ends. The name is qualified because
    // plain Image in this namespace is the UI component.
    tellomi::Image pixels = renderer->ReadPixels();
    renderer->EndFrame();
    return pixels;
  }

  // Declared first, so the size is in place before the window and the scene exist and is restored
  // after they are gone.
  ScreenSize screen_{64, 48};
  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  Scene scene;
  GameObject* root = nullptr;
};

TEST_F(UiDrawTest, DrawsOverTheWorldAndClipsToScrollLists) {
  RectTransform* list = Box("List", nullptr, {0, 0}, {32, 48});
  list->Object().AddComponent<ScrollList>();
  // Twice as wide as the list and half its height. That leaves one point inside both, one cut off
  // on the right and one in the list's empty lower half, where the green world shows through.
  RectTransform* wide = Box("Wide", &list->Object(), {0, 0}, {64, 24});
  wide->Object().AddComponent<Image>()->color = Color::Red();
  tellomi::Image pixels = Frame();
  ASSERT_FALSE(pixels.Empty());
  EXPECT_EQ(pixels.PixelColor(10, 10), Color::Red());
  EXPECT_EQ(pixels.PixelColor(48, 10), Color::Green()) << "clipped to the list";
  EXPECT_EQ(pixels.PixelColor(10, 40), Color::Green());
}

TEST_F(UiDrawTest, DrawsSpritesAndLabels) {
  RectTransform* button = Box("Button", nullptr, {0, 0}, {64, 32});
  auto* image = button->Object().AddComponent<Image>();
  image->sprite = "art/ui/button_green.svg";
  image->imageType = ImageType::Sliced;
  // Two borders of 40 ask for 80 across a button that is only 64 wide.
  image->sliceBorder = {40, 0};
  RectTransform* caption = Box("Caption", nullptr, {0, 32}, {64, 16});
  auto* label = caption->Object().AddComponent<Text>();
  // The label's own colour is black, so white pixels can only come from the colour tag.
  label->text = "<color=#FFFFFF>OK</color>";
  label->fontSize = 14;
  label->color = Color::Black();
  tellomi::Image pixels = Frame();
  Color middle = pixels.PixelColor(32, 14);
  EXPECT_GT(middle.g, middle.r) << "the button's green, not the missing-picture checker";
  EXPECT_GT(middle.g, middle.b);
  int white = 0;
  for (int y = 32; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      Color c = pixels.PixelColor(x, y);
      // Red and blue must both be high, which leaves out the green world behind the text, since
      // its green alone is high. The count below is only a lower bound because the exact number
      // depends on the glyph shapes.
      white += c.r > 0.8f && c.b > 0.8f;
    }
  EXPECT_GT(white, 5) << "the tagged colour of the label";
}

}  // namespace
}  // namespace tellomi::ui
