#pragma once

#include <string>

#include "platform/animation/particles.h"
#include "platform/graphics/graphics.h"

namespace tellomi {

// Draws the ParticleSystem on its object. Each particle is a quad of its sprite (tinted by its
// colour, sized and turned by it), or a soft round dot when the system has no sprites. All the
// particles that share a picture go into one draw item, so the usual system (one sprite or
// none) costs one item and one draw call. The preset's sortingOrder adds to the renderer's.
class ParticleRenderer : public WorldDrawable {
 public:
  BlendMode blend = BlendMode::Alpha;  // Additive makes fire and sparks glow
  // A plain disc for the dots, drawn as a bright core in a faint halo. Upright textured quads
  // take the software renderer's fast rectangle path; without the picture each dot is a fan of
  // triangles fading to its rim, which costs far more per pixel there.
  std::string dotSprite = "art/objects/fx_particle_circle.svg";

  void Draw(WorldDrawContext& context) override;
  void Fields(FieldVisitor& v) override {
    v("blend", blend);
    v("dotSprite", dotSprite);
    DrawableFields(v);
  }
};

}  // namespace tellomi
