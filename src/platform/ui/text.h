#pragma once

#include <string>

#include "platform/render/text.h"
#include "platform/ui/alignment.h"
#include "platform/ui/ui_element.h"

namespace tellomi::ui {

// A label. Sizes are canvas units; <color=#RRGGBB> and <size=N> tags work when richText is on.
// Takes no presses unless raycastTarget is set.
class Text : public Graphic {
 public:
  std::string text;
  float fontSize = 40;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool wrap = true;
  bool bestFit = false;
  float minSize = 16;
  float outline = 0;
  Color outlineColor = Color::Hex(0x2B2D42);
  FontFace font = FontFace::Display;
  bool richText = true;
  float lineSpacing = 1;

  Text() { raycastTarget = false; }

  void Fields(FieldVisitor& v) override {
    v("text", text);
    v("fontSize", fontSize);
    v("color", color);
    v("alignment", alignment);
    v("wrap", wrap);
    v("bestFit", bestFit);
    v("minSize", minSize);
    v("outline", outline);
    v("outlineColor", outlineColor);
    v("font", font);
    v("richText", richText);
    v("lineSpacing", lineSpacing);
    v("raycastTarget", raycastTarget);
  }

  // The renderer's style for this label drawn at `pixelsPerUnit` in a box `boxWidth` pixels wide.
  TextStyle Style(float pixelsPerUnit, float boxWidth) const;
  // The vertex colour over the text image: color's alpha times the tint.
  Color VertexColor() const { return Multiply(Tint(), Color(1, 1, 1, color.a)); }
};

// The same label under the other common name.
class Label : public Text {};

// Where a text image of `size` pixels goes in `box` for an alignment, in whole pixels.
RectF PlaceText(const RectF& box, Vec2 size, TextAnchor alignment);

}  // namespace tellomi::ui
