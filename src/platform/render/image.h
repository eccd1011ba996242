#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/math.h"

namespace tellomi {

// Pixels in memory order R, G, B, A, straight (not premultiplied) alpha, rows top to bottom.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;

  Image() = default;
  Image(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
  bool Empty() const { return width <= 0 || height <= 0; }
  uint8_t* At(int x, int y) { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
  const uint8_t* At(int x, int y) const {
    return rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
  }
  Color PixelColor(int x, int y) const {
    const uint8_t* p = At(x, y);
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
  }
  // Pixels with alpha above zero.
  int CountVisible() const;
};

// Cairo's ARGB32: one native-endian uint32 per pixel, 0xAARRGGBB, premultiplied. Rows are
// `strideBytes` apart.
Image ImageFromPremultipliedArgb32(const uint8_t* data, int width, int height, int strideBytes);

// "Over" in straight alpha: draws `coverage` (0..255 per pixel, src.width*src.height) in `color`
// at (dx, dy). Plain SDL blits onto a transparent target darken the edges; this does not.
void CompositeCoverage(Image& dst, std::span<const uint8_t> coverage, int width, int height, int dx,
                       int dy, Color color);

// What a missing picture looks like: magenta/black checker with a white border.
Image MakePlaceholderImage(int size = 64);

}  // namespace tellomi
