#pragma once

#include <cstdint>

#include "platform/graphics/graphics.h"
#include "platform/render/draw_list.h"

namespace tellomi {

// Blends soft drops into one liquid (metaballs). Before the frame, every drawable on the
// layers of `layerMask` is drawn into an off-screen target the size of the screen instead of
// the world; the target's alpha is thresholded into a surface of one colour, and that surface
// is drawn over the world at this drawable's sorting keys. Where two drops' soft edges overlap
// their alphas add up past the threshold, so neighbours flow together.
class LiquidPass final : public WorldDrawable {
 public:
  int layerMask = 1 << 4;  // "Water"
  Color color{0.23f, 0.53f, 1.0f, 0.85f};
  // Field alpha where the surface starts, and how steeply it turns solid above it.
  float threshold = 0.4f;
  int gain = 8;

  void Fields(FieldVisitor& v) override;
  void OnDisable() override;
  uint32_t DrawOffscreen(WorldDrawContext& context) override;
  void Draw(WorldDrawContext& context) override;

 private:
  void Release();

  Renderer* renderer_ = nullptr;
  TextureHandle field_;
  TextureHandle surface_;
  int width_ = 0;
  int height_ = 0;
  bool ready_ = false;  // the surface holds this frame's liquid
};

}  // namespace tellomi
