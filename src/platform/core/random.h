#pragma once

#include <cstdint>

#include "platform/core/math.h"

namespace tellomi {

// One seedable source for all game randomness (xoshiro128**), so seeded headless runs repeat.
class Random {
 public:
  explicit Random(uint64_t seed = 0x7E110A1ull) { Seed(seed); }

  void Seed(uint64_t seed);
  uint32_t NextU32();
  // Inclusive of both ends.
  float Range(float a, float b);
  // [a, b); returns a when b <= a.
  int Range(int a, int b);
  // [0, 1], both ends included.
  float Value();
  // Uniform over the unit disc's area.
  Vec2 InsideUnitCircle();
  bool Chance(float probability) { return Value() < probability; }

 private:
  uint32_t s_[4];
};

// The game's shared source.
Random& GameRandom();

}  // namespace tellomi
