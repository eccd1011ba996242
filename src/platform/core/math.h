/*
 * Small value types for vectors and colours, with free helpers for scalars and angles. Angles are
 * passed in and returned in degrees, and become radians only around the standard trigonometric
 * calls. The Lerp functions clamp t to 0..1, so they stop at their end values instead of running
 * past them.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tellomi {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;
constexpr float kEpsilon = 1e-5f;

struct Vec2 {
  float x = 0, y = 0;

  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
  constexpr Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
  constexpr Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
  // Compares the components exactly, without kEpsilon, so two results that differ only by rounding
  // are unequal.
  constexpr bool operator==(const Vec2&) const = default;

  float Length() const { return std::sqrt(x * x + y * y); }
  constexpr float SqrLength() const { return x * x + y * y; }
  // A vector shorter than kEpsilon has the zero vector as its unit vector.
  Vec2 Normalized() const {
    float len = Length();
    return len > kEpsilon ? Vec2{x / len, y / len} : Vec2{};
  }
  static constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
  // Positive when b lies counter-clockwise of a with y pointing up: {1, 0} and {0, 1} give 1.
  // SignedAngle takes its sign from this.
  static constexpr float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
  static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
  // Unsigned angle in degrees, 0 when either vector is (nearly) zero.
  static float Angle(Vec2 a, Vec2 b) {
    float denom = std::sqrt(a.SqrLength() * b.SqrLength());
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the quotient just past 1 for parallel vectors, and acos would then return
    // NaN.
    float c = std::clamp(Dot(a, b) / denom, -1.0f, 1.0f);
    return std::acos(c) * kRad2Deg;
  }
  // Signed angle from a to b in degrees, counter-clockwise positive.
  static float SignedAngle(Vec2 a, Vec2 b) {
    float u = Angle(a, b);
    // Opposite vectors have a cross product of 0, so {1, 0} to {-1, 0} gives 180, not -180.
    return Cross(a, b) < 0 ? -u : u;
  }
  static Vec2 Lerp(Vec2 a, Vec2 b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return a + (b - a) * t;
  }
  static Vec2 MoveTowards(Vec2 cur, Vec2 target, float maxDelta) {
    Vec2 d = target - cur;
    float len = d.Length();
    // Returning target itself makes the last step land exactly. The second test keeps the division
    // below away from zero when maxDelta is negative. From {0, 0} towards {3, 4} with maxDelta 1,
    // the length is 5 and the result {0.6, 0.8}.
    if (len <= maxDelta || len < 1e-9f) return target;
    return cur + d / len * maxDelta;
  }
  static Vec2 Rotate(Vec2 v, float degrees) {
    float r = degrees * kDeg2Rad;
    float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
  }
};

inline constexpr Vec2 operator*(float s, Vec2 v) { return v * s; }

struct Vec3 {
  float x = 0, y = 0, z = 0;

  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  // Not explicit, so a Vec2 can be passed where a Vec3 is expected, with z becoming 0.
  constexpr Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}

  constexpr Vec2 xy() const { return {x, y}; }
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr bool operator==(const Vec3&) const = default;
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  static Vec3 Lerp(Vec3 a, Vec3 b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return a + (b - a) * t;
  }
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Red() { return {1, 0, 0, 1}; }
  static constexpr Color Green() { return {0, 1, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  // 0xRRGGBB or 0xRRGGBBAA when hasAlpha.
  static constexpr Color Hex(uint32_t v, bool hasAlpha = false) {
    // Adds an opaque alpha byte so that both forms share the shifts below: 0xFF8000 becomes
    // 0xFF8000FF.
    if (!hasAlpha) v = (v << 8) | 0xFF;
    return {((v >> 24) & 0xFF) / 255.0f, ((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f,
            (v & 0xFF) / 255.0f};
  }
  static Color Lerp(Color a, Color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
  }
  Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
};

inline float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
inline float MoveTowards(float cur, float target, float maxDelta) {
  // Stepping the full maxDelta here would overshoot and swing around the target. From 0 towards 10
  // by 3, repeated calls give 3, 6, 9, 10.
  if (std::fabs(target - cur) <= maxDelta) return target;
  return cur + (target > cur ? maxDelta : -maxDelta);
}
inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Angle wrapped into (-180, 180].
inline float WrapAngle(float deg) {
  // fmod keeps the sign and leaves a value strictly between -360 and 360, so a single correction
  // by 360 is enough. For example, 270 becomes -90, while -180 and 540 both become 180.
  deg = std::fmod(deg, 360.0f);
  if (deg > 180.0f) deg -= 360.0f;
  if (deg <= -180.0f) deg += 360.0f;
  return deg;
}

}  // namespace tellomi
