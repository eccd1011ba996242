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

// Texels as the rasteriser reads them: `width` per row, row after row, standing at (x, y) in
// the coordinates of the texture they belong to.
struct TexelView {
  const uint32_t* pixels = nullptr;  // null: nothing to sample
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  bool opaque = false;
};

// A texture the rasteriser samples; nearest texel, coordinates clamped to the edges.
//
// An atlas texture is a page of parts instead: small pictures placed side by side, each clamped
// at its own edges as if it stood alone. Each part keeps its rows together in memory: with rows
// a whole page apart, sampling small pictures off a shared page was markedly slower than off
// textures of their own.
class SoftTexture {
 public:
  SoftTexture() = default;
  // Transparent.
  SoftTexture(int width, int height);
  // An atlas page with no parts yet.
  static SoftTexture Atlas(int width, int height);

  // Straight RGBA rows `strideBytes` apart, the texture's size. Not for atlases.
  void Upload(const uint8_t* rgba, int strideBytes);
  // Atlas only: the part covering exactly `rect` (made on first upload) takes these straight
  // RGBA rows. Parts must not overlap; a rect reaching off the page is ignored.
  void UploadPart(const RectI& rect, const uint8_t* rgba, int strideBytes);
  // Forgets the part at exactly `rect`, and its memory.
  void RemovePart(const RectI& rect);
  int PartCount() const { return static_cast<int>(parts_.size() - freeParts_.size()); }

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Every alpha was 255 at the last upload. Cleared as soon as it is drawn into.
  bool Opaque() const { return opaque_; }
  const uint32_t* Pixels() const { return pixels_.data(); }
  // What a sample at texel position (u, v) reads from: the whole texture, or on an atlas the
  // part there, edges included (none when no part is).
  TexelView ViewAt(double u, double v) const;
  // Not for atlases: they give an empty target.
  RasterTarget AsTarget();

 private:
  struct Part {
    RectI rect;
    std::vector<uint32_t> pixels;
    bool opaque = false;
  };
  static constexpr int kCell = 64;  // texels per side of a lookup cell

  int FindPart(const RectI& rect) const;
  // Cells a part is listed in: every one its rect touches, right and bottom edge included.
  template <class Fn>
  void ForCells(const RectI& rect, Fn&& fn);

  int width_ = 0;
  int height_ = 0;
  bool opaque_ = false;
  std::vector<uint32_t> pixels_;
  bool atlas_ = false;
  std::vector<Part> parts_;
  std::vector<int> freeParts_;
  std::vector<std::vector<int>> cells_;  // part indices, cellsX_ cells per row
  int cellsX_ = 0;
  int cellsY_ = 0;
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

// The liquid pass's threshold: soft drops drawn into `field` become one surface in `out` (the
// same size), each pixel the straight colour (r, g, b) at coverage
// min(1, gain × max(0, a − threshold)), a the field's alpha there. Where two drops' soft edges
// overlap their alphas add up past the threshold, so neighbours join.
void RasterThreshold(const RasterTarget& field, const RasterTarget& out, float threshold,
                     float gain, uint8_t r, uint8_t g, uint8_t b);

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
