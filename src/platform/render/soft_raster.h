#pragma once

// A CPU rasteriser for the headless renderer: triangles into 32-bit ARGB pixels.
//
// Every pixel buffer it reads or writes holds premultiplied 0xAARRGGBB words (native endian, the
// layout of SDL's ARGB8888). Pixel centres are at +0.5; a pixel is covered when its centre is
// inside a triangle, centres exactly on an edge count for top and left edges only, so triangles
// sharing an edge never cover a pixel twice.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/render/draw_list.h"

namespace tellomi {

// Straight-alpha bytes to a premultiplied pixel, and back.
uint32_t PremultipliedArgb(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void StraightRgba(uint32_t argb, uint8_t* rgba);

// Pixels drawn into; `pitch` is in bytes.
struct RasterTarget {
  uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
};

// A texture the rasteriser samples; nearest texel, coordinates clamped to the edges.
class SoftTexture {
 public:
  SoftTexture() = default;
  // Transparent.
  SoftTexture(int width, int height);

  // Straight RGBA rows `strideBytes` apart, the texture's size.
  void Upload(const uint8_t* rgba, int strideBytes);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Every alpha was 255 at the last upload. Cleared as soon as it is drawn into.
  bool Opaque() const { return opaque_; }
  const uint32_t* Pixels() const { return pixels_.data(); }
  RasterTarget AsTarget();

 private:
  int width_ = 0;
  int height_ = 0;
  bool opaque_ = false;
  std::vector<uint32_t> pixels_;
};

struct RasterVertex {
  float x = 0, y = 0;                          // target pixels
  uint8_t r = 255, g = 255, b = 255, a = 255;  // straight alpha
  float u = 0, v = 0;                          // 0..1 across the texture
};

struct RasterState {
  const SoftTexture* texture = nullptr;  // null: plain vertex colour
  // Alpha is "over"; Additive adds the source weighted by its alpha; Multiply is
  // dst * src + dst * (1 - src alpha) in straight source colour; None replaces.
  BlendMode blend = BlendMode::Alpha;
  bool clipped = false;
  RectI clip;  // target pixels, used when clipped
};

// Fills the whole target with a premultiplied colour.
void RasterClear(const RasterTarget& target, uint32_t argb);

// Draws the triangle list `indices` (each a valid index into `vertices`). Two consecutive
// triangles that make an axis-aligned rectangle of one colour with axis-aligned texture
// coordinates are drawn as a rectangle, and two that share an edge by index and form a convex
// quadrilateral of one colour and one texture mapping as that quadrilateral; the result is the
// same as for the two triangles.
void RasterTriangles(const RasterTarget& target, const RasterState& state,
                     std::span<const RasterVertex> vertices, std::span<const int> indices);

// One draw call of a frame drawn by RasterBanded: indices [firstIndex, firstIndex + indexCount)
// with `state`; minY..maxY bound its vertices' y.
struct RasterJob {
  RasterState state;
  size_t firstIndex = 0;
  size_t indexCount = 0;
  float minY = 0, maxY = 0;
};

// The jobs in order, with an optional clear first, band by band from the top: the same pixels
// as clearing and then drawing each job with RasterTriangles, with far fewer cache misses.
void RasterBanded(const RasterTarget& target, const uint32_t* clear,
                  std::span<const RasterVertex> vertices, std::span<const int> indices,
                  std::span<const RasterJob> jobs);

}  // namespace tellomi
