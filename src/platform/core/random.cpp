/*
 * Turns one 64-bit seed into a repeatable stream of 32-bit numbers. The float, int and disc draws
 * go through NextU32 and advance the same four state words. Adding, removing or reordering a draw
 * therefore changes the results that follow it.
 */
#include "platform/core/random.h"

#include <cmath>

namespace tellomi {
namespace {
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

void Random::Seed(uint64_t seed) {
  uint64_t x = seed;
  // SplitMix is one-to-one and x differs between the calls, so a and b differ and the state cannot
  // be all zero, from which NextU32 would return 0 forever.
  uint64_t a = SplitMix(x), b = SplitMix(x);
  s_[0] = static_cast<uint32_t>(a);
  s_[1] = static_cast<uint32_t>(a >> 32);
  s_[2] = static_cast<uint32_t>(b);
  s_[3] = static_cast<uint32_t>(b >> 32);
}

uint32_t Random::NextU32() {
  uint32_t result = Rotl(s_[1] * 5, 7) * 9;
  uint32_t t = s_[1] << 9;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 11);
  return result;
}

float Random::Value() {
  // 24 bits over [0, 2^24] inclusive so that both 0 and 1 can come out.
  uint32_t v = NextU32() % ((1u << 24) + 1u);
  return static_cast<float>(v) / static_cast<float>(1u << 24);
}

float Random::Range(float a, float b) { return a + (b - a) * Value(); }

int Random::Range(int a, int b) {
  // An empty range draws nothing, so the sequence does not advance.
  if (b <= a) return a;
  uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(b) - a);
  return a + static_cast<int>(NextU32() % span);
}

Vec2 Random::InsideUnitCircle() {
  float angle = Range(0.0f, 2.0f * kPi);
  // The square root evens out the area: r is below 0.5 only when Value() is below 0.25, the inner
  // disc's quarter share.
  float r = std::sqrt(Value());
  return {r * std::cos(angle), r * std::sin(angle)};
}

Random& GameRandom() {
  static Random r;
  return r;
}

}  // namespace tellomi
