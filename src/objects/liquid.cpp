/*
 * Fills a place with drop clones, hides those that fall too far, and lets air pipes push bodies.
 * LiquidGenarate places the drops once at start and leaves their motion to physics; WaterControl
 * watches the height of its own object. Pipe works on physics steps, using its stream's current
 * particles as small probes. LiquidManager passes the liquid's colour on to the drawing pass.
 */
#include "objects/liquid.h"

#include <cmath>
#include <string>

#include "platform/animation/particles.h"
#include "platform/content/scene_io.h"
#include "platform/core/log.h"
#include "platform/graphics/liquid_pass.h"
#include "platform/graphics/renderers.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(LiquidGenarate);
TELLOMI_REGISTER_COMPONENT(WaterControl);
TELLOMI_REGISTER_COMPONENT(LiquidManager);
TELLOMI_REGISTER_COMPONENT(Pipe);

// --- LiquidGenarate --------------------------------------------------------------------------

void LiquidGenarate::Fields(FieldVisitor& v) {
  v("_numLiquid", _numLiquid, kNonNegativeRange);
  v("_width", _width, kNonNegativeRange);
  v("_height", _height, kNonNegativeRange);
  v("_prefab", _prefab);
}

void LiquidGenarate::Start() {
  if (!_prefab || _numLiquid <= 0) return;
  // A square grid over the area, filled row by row from the top.
  const int cols = std::max(1, static_cast<int>(std::ceil(std::sqrt(_numLiquid * _width /
                                                                    std::max(_height, 1e-3f)))));
  // Rounded up, so the last row may be short: 10 drops on 1 x 1 give ceil(3.16) = 4 columns and 3
  // rows, the last holding 2.
  const int rows = (_numLiquid + cols - 1) / cols;
  // Spread over the gaps, not the drops, so the first and last reach the edges; a single row or
  // column has no gap to divide by.
  const float dx = cols > 1 ? _width / static_cast<float>(cols - 1) : 0;
  const float dy = rows > 1 ? _height / static_cast<float>(rows - 1) : 0;
  drops_.reserve(static_cast<size_t>(_numLiquid));
  for (int i = 0; i < _numLiquid; ++i) {
    GameObject* drop = CloneObject(_prefab, &Object(), _prefab->Name() + std::to_string(i));
    if (!drop) {
      LogError("LiquidGenarate: the drop template of {} cannot be copied", Object().Path());
      return;
    }
    // With 4 columns and 3 rows on 1 x 1, drop 5 is c = 1, r = 1: x = -0.5 + 0.333 + 0.167 = 0 and
    // y = 0.5 - 0.5 = 0.
    const int c = i % cols, r = i / cols;
    // Odd rows shifted by half a step, so the drops do not stand on each other's tops.
    const float shift = (r % 2) ? dx * 0.5f : 0;
    drop->GetTransform().SetLocalPosition(
        {-_width / 2 + dx * static_cast<float>(c) + shift, _height / 2 - dy * static_cast<float>(r), 0});
    drop->SetActive(true);
    drops_.push_back(drop);
  }
}

// --- WaterControl ----------------------------------------------------------------------------

void WaterControl::Start() { tf_ = &GetTransform(); }

void WaterControl::Update() {
  if (tf_ && tf_->Position().y < kFloor) Object().SetActive(false);
}

// --- LiquidManager ---------------------------------------------------------------------------

void LiquidManager::Fields(FieldVisitor& v) {
  v("_material", _material);
  v("_liquidCamera", _liquidCamera);
  v("bgCam", bgCam);
  v("ren", ren);
}

void LiquidManager::Awake() {
  if (!_material) _material = GetComponent<LiquidPass>();
}

void LiquidManager::SetMaterialColor(Color color) {
  if (_material) _material->color = color;
}

// --- Pipe ------------------------------------------------------------------------------------

void Pipe::Fields(FieldVisitor& v) {
  v("pipeSprite", pipeSprite);
  v("blade", blade);
  v("lightPS", lightPS);
  v("isActivated", isActivated);
  v("power", power);
  v("pushMask", pushMask);
}

// Links set in the scene win; otherwise children 0, 1 and 2 must be the sprite, fan and stream, in
// that order. The force is worked out once, here: a power of 5 gives 10.
void Pipe::Start() {
  GameObject& o = Object();
  if (!pipeSprite && o.ChildCount() > 0) pipeSprite = o.Child(0)->GetComponent<SpriteRenderer>();
  if (!blade && o.ChildCount() > 1) blade = o.Child(1);
  if (!lightPS && o.ChildCount() > 2) lightPS = o.Child(2)->GetComponent<ParticleSystem>();
  colliderForce = 2 * power;
  rotateSpeed = {0, 0, 2 * power};
}

void Pipe::FixedUpdate() {
  if (!lightPS || colliderForce == 0) return;
  Scene& scene = GetScene();
  for (const Particle& p : lightPS->Particles()) {
    const float speed = p.velocity.Length();
    // A particle almost at rest has no clear direction to push in, and the division by speed below
    // needs a value well off zero.
    if (speed < 1e-5f) continue;
    // A particle is as wide as it is drawn; it pushes the first solid body it is in.
    Physics2D::OverlapCircleNonAlloc(scene, p.position, p.size * 0.5f, inParticle_,
                                     static_cast<uint32_t>(pushMask));
    for (Collider2D* hit : inParticle_) {
      if (hit->isTrigger) continue;
      Rigidbody2D* rb = hit->attachedRigidbody();
      if (!rb || rb->bodyType != RigidbodyType2D::Dynamic) continue;
      // Scaled to length colliderForce: velocity (3, 4), speed 5 and force 10 give (6, 8). Applied
      // at the particle, it can also turn the body. The break keeps one particle to one body per
      // step.
      rb->AddForceAtPosition(p.velocity * (colliderForce / speed), p.position);
      break;
    }
  }
}

}  // namespace tellomi
