#pragma once

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace tellomi {

// Orthographic 2D camera. World units map to the screen through its position and
// orthographicSize (half the visible height). The first enabled camera tagged "MainCamera",
// else the first enabled one, is the main camera.
class Camera : public Component {
 public:
  float orthographicSize = 5;
  Color backgroundColor{0.53f, 0.81f, 0.92f, 1};

  static Camera* Main();

  Vec2 ScreenToWorld(Vec2 screen) const;
  Vec2 WorldToScreen(Vec2 world) const;
  // World units per screen pixel.
  float UnitsPerPixel() const;
  float HalfWidth() const;

  void OnEnable() override;
  void OnDisable() override;
  void Fields(FieldVisitor& v) override {
    v("orthographicSize", orthographicSize);
    v("backgroundColor", backgroundColor);
  }
};

}  // namespace tellomi
