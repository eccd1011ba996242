#pragma once

// Project-wide physics settings shared by every scene's world (gravity, the layer matrix).
// Internal to the physics layer.

#include <array>
#include <cstdint>

#include "platform/core/math.h"

namespace tellomi::physics_detail {

struct GlobalSettings {
  Vec2 gravity{0.0f, -9.81f};
  std::array<uint32_t, 32> layerMatrix;  // bit b of row a: layers a and b collide
  uint64_t revision = 1;                 // bumped on every change
  GlobalSettings() { layerMatrix.fill(0xFFFFFFFFu); }
};

GlobalSettings& Settings();

}  // namespace tellomi::physics_detail
