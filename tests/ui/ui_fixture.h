#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/screen.h"
#include "platform/input/input.h"
#include "platform/scene/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_pass.h"

namespace tellomi::ui {

// Sets the screen size for one test and puts the old one back.
class ScreenSize {
 public:
  ScreenSize(int w, int h) : saved_(Screen()) {
    Screen().width = w;
    Screen().height = h;
  }
  ~ScreenSize() { Screen() = saved_; }
  ScreenSize(const ScreenSize&) = delete;
  ScreenSize& operator=(const ScreenSize&) = delete;

 private:
  ScreenInfo saved_;
};

// Text is as wide as half its size per byte and one size tall; pictures have listed sizes.
class FakeAssets final : public UiAssets {
 public:
  SpriteTexture Sprite(std::string_view, Vec2 drawSize) override {
    lastDrawSize = drawSize;
    return {TextureHandle{7}, static_cast<int>(drawSize.x), static_cast<int>(drawSize.y), false};
  }
  Vec2 SpriteSize(std::string_view path) override {
    auto it = sizes.find(std::string(path));
    return it == sizes.end() ? Vec2{} : it->second;
  }
  TextTexture Text(std::string_view text, const TextStyle& style, Vec2) override {
    lastStyle = style;
    return {TextureHandle{9}, static_cast<int>(text.size() * style.size * 0.5f),
            static_cast<int>(style.size), 1};
  }
  std::map<std::string, Vec2> sizes;
  Vec2 lastDrawSize;
  TextStyle lastStyle;
};

// A scene with input, a 1080x1920 screen and a canvas at the reference resolution, so canvas
// units are pixels.
class UiTest : public ::testing::Test {
 protected:
  UiTest() : screen_(1080, 1920) {
    input = scene.AddSystem(std::make_unique<InputSystem>());
    canvasObject = scene.CreateObject("Canvas");
    canvas = canvasObject->AddComponent<Canvas>();
  }

  // An element with point anchors at `anchor` (also the pivot), offset and size in canvas units.
  RectTransform* Element(const std::string& name, GameObject* parent, Vec2 anchor, Vec2 position,
                         Vec2 size) {
    GameObject* o = scene.CreateObject(name, parent ? parent : canvasObject);
    auto* rt = o->AddComponent<RectTransform>();
    rt->Place(anchor, position, size);
    return rt;
  }
  // A centred element; its screen rect is easy to read at this canvas scale.
  RectTransform* Box(const std::string& name, GameObject* parent, float left, float top, float w,
                     float h) {
    return Element(name, parent, {0, 1}, {left, -top}, {w, h});
  }

  void Press(Vec2 p) {
    input->QueuePointerDown(p);
    scene.RunFrame(1.0 / 60);
  }
  void MoveTo(Vec2 p) {
    input->QueuePointerMove(p);
    scene.RunFrame(1.0 / 60);
  }
  void Release(Vec2 p) {
    input->QueuePointerUp(p);
    scene.RunFrame(1.0 / 60);
  }
  void Tap(Vec2 p) {
    Press(p);
    Release(p);
  }

  ScreenSize screen_;
  Scene scene;
  InputSystem* input = nullptr;
  GameObject* canvasObject = nullptr;
  Canvas* canvas = nullptr;
};

// Records the messages it gets by name.
class MessageLog : public Component {
 public:
  bool Call(std::string_view method, const MessageArg& arg) override {
    if (method != "OnPlay" && method != "OnValue") return false;
    if (arg.probe) return true;
    calls.push_back(std::string(method) + ":" + arg.s + ":" + std::to_string(arg.i));
    return true;
  }
  std::vector<std::string> calls;
};

inline void ExpectRectNear(const RectF& got, const RectF& want, float tol = 0.01f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.w, want.w, tol);
  EXPECT_NEAR(got.h, want.h, tol);
}

}  // namespace tellomi::ui
