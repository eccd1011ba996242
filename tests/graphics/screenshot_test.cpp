// The whole path from a scene file to a PNG: the app's headless presenter draws the world
// through the main camera, then the interface, and writes the frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "graphics/graphics_fixture.h"
#include "platform/app/app.h"
#include "platform/content/scene_io.h"

namespace tellomi {
namespace {

const char* kTinyScene = R"({
  "format": "tellomi-scene", "version": 1,
  "objects": [
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
     "components": [{"type": "Camera", "orthographicSize": 2.4,
                     "backgroundColor": "#336699"}]},
    {"name": "Disc",
     "components": [{"type": "SpriteRenderer", "sprite": "art/objects/fx_particle_circle.svg",
                     "size": [2, 2], "color": "#FF0000"}]},
    {"name": "UI", "components": [{"type": "Canvas", "referenceResolution": [64, 48]}],
     "children": [
       {"name": "Badge",
        "components": [{"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0],
                        "pivot": [1, 0], "sizeDelta": [8, 8]},
                       {"type": "Image", "color": "#00FF00"}]}]}
  ]
})";

TEST(HeadlessScreenshot, ShowsTheBackgroundTheSpriteAndTheInterface) {
  std::string path = (std::filesystem::temp_directory_path() /
                      ("tellomi_graphics_tiny_" + std::to_string(::getpid()) + ".png"))
                         .string();
  std::filesystem::remove(path);
  ScreenInfo saved = Screen();
  AppOptions options;
  options.headless = true;
  options.screenshot = path;
  options.seconds = 0.05;
  options.width = 64;
  options.height = 48;
  int code = RunApp(options, [](Scene& scene, const AppOptions&) {
    std::istringstream in(kTinyScene);
    LoadSceneFromStream(scene, in, "tiny.json");
  });
  Screen() = saved;
  ASSERT_EQ(code, 0);
  Image shot = LoadImageFile(path);
  ASSERT_EQ(shot.width, 64);
  ASSERT_EQ(shot.height, 48);
  const Color sky = Color::Hex(0x336699);
  EXPECT_THAT(shot.PixelColor(0, 0), ColorNear(sky, 0.01f));
  EXPECT_THAT(shot.PixelColor(63, 0), ColorNear(sky, 0.01f));
  EXPECT_THAT(shot.PixelColor(0, 47), ColorNear(sky, 0.01f));
  // 10 px per unit: the 2-unit disc covers the middle 20 px.
  EXPECT_THAT(shot.PixelColor(32, 24), ColorNear((Color{1, 0, 0, 1}), 0.01f));
  EXPECT_THAT(shot.PixelColor(32 + 6, 24), ColorNear((Color{1, 0, 0, 1}), 0.01f));
  EXPECT_THAT(shot.PixelColor(32 + 14, 24), ColorNear(sky, 0.01f));
  // The interface is drawn over the world, in the bottom-right corner.
  EXPECT_THAT(shot.PixelColor(62, 46), ColorNear((Color{0, 1, 0, 1}), 0.01f));
}

}  // namespace
}  // namespace tellomi
