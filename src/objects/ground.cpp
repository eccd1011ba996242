/*
 * Gives pieces their look when they start. ColorObjectController paints a sprite from its palette
 * and may retag the object as ground; Ground tints a sprite or, without one, fills the outline
 * from GetPolygon with a textured mesh.
 */
#include "objects/ground.h"

#include "objects/object_tags.h"
#include "platform/graphics/renderers.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(ColorObjectController);
TELLOMI_REGISTER_COMPONENT(Ground);

// --- ColorObjectController -------------------------------------------------------------------

void ColorObjectController::Fields(FieldVisitor& v) {
  v("listColor", listColor);
  v("spriteRenderer", spriteRenderer);
  v("color", color);
  v("isCircle", isCircle);
}

void ColorObjectController::Awake() {
  if (!spriteRenderer) spriteRenderer = GetComponent<SpriteRenderer>();
  ChangeColor(color);
}

void ColorObjectController::ChangeColor(ObjectColor cl) {
  const int i = static_cast<int>(cl);
  // A number outside the enum is dropped before anything changes. A palette too short for the
  // colour still lets `color` and the tag change: with three entries, green (3) leaves the sprite
  // as it was.
  if (i < 0 || i > static_cast<int>(ObjectColor::orange)) return;
  color = cl;
  if (spriteRenderer && i < static_cast<int>(listColor.size()))
    spriteRenderer->color = listColor[static_cast<size_t>(i)];
  // One way: a later change to brown does not take the ground tag off.
  if (cl != ObjectColor::brown && !isCircle) Object().SetTag(std::string(tags::kGround));
}

// --- Ground ----------------------------------------------------------------------------------

void Ground::Fields(FieldVisitor& v) {
  v("material", material);
  v("materialColor", materialColor);
  v("materialScale", materialScale);
  v("materialOffset", materialOffset);
  v("polygon", polygon);
}

// The outline is stored in local space on first use and then kept, so later changes to the
// collider are not seen; an empty result is looked up again.
const std::vector<Vec2>& Ground::GetPolygon() {
  if (!polygon.empty()) return polygon;
  if (const Collider2D* c = GetComponent<Collider2D>()) {
    const ColliderOutline2D o = c->Outline();
    for (Vec2 p : o.points) polygon.push_back(GetTransform().InverseTransformPoint(p));
  }
  return polygon;
}

void Ground::Initialize() {
  if (auto* sprite = GetComponent<SpriteRenderer>()) {
    sprite->color = materialColor;
    return;
  }
  const std::vector<Vec2>& outline = GetPolygon();
  if (outline.size() < 3) return;
  auto* mesh = GetComponent<MeshRenderer2D>();
  if (!mesh) mesh = Object().AddComponent<MeshRenderer2D>();
  mesh->texture = material;
  mesh->color = materialColor;
  mesh->textureMode = LineTextureMode::Tile;
  mesh->textureScale = materialScale;
  mesh->textureOffset = materialOffset;
  mesh->SetOutline(outline);
}

}  // namespace tellomi
