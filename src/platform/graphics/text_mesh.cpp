/*
 * Draws a label at a whole pixel size worked out from the camera's zoom, the transform's scale and
 * characterSize, and skips one that rounds to zero pixels.
 */
#include "platform/graphics/text_mesh.h"

#include <cmath>

#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(TextMesh);

TextStyle TextMesh::Style(float pixelsPerUnit) const {
  TextStyle s;
  s.font = font;
  s.size = characterSize * pixelsPerUnit;
  // The style stays opaque; Draw passes the alpha as a tint instead, so a fading label keeps the
  // same style.
  s.color = color.WithAlpha(1);
  s.hAlign = HAlign::Center;
  s.vAlign = VAlign::Middle;
  s.outline = outline * pixelsPerUnit;
  s.outlineColor = outlineColor;
  s.richText = false;
  return s;
}

void TextMesh::Draw(WorldDrawContext& ctx) {
  if (text.empty() || color.a <= 0 || !ctx.graphics.texts) return;
  const Affine2D& m = GetTransform().WorldMatrix();
  // The object's scale sizes the text; whole pixel sizes keep the cache from churning.
  float scale = Vec2::Distance(m.Apply({0, 0}), m.Apply({0, 1}));
  // At 50 pixels per unit, scale 1.5 and characterSize 0.4 this gives 30.
  float px = std::round(ctx.pixelsPerUnit * scale * characterSize);
  if (px < 1) return;
  TextStyle style = Style(ctx.pixelsPerUnit * scale);
  style.size = px;
  Vec2 at = ctx.ToScreen(m.Apply({0, 0}));
  ctx.graphics.texts->Draw(text, style, {at.x, at.y, 0, 0}, Keys(), Color(1, 1, 1, color.a));
}

}  // namespace tellomi
