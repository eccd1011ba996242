#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/render/draw_list.h"

namespace tellomi {
class GameObject;
class Scene;
}  // namespace tellomi

namespace tellomi::ui {

struct UiTapPoint {
  std::string path;  // "/Canvas/Home/PlayButton"
  Vec2 screen;       // pixels, y down
  RectF rect;        // the visible part of its screen rect
};

// Screen positions of interface objects, for pointing at them by path.
class UiRoot {
 public:
  // The centre of the visible part of the object's rect; none when it is not on an enabled
  // canvas, inactive, or clipped away entirely.
  static std::optional<Vec2> ScreenCenter(const GameObject& object);
  static std::optional<RectF> VisibleRect(const GameObject& object);
  // Every active Button and Image on the scene's canvases, in drawing order.
  static std::vector<UiTapPoint> TapPoints(Scene& scene);
};

}  // namespace tellomi::ui
