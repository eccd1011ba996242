// The headless rasteriser's main paths at phone size (1080 x 1920), one draw call each.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/soft_raster.h"

namespace tellomi {
namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;

struct Screen {
  std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t{kWidth} * kHeight, 0xFF8ECAE6u);
  // Lends out the vector's memory with a row pitch of 4320 bytes, so the Screen must outlive the
  // target.
  RasterTarget Target() { return {pixels.data(), kWidth, kHeight, kWidth * 4}; }
};

// A round, soft-edged sprite: mostly transparent corners, an opaque middle.
SoftTexture Sprite(int size, bool opaque) {
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      float dx = (x + 0.5f) / size - 0.5f, dy = (y + 0.5f) / size - 0.5f;
      float r = std::sqrt(dx * dx + dy * dy) * 2;
      uint8_t* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
      p[0] = static_cast<uint8_t>(x * 255 / size);
      p[1] = static_cast<uint8_t>(y * 255 / size);
      p[2] = 160;
      // r is 1 at the middle of an edge and about 1.41 in a corner. Alpha is full up to r 0.85 and
      // falls to 0 at 1.1; r = 1 gives 0.4 * 255 = 102.
      p[3] = opaque ? 255 : static_cast<uint8_t>(std::clamp((1.1f - r) * 4, 0.0f, 1.0f) * 255);
    }
  }
  SoftTexture t(size, size);
  t.Upload(rgba.data(), size * 4);
  return t;
}

// Appends a square of side 2 * half, turned by `angle` radians, so that many quads can share one
// draw call. `color` supplies the tint; its position and uv are overwritten.
// BM_RasterOpaqueFullScreen depends on the order of the corners.
void AddQuad(std::vector<RasterVertex>& v, std::vector<int>& idx, Vec2 centre, float half,
             float angle, RasterVertex color) {
  int base = static_cast<int>(v.size());
  const float c = std::cos(angle) * half, s = std::sin(angle) * half;
  const Vec2 corners[4] = {{-c + s, -s - c}, {c + s, s - c}, {c - s, s + c}, {-c - s, -s + c}};
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    RasterVertex r = color;
    r.x = centre.x + corners[i].x;
    r.y = centre.y + corners[i].y;
    r.u = uv[i][0];
    r.v = uv[i][1];
    v.push_back(r);
  }
  // Two triangles split along the 0-2 diagonal, offset by the vertices already present: the second
  // quad uses 4, 5, 6, 4, 6, 7.
  for (int i : {0, 1, 2, 0, 2, 3}) idx.push_back(base + i);
}

