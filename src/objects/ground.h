#pragma once

#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace tellomi {

class SpriteRenderer;

// Scene files store these as numbers, in this order.
enum class ObjectColor { brown = 0, blue = 1, pink = 2, green = 3, yellow = 4, orange = 5 };

// Colours a piece by `color`; any colour but brown also makes a square piece ground.
class ColorObjectController final : public Component {
 public:
  std::vector<Color> listColor;
  SpriteRenderer* spriteRenderer = nullptr;
  ObjectColor color = ObjectColor::brown;
  bool isCircle = false;

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void ChangeColor(ObjectColor cl);
};

// Ground drawn from its collider's outline: a sprite is only tinted; otherwise the outline is
// triangulated into a filled mesh whose texture repeats `materialScale` times a unit, shifted by
// `materialOffset` repeats.
class Ground final : public Component {
 public:
  std::string material;
  Color materialColor = Color::White();
  Vec2 materialScale{1, 1};
  Vec2 materialOffset;
  std::vector<Vec2> polygon;

  void Fields(FieldVisitor& v) override;
  void Start() override { Initialize(); }
  void Initialize();
  const std::vector<Vec2>& GetPolygon();
};

}  // namespace tellomi
