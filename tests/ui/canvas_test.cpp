/*
 * Checks how a canvas turns its reference resolution into a scale, how anchored rectangles land on
 * screens of different shapes, and how an interface described in a scene file is loaded. The first
 * two tests use the fixture's canvas and change the screen size under it. The last one builds its
 * own canvas from JSON and follows the values through to components, the object dump and screen
 * pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/content/scene_io.h"
#include "platform/scene/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/scene/registry.h"
#include "ui_fixture.h"

namespace tellomi::ui {
namespace {

// The menu's receiver of the button's call, which the loader checks.
TELLOMI_REGISTER_COMPONENT(MessageLog);

// One screen with the result it must give. canvasSize is the screen divided by the scale, so it is
// in canvas units, not pixels.
struct ScaleCase {
  int w, h;
  float match;
  float scale;
  Vec2 canvasSize;
};

using CanvasTest = UiTest;

// A match of 0 takes the width ratio and 1 the height ratio; between them the blend is geometric.
// For 1080x2520 at 0.5 the ratios are 1 and 1.3125, so the scale is sqrt(1.3125), about 1.1456,
// and the canvas is 1080 / 1.1456 = 942.70 wide. The 540x960 case has the ratio 0.5 both ways, so
// its match makes no difference.
TEST_F(CanvasTest, ScalesFromTheReferenceResolution) {
  const ScaleCase cases[] = {
      {1080, 1920, 0, 1, {1080, 1920}},
      {1080, 1920, 1, 1, {1080, 1920}},
      {1080, 2340, 0, 1, {1080, 2340}},                   // 19.5:9
      {1080, 2340, 1, 2340 / 1920.0f, {886.154f, 1920}},  // keeps the height
      {1080, 2520, 0, 1, {1080, 2520}},                   // 21:9
      {1080, 2520, 0.5f, std::sqrt(2520 / 1920.0f), {942.70f, 2199.64f}},
      {1920, 1080, 0, 1920 / 1080.0f, {1080, 607.5f}},  // landscape, width kept
      {1920, 1080, 1, 1080 / 1920.0f, {3413.33f, 1920}},
      {540, 960, 0.3f, 0.5f, {1080, 1920}},
  };
  for (const auto& c : cases) {
    ScreenSize s(c.w, c.h);
    canvas->matchWidthOrHeight = c.match;
    std::string what =
        std::to_string(c.w) + "x" + std::to_string(c.h) + " match " + std::to_string(c.match);
    EXPECT_NEAR(canvas->ScaleFactor(), c.scale, 1e-4) << what;
    EXPECT_NEAR(canvas->Size().x, c.canvasSize.x, 0.05) << what;
    EXPECT_NEAR(canvas->Size().y, c.canvasSize.y, 0.05) << what;
  }
}

TEST_F(CanvasTest, PanelsFitPortraitPhonesAndStayAnchored) {
  // A full-width panel and a top bar, as the screens are built.
  RectTransform* panel = Element("Panel", nullptr, {.5f, .5f}, {0, 0}, {1000, 1600});
  GameObject* barObject = scene.CreateObject("TopBar", canvasObject);
  auto* bar = barObject->AddComponent<RectTransform>();
  // Anchored to both upper corners, the bar takes its width from the canvas, and a sizeDelta of 0
  // adds nothing to it. The pivot on the top edge makes its 150 units hang down from there.
  // Anchors count y upwards while screen rectangles count it downwards, so the bar is expected at
  // y = 0.
  bar->anchorMin = {0, 1};
  bar->anchorMax = {1, 1};
  bar->pivot = {.5f, 1};
  bar->sizeDelta = {0, 150};
  for (int h : {1920, 2340, 2520}) {
    ScreenSize s(1080, h);
    RectF r = panel->ScreenRect();
    EXPECT_GE(r.x, 0) << h;
    EXPECT_LE(r.x + r.w, 1080) << h;
    EXPECT_GE(r.y, 0) << h;
    EXPECT_LE(r.y + r.h, h) << h;
    EXPECT_NEAR(r.y + r.h / 2, h / 2.0f, 0.01) << "stays centred at " << h;
    ExpectRectNear(bar->ScreenRect(), {0, 0, 1080, 150});
  }
  // Landscape, matched on height: the panel still fits, scaled down.
  ScreenSize s(1920, 1080);
  // Matched on height, the scale is 1080 / 1920 = 0.5625, which makes the panel 900 pixels high.
  // Matched on width it would be 1600 * 1920 / 1080, about 2844, and overflow the screen.
  canvas->matchWidthOrHeight = 1;
  RectF r = panel->ScreenRect();
  EXPECT_GE(r.y, 0);
  EXPECT_LE(r.y + r.h, 1080);
  EXPECT_NEAR(r.h, 1600 * 1080 / 1920.0f, 0.01);
}

TEST_F(CanvasTest, SceneFilesAuthorInterfaces) {
  const char* json = R"({
    "format": "tellomi-scene", "version": 1,
    "objects": [{
      "name": "Menu",
      "components": [{"type": "Canvas", "sortOrder": 3, "referenceResolution": [540, 960],
                      "matchWidthOrHeight": 0.5},
                     {"type": "MessageLog"}],
      "children": [
        {"name": "Play", "components": [
          {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0],
           "pivot": [0.5, 0], "anchoredPosition": [0, 40], "sizeDelta": [300, 120]},
          {"type": "Image", "sprite": "art/ui/button_green.svg", "color": "#FFFFFF80",
           "imageType": 2, "fillMethod": 2, "fillAmount": 0.25, "raycastTarget": true},
          {"type": "Button", "interactable": false, "pressedScale": 0.9,
           "onClick": [{"target": "/Menu", "method": "OnPlay", "argument": "7"}]}
        ],
        "children": [
          {"name": "Caption", "components": [
            {"type": "RectTransform"},
            {"type": "Label", "text": "<color=#FF0000>Play</color>", "fontSize": 48,
             "alignment": 4, "bestFit": true, "outline": 2}
          ]}
        ]}
      ]
    }]
  })";
  std::istringstream in(json);
  LoadSceneFromStream(scene, in, "menu.json");
  GameObject* play = scene.FindPath("/Menu/Play");
  // Fatal, like the other pointer checks here, because the lines after it dereference the result.
  ASSERT_NE(play, nullptr);
  auto* c = scene.FindPath("/Menu")->GetComponent<Canvas>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->sortOrder, 3);
  // The 1080x1920 screen is twice the file's reference both ways, so the match of 0.5 has no
  // effect. The same factor gives the rectangle at the end: 300x120 units become 600x240 pixels,
  // and the offset of 40 lifts it 80 pixels off the bottom.
  EXPECT_FLOAT_EQ(c->ScaleFactor(), 2);
  auto* image = play->GetComponent<Image>();
  ASSERT_NE(image, nullptr);
  // The file holds enums as plain numbers, so reordering these enums would change what saved
  // scenes mean. Here 2 must load as Filled, and the alignment 4 further down as MiddleCenter.
  EXPECT_EQ(image->imageType, ImageType::Filled);
  EXPECT_EQ(image->fillMethod, FillMethod::Radial360);
  // The last two hex digits of the colour are alpha: 80 is 128 of 255.
  EXPECT_FLOAT_EQ(image->color.a, 128 / 255.0f);
  auto* button = play->GetComponent<Button>();
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->interactable);
  ASSERT_EQ(button->onClick.size(), 1u);
  // The file names the target by path; loading must turn that into the object itself.
  EXPECT_EQ(button->onClick[0].target, scene.FindPath("/Menu"));
  EXPECT_EQ(button->onClick[0].argument, "7");
  // The scene file calls this component "Label", while the class is Text.
  auto* label = scene.FindPath("/Menu/Play/Caption")->GetComponent<Text>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->alignment, TextAnchor::MiddleCenter);
  EXPECT_TRUE(label->bestFit);
  // The label's text is in the dump under "text".
  nlohmann::json dump = DumpObject(scene.FindPath("/Menu/Play/Caption"));
  EXPECT_NE(dump.dump().find("\"text\":\"<color=#FF0000>Play</color>\""), std::string::npos)
      << dump.dump();
  // Bottom-centred at 2 pixels per unit.
  ExpectRectNear(play->GetComponent<RectTransform>()->ScreenRect(),
                 {540 - 300, 1920 - 80 - 240, 600, 240});
}

}  // namespace
}  // namespace tellomi::ui
