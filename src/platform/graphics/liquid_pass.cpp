/*
 * Draws the masked layers into one off-screen target, thresholds that into a second, and later
 * submits the second as a screen-sized quad. DrawOffscreen has to run before Draw in a frame,
 * since it sets the flag that Draw checks. Both targets are kept between frames and remade when
 * the renderer or its output size changes.
 */
#include "platform/graphics/liquid_pass.h"

#include <vector>

#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(LiquidPass);

void LiquidPass::Fields(FieldVisitor& v) {
  v("layerMask", layerMask);
  v("color", color);
  v("threshold", threshold, kNonNegativeRange);
  v("gain", gain, kNonNegativeRange);
  DrawableFields(v);
}

void LiquidPass::OnDisable() {
  Release();
  WorldDrawable::OnDisable();
}

void LiquidPass::Release() {
  // Nulling the renderer makes the next DrawOffscreen see a mismatch and create both targets
  // again.
  if (renderer_) {
    renderer_->DestroyTexture(field_);
    renderer_->DestroyTexture(surface_);
  }
  renderer_ = nullptr;
  field_ = surface_ = {};
  width_ = height_ = 0;
  ready_ = false;
}

uint32_t LiquidPass::DrawOffscreen(WorldDrawContext& ctx) {
  ready_ = false;
  const auto mask = static_cast<uint32_t>(layerMask);
  Renderer* r = ctx.graphics.renderer;
  if (!r || mask == 0) return mask;
  const PixelSize size = r->OutputSize();
  if (renderer_ != r || size.width != width_ || size.height != height_) {
    Release();
    renderer_ = r;
    field_ = r->CreateRenderTarget(size.width, size.height);
    surface_ = r->CreateRenderTarget(size.width, size.height);
    width_ = size.width;
    height_ = size.height;
  }
  if (!field_ || !surface_) return mask;
  const TextureHandle previous = r->CurrentTarget();
  // The field starts fully transparent, so the alpha that gets thresholded comes from the drops
  // alone.
  r->SetTarget(field_, Color{0, 0, 0, 0});
  const std::vector<WorldDrawable*> list = EnabledDrawables();
  int drops = 0;
  for (WorldDrawable* d : list) {
    if (d == this || &d->GetScene() != &GetScene() || !d->IsActiveAndEnabled()) continue;
    // Layer 4 gives bit 16, which the default mask holds; the & 31 keeps the shift within 32 bits.
    if (!(mask & (1u << (d->Object().Layer() & 31)))) continue;
    d->Draw(ctx);
    ++drops;
  }
  ready_ = drops > 0 && r->ThresholdInto(field_, surface_, threshold, gain, color);
  r->SetTarget(previous);
  return mask;
}

void LiquidPass::Draw(WorldDrawContext& ctx) {
  if (!ready_ || !ctx.graphics.renderer) return;
  DrawItem item = MakeRect({0, 0, static_cast<float>(width_), static_cast<float>(height_)},
                           Color{1, 1, 1, color.a}, surface_);
  ApplyKeys(item, Keys());
  ctx.graphics.renderer->Submit(std::move(item));
}

}  // namespace tellomi
