#pragma once

#include <string>

#include "platform/render/draw_list.h"
#include "platform/ui/ui_element.h"

namespace tellomi::ui {

enum class ImageType { Simple = 0, Sliced = 1, Filled = 2 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 2 };
// fillOrigin values: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top;
// Radial360 0 bottom, 1 right, 2 top, 3 left.

// A picture (SVG or bitmap under assets) stretched over the element's rect, tinted by color.
// Without a sprite it is a plain rectangle of its colour.
class Image : public Graphic {
 public:
  std::string sprite;
  bool preserveAspect = false;
  // "type" names the component in scene files, so the field is imageType.
  ImageType imageType = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;
  float fillAmount = 1;
  bool fillClockwise = true;
  // Sliced: the border kept unstretched, in the picture's own units (also canvas units on
  // screen): x at the left and right, y at the top and bottom. Zero on an axis stretches it whole.
  Vec2 sliceBorder;

  void Fields(FieldVisitor& v) override {
    v("sprite", sprite);
    v("color", color);
    v("preserveAspect", preserveAspect);
    v("imageType", imageType);
    v("fillMethod", fillMethod);
    v("fillOrigin", fillOrigin);
    v("fillAmount", fillAmount);
    v("fillClockwise", fillClockwise);
    v("sliceBorder", sliceBorder);
    v("raycastTarget", raycastTarget);
  }
};

// The rect a picture of `spriteSize` fills inside `rect` when its aspect is kept (centred).
RectF FitAspect(const RectF& rect, Vec2 spriteSize);

// Triangles for the image in `rect` (screen pixels, y down). `spriteSize` is the picture's own
// size (zero when unknown; sliced images then draw simple); `pixelsPerUnit` turns the slice
// border into pixels. The item has no keys set.
DrawItem BuildImageGeometry(const Image& image, const RectF& rect, Vec2 spriteSize,
                            float pixelsPerUnit, Color color, TextureHandle texture = {});

// The size a picture's texture is wanted at for that drawing.
Vec2 ImageTextureSize(const Image& image, const RectF& rect, Vec2 spriteSize, float pixelsPerUnit);

}  // namespace tellomi::ui
