/*
 * Converts, blends and generates straight-alpha RGBA pictures on the CPU. The functions write
 * through Image::At, which checks no bounds, so each keeps its loops inside the picture itself.
 */
#include "platform/render/image.h"

#include <algorithm>
#include <cstring>

namespace tellomi {

// Starts at byte 3, the first pixel's alpha, and steps one pixel at a time.
int Image::CountVisible() const {
  int n = 0;
  for (size_t i = 3; i < rgba.size(); i += 4) n += rgba[i] != 0;
  return n;
}

Image ImageFromPremultipliedArgb32(const uint8_t* data, int width, int height, int strideBytes) {
  Image img(width, height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = data + static_cast<size_t>(y) * strideBytes;
    for (int x = 0; x < width; ++x) {
      uint32_t px;
      std::memcpy(&px, row + x * 4, 4);
      // Shifts on the native-endian word give the channels on either byte order. Undoing the
      // premultiplication divides by alpha: a red of 64 at alpha 128 becomes (64 * 255 + 64) / 128
      // = 128.
      uint32_t a = px >> 24;
      uint32_t r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
      uint8_t* out = img.At(x, y);
      if (a == 0) {
        out[0] = out[1] = out[2] = out[3] = 0;
        continue;
      }
      // Rounded division; min() guards against channels above alpha in bad data.
      out[0] = static_cast<uint8_t>(std::min<uint32_t>(255, (r * 255 + a / 2) / a));
      out[1] = static_cast<uint8_t>(std::min<uint32_t>(255, (g * 255 + a / 2) / a));
      out[2] = static_cast<uint8_t>(std::min<uint32_t>(255, (b * 255 + a / 2) / a));
      out[3] = static_cast<uint8_t>(a);
    }
  }
  return img;
}

void CompositeCoverage(Image& dst, std::span<const uint8_t> coverage, int width, int height, int dx,
                       int dy, Color color) {
  float cr = Clamp01(color.r), cg = Clamp01(color.g), cb = Clamp01(color.b);
  float ca = Clamp01(color.a);
  // A coverage buffer shorter than width * height draws nothing, because the loop below would read
  // past its end.
  if (ca <= 0 || coverage.size() < static_cast<size_t>(width) * height) return;
  // Clipped to the picture, so dx and dy may be negative; the coverage index subtracts them again.
  int x0 = std::max(0, dx), y0 = std::max(0, dy);
  int x1 = std::min(dst.width, dx + width), y1 = std::min(dst.height, dy + height);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      uint8_t cov = coverage[static_cast<size_t>(y - dy) * width + (x - dx)];
      if (cov == 0) continue;
      float sa = cov / 255.0f * ca;
      uint8_t* p = dst.At(x, y);
      float da = p[3] / 255.0f;
      // Zero coverage was skipped above, which keeps this divisor off zero. Over a transparent
      // pixel da is 0, so mix returns the source colour unchanged and only the alpha carries the
      // coverage; that is what keeps edges from darkening.
      float oa = sa + da * (1 - sa);
      auto mix = [&](float src, uint8_t d) {
        float v = (src * sa + d / 255.0f * da * (1 - sa)) / oa;
        return static_cast<uint8_t>(std::clamp(v * 255.0f + 0.5f, 0.0f, 255.0f));
      };
      p[0] = mix(cr, p[0]);
      p[1] = mix(cg, p[1]);
      p[2] = mix(cb, p[2]);
      p[3] = static_cast<uint8_t>(std::clamp(oa * 255.0f + 0.5f, 0.0f, 255.0f));
    }
  }
}

Image MakePlaceholderImage(int size) {
  // At least 8 pixels, so the checker has eight cells a side. A size of 64 gives cells of 8 and a
  // border of 2.
  size = std::max(size, 8);
  Image img(size, size);
  int cell = std::max(1, size / 8);
  int border = std::max(1, size / 32);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      uint8_t* p = img.At(x, y);
      bool edge = x < border || y < border || x >= size - border || y >= size - border;
      bool magenta = ((x / cell) + (y / cell)) % 2 == 0;
      if (edge) {
        p[0] = p[1] = p[2] = 255;
      } else if (magenta) {
        p[0] = 255, p[1] = 0, p[2] = 255;
      } else {
        p[0] = p[1] = p[2] = 0;
      }
      p[3] = 255;
    }
  }
  return img;
}

}  // namespace tellomi
