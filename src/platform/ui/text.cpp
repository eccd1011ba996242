/*
 * Converts a label's canvas-unit settings into a pixel style for the text renderer, and positions
 * the finished text image in its box.
 */
#include "platform/ui/text.h"

#include <cmath>

#include "platform/scene/registry.h"

namespace tellomi::ui {

TELLOMI_REGISTER_COMPONENT(Text);
TELLOMI_REGISTER_COMPONENT(Label);

TextStyle Text::Style(float pixelsPerUnit, float boxWidth) const {
  TextStyle s;
  s.font = font;
  // A 40-unit font at 1.5 pixels per unit is asked for at 60 pixels.
  s.size = fontSize * pixelsPerUnit;
  // Opacity and tint go on the vertices, so fades do not rasterise the text again.
  s.color = color.WithAlpha(1);
  int a = static_cast<int>(alignment);
  // The nine anchors are numbered row by row: 5 gives column 2 and row 1. Values outside 0 to 8
  // fall back to 0.
  if (a < 0 || a > 8) a = 0;
  s.hAlign = static_cast<HAlign>(a % 3);
  s.vAlign = static_cast<VAlign>(a / 3);
  s.wrapWidth = wrap ? boxWidth : 0;
  s.lineSpacing = lineSpacing;
  s.outline = outline * pixelsPerUnit;
  s.outlineColor = outlineColor;
  s.richText = richText;
  s.bestFit = bestFit;
  s.minSize = minSize * pixelsPerUnit;
  return s;
}

RectF PlaceText(const RectF& box, Vec2 size, TextAnchor alignment) {
  Vec2 f = AlignFactors(alignment);
  // Only the position is rounded, and the size stays that of the image. Text larger than the box
  // makes the difference negative and spills over.
  return {std::round(box.x + (box.w - size.x) * f.x), std::round(box.y + (box.h - size.y) * f.y),
          size.x, size.y};
}

}  // namespace tellomi::ui
