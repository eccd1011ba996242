/*
 * Keeps the process-wide list of enabled world drawables and runs the world pass over it.
 * Drawables enter and leave through OnEnable and OnDisable, so a subclass overriding either must
 * call the base version. DrawWorld first lets each one draw offscreen, then draws those whose
 * layers were not claimed.
 */
#include "platform/graphics/graphics.h"

#include <algorithm>

#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/view/camera.h"

namespace tellomi {

namespace {
// Only the pointer is held; whoever sets it must clear it before the object goes away.
Graphics* g_graphics = nullptr;
std::vector<WorldDrawable*>& Drawables() {
  static std::vector<WorldDrawable*> drawables;
  return drawables;
}
}  // namespace

Graphics* ActiveGraphics() { return g_graphics; }
void SetActiveGraphics(Graphics* graphics) { g_graphics = graphics; }

const std::vector<WorldDrawable*>& EnabledDrawables() { return Drawables(); }

Vec2 WorldDrawContext::ToScreen(Vec2 world) const { return camera.WorldToScreen(world); }

void WorldDrawable::OnEnable() { Drawables().push_back(this); }
void WorldDrawable::OnDisable() { std::erase(Drawables(), this); }

DrawKeys WorldDrawable::Keys() const {
  return {sortingLayer, sortingOrder, GetTransform().Position().z};
}

void DrawWorld(Scene& scene, Graphics& graphics) {
  Camera* cam = Camera::Main();
  if (!cam || !graphics.renderer) return;
  // Inverts the camera's ratio: 0.02 units per pixel gives 50 pixels per unit.
  WorldDrawContext context{graphics, *cam, 1.0f / cam->UnitsPerPixel()};
  // Copy: a draw may not change the list, but be safe against it.
  std::vector<WorldDrawable*> list = Drawables();
  uint32_t offscreen = 0;
  for (WorldDrawable* d : list)
    if (&d->GetScene() == &scene && d->IsActiveAndEnabled()) offscreen |= d->DrawOffscreen(context);
  for (WorldDrawable* d : list) {
    if (&d->GetScene() != &scene || !d->IsActiveAndEnabled()) continue;
    // Layer 3 tests bit 8; the & 31 keeps the shift in range.
    if (offscreen & (1u << (d->Object().Layer() & 31))) continue;
    d->Draw(context);
  }
}

}  // namespace tellomi