// Call it after the timed loop, when the iteration count is final. `pixels` is the nominal quad
// area of one iteration, transparent texels and parts beyond the screen included; kIsRate divides
// the total by the run's time.
void Report(benchmark::State& state, int64_t pixels) {
  state.counters["Mpixels/s"] = benchmark::Counter(
      static_cast<double>(pixels) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void BM_RasterOpaqueFullScreen(benchmark::State& state) {
  Screen screen;
  SoftTexture background(kWidth, kHeight);
  {
    // This buffer is gone before the drawing starts, so nothing may point into it after Upload.
    std::vector<uint8_t> rgba(size_t{kWidth} * kHeight * 4, 200);
    background.Upload(rgba.data(), kWidth * 4);
  }
  std::vector<RasterVertex> v;
  std::vector<int> idx;
  // AddQuad makes only squares, so this one has size 0 and is wanted for its uv and indices. Its
  // corners are then pulled to the screen's edges: 0 and 3 left, 1 and 2 right.
  AddQuad(v, idx, {kWidth / 2.0f, kHeight / 2.0f}, 0, 0, {});
  v[0].x = v[3].x = 0;
  v[1].x = v[2].x = kWidth;
  v[0].y = v[1].y = 0;
  v[2].y = v[3].y = kHeight;
  RasterState rs;
  rs.texture = &background;
  for (auto _ : state) {
    RasterTriangles(screen.Target(), rs, v, idx);
    benchmark::DoNotOptimize(screen.pixels.data());
  }
  Report(state, int64_t{kWidth} * kHeight);
}

void BM_RasterBlendedSprites(benchmark::State& state) {
  Screen screen;
  SoftTexture sprite = Sprite(48, false);
  std::vector<RasterVertex> v;
  std::vector<int> idx;
  for (int i = 0; i < 300; ++i) {
    RasterVertex tint;
    // Green runs from 128 to 255 and alpha from 96 to 255, so neither overflows its byte.
    tint.g = static_cast<uint8_t>(128 + i % 128);
    tint.a = static_cast<uint8_t>(96 + i % 160);
    // Fixed strides wrapped at the screen size scatter the sprites the same way in every run: i =
    // 12 lands at (84, 132). Those near an edge hang over it.
    Vec2 at{static_cast<float>((i * 97) % kWidth), static_cast<float>((i * 331) % kHeight)};
    AddQuad(v, idx, at, 24, 0, tint);
  }
  RasterState rs;
  rs.texture = &sprite;
  for (auto _ : state) {
    RasterTriangles(screen.Target(), rs, v, idx);
    benchmark::DoNotOptimize(screen.pixels.data());
  }
  Report(state, int64_t{300} * 48 * 48);
}

void BM_RasterRotatedSprite(benchmark::State& state) {
  Screen screen;
  SoftTexture sprite = Sprite(384, false);
  std::vector<RasterVertex> v;
  std::vector<int> idx;
  // A half size of 192 keeps the 384-texel sprite at its own scale. Turned by 0.5 rad it reaches
  // about 261 pixels from the centre each way, so it stays within the screen.
  AddQuad(v, idx, {540, 960}, 192, 0.5f, {});
  RasterState rs;
  rs.texture = &sprite;
  for (auto _ : state) {
    RasterTriangles(screen.Target(), rs, v, idx);
    benchmark::DoNotOptimize(screen.pixels.data());
  }
  Report(state, int64_t{384} * 384);
}

// Debris: many small sprites at all angles, scattered over the screen.
void BM_RasterRotatedSmallSprites(benchmark::State& state) {
  Screen screen;
  SoftTexture sprite = Sprite(64, false);
  std::vector<RasterVertex> v;
  std::vector<int> idx;
  for (int i = 0; i < 100; ++i) {
    Vec2 at{static_cast<float>((i * 97) % kWidth), static_cast<float>((i * 331) % kHeight)};
    // A half size of 28 puts 64 texels on 56 pixels, so these sprites are shrunk as well as
    // turned.
    AddQuad(v, idx, at, 28, 0.37f * static_cast<float>(i), {});
  }
  RasterState rs;
  rs.texture = &sprite;
  for (auto _ : state) {
    RasterTriangles(screen.Target(), rs, v, idx);
    benchmark::DoNotOptimize(screen.pixels.data());
  }
  Report(state, int64_t{100} * 56 * 56);
}

// Stick figures: many small plain-colour triangles.
void BM_RasterSmallTriangles(benchmark::State& state) {
  Screen screen;
  std::vector<RasterVertex> v;
  std::vector<int> idx;
  for (int i = 0; i < 1000; ++i) {
    float x = static_cast<float>((i * 53) % kWidth) + 0.3f;
    float y = static_cast<float>((i * 211) % kHeight) + 0.6f;
    RasterVertex c;
    c.r = 30;
    c.g = 40;
    c.b = 50;
    c.a = state.range(0) ? 160 : 255;
    int base = static_cast<int>(v.size());
    // Each triangle covers (14 * 12 - 3 * 4) / 2 = 78 square pixels.
    for (Vec2 p : {Vec2{x, y}, Vec2{x + 14, y + 3}, Vec2{x + 4, y + 12}}) {
      RasterVertex r = c;
      r.x = p.x;
      r.y = p.y;
      v.push_back(r);
    }
    for (int k = 0; k < 3; ++k) idx.push_back(base + k);
  }
  RasterState rs;
  for (auto _ : state) {
    RasterTriangles(screen.Target(), rs, v, idx);
    benchmark::DoNotOptimize(screen.pixels.data());
  }
  state.counters["triangles/s"] =
      benchmark::Counter(1000.0 * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_RasterOpaqueFullScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RasterBlendedSprites)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RasterRotatedSprite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RasterRotatedSmallSprites)->Unit(benchmark::kMicrosecond);
// Arg 0 draws the triangles with alpha 255, Arg 1 with 160.
BENCHMARK(BM_RasterSmallTriangles)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tellomi
