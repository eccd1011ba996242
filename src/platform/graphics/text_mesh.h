#pragma once

#include <string>

#include "platform/graphics/graphics.h"
#include "platform/render/text.h"

namespace tellomi {

// A label drawn in the world through the main camera (boards and signs on the map), centred on
// its object. characterSize is the font size in world units, times the transform's scale.
class TextMesh : public WorldDrawable {
 public:
  std::string text;
  float characterSize = 0.4f;
  Color color = Color::Hex(0x2B2D42);
  float outline = 0;  // world units
  Color outlineColor = Color::White();
  FontFace font = FontFace::Display;

  // The renderer's style at `pixelsPerUnit` screen pixels per world unit.
  TextStyle Style(float pixelsPerUnit) const;
  void Draw(WorldDrawContext& context) override;
  void Fields(FieldVisitor& v) override {
    v("text", text);
    v("characterSize", characterSize);
    v("color", color);
    v("outline", outline);
    v("outlineColor", outlineColor);
    v("font", font);
    DrawableFields(v);
  }
};

}  // namespace tellomi
